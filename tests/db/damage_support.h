#pragma once
// A bad disk sector in a study database, for the tests of copies and checks.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "db/dbdeals.h"

// Overwrites the start of a table's root page (its page header and cell
// pointers) with junk.
inline void damageTable(const std::string& path, const char* table) {
    long long root = 0, pageSize = 0;
    {
        DbDeals db;
        ASSERT_TRUE(db.openAsIs(path));
        root = db.getInt("SELECT rootpage FROM sqlite_master WHERE name=?;", "rootpage", {std::string(table)});
        pageSize = db.getInt("PRAGMA page_size;", "page_size");
    }
    ASSERT_GT(root, 1);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((root - 1) * pageSize);
    const std::string junk(64, '\x7f');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}
