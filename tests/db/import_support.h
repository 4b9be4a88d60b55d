#pragma once
// Shared set-up of the import tests: a scratch program folder with "Data/",
// a fresh study database in it, and raw reads that bypass the access layer's
// conversions (so the stored form itself can be checked).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "common/testutil.h"
#include "db/dbdeals.h"

namespace importtest {

// Rows as text exactly as stored; NULL as "NULL".
inline std::vector<std::map<std::string, std::string>> rawRows(sqlite3* db, const std::string& sql) {
    std::vector<std::map<std::string, std::string>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
        return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::map<std::string, std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            row[sqlite3_column_name(st, i)] = t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(st, i))) : "NULL";
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
}

// Every row of the study tables, for "nothing changed" checks.
inline std::string dump(sqlite3* db) {
    std::string s;
    for (const char* t : {"sounds", "items2", "answcn", "wrdstt"}) {
        s += std::string("[") + t + "]\n";
        for (auto& row : rawRows(db, std::string("SELECT * FROM ") + t + " ORDER BY ididnt;")) {
            for (auto& [k, v] : row) s += k + "=" + v + ";";
            s += "\n";
        }
    }
    return s;
}

// A second connection to a study database file, for reading what was stored
// without the access layer.
class RawDb {
public:
    RawDb() = default;
    ~RawDb() { close(); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    bool open(const std::string& file) {
        close();
        return sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    }
    void close() {
        if (m_db) sqlite3_close(m_db);
        m_db = nullptr;
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir.path() / "Data");
        ASSERT_TRUE(db.openDB(dir.file("LX_01.db")));
        ASSERT_TRUE(raw.open(dir.file("LX_01.db")));
    }
    void TearDown() override {
        raw.close();
        db.closeDB();
    }
    std::string data(const std::string& name) const { return dir.file("Data/" + name); }
    // The import with the default puzzle maximum for the schema upgrade.
    int addItems(const std::string& file) { return db.AddItems(file, 7); }
    std::vector<std::map<std::string, std::string>> rows(const std::string& sql) { return rawRows(raw.handle(), sql); }
    std::vector<std::map<std::string, std::string>> items() { return rows("SELECT * FROM items2 ORDER BY ididnt;"); }

    ScratchDir dir{"lx-import"};
    ChangeDir cd{dir.path()};
    DbDeals db;
    RawDb raw;
    MessageRecorder messages;
};

}  // namespace importtest
