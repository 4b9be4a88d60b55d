/*
 * Keeps a list's row ids in memory and reads single rows of the word, sentence and module tables
 * through DbDeals. ListOrder::ids is the only reader of the ids: idAt, rowOf and size all call it,
 * so every use first checks that the cached ids are still current. It reruns the id query when the
 * connection's total change count or its data version moved, when the query changed, or after
 * invalidate. The free functions fetch or toggle one word row and count table rows.
 */
#include "db/listrows.h"

#include <algorithm>
#include <cstdlib>

#include "db/dbdeals.h"

void ListOrder::setQuery(std::string idQuery) {
    // The same query keeps the cache; a different one only marks it stale, and the next ids call
    // reads it.
    if (idQuery == m_query) return;
    m_query = std::move(idQuery);
    m_loaded = false;
}

const std::vector<long long>& ListOrder::ids(DbDeals& db) {
    const long long changes = db.totalChanges();
    // Both values are needed: totalChanges counts this connection's own writes, dataVersion the
    // commits of others.
    if (m_loaded && changes == m_changes) {
        // Another connection's commit shows only in the data version.
        if (db.dataVersion() == m_version) return m_ids;
    }
    // Cleared before the rerun, so a failed query leaves an empty list: size 0, and idAt gives -1.
    m_ids.clear();
    db.exec(m_query.c_str(), [this](int n, const char* const*, const char* const* v) {
        if (n > 0 && v[0]) m_ids.push_back(std::atoll(v[0]));
    });
    // Recorded after the read, as the values the next call compares against.
    m_changes = db.totalChanges();
    m_version = db.dataVersion();
    m_loaded = true;
    ++m_loads;
    return m_ids;
}

long long ListOrder::idAt(DbDeals& db, int r) {
    const std::vector<long long>& v = ids(db);
    // A negative r, or one at or past the end, gives -1 instead of indexing the vector.
    return r >= 0 && static_cast<size_t>(r) < v.size() ? v[static_cast<size_t>(r)] : -1;
}

int ListOrder::rowOf(DbDeals& db, long long id) {
    const std::vector<long long>& v = ids(db);
    // A linear search, so its cost grows with the list, for example 100,000 ids for a full word
    // table.
    const auto it = std::find(v.begin(), v.end(), id);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

int ListOrder::size(DbDeals& db) { return static_cast<int>(ids(db).size()); }

bool readWord(DbDeals& db, long long id, WordRow& row) {
    bool found = false;
    db.exec("SELECT ididnt, icount, ianswr, istate, twordd FROM wrdstt WHERE ididnt=?;",
            [&](int n, const char* const*, const char* const* v) {
                // Only the first row is taken. A NULL word becomes "null", as text reads
                // elsewhere.
                if (found || n < 5) return;
                found = true;
                row.ididnt = v[0] ? std::atoll(v[0]) : 0;
                row.icount = v[1] ? std::atoi(v[1]) : 0;
                row.ianswr = v[2] ? std::atoi(v[2]) : 0;
                row.istate = v[3] ? std::atoi(v[3]) : 0;
                row.twordd = v[4] ? v[4] : "null";
            },
            {id});
    return found;
}

bool flipWordTick(DbDeals& db, long long id) {
    WordRow w;
    if (!readWord(db, id, w)) return false;
    // 0 becomes 1, and any other state becomes 0.
    return db.exec("UPDATE wrdstt set istate=? WHERE ididnt=?;", nullptr, {w.istate == 0 ? 1LL : 0LL, id});
}

int wordsBefore(DbDeals& db, const std::string& text) {
    // The max keeps any negative result of getInt out, so callers get at least 0.
    return std::max(0, db.getInt("SELECT count(*) FROM wrdstt WHERE twordd < ?;", "count(*)", {text}));
}

int sentenceCount(DbDeals& db) { return std::max(0, db.getInt("SELECT count(*) FROM items2;", "count(*)")); }

int wordCount(DbDeals& db) { return std::max(0, db.getInt("SELECT count(*) FROM wrdstt;", "count(*)")); }

int moduleCount(DbDeals& db) { return std::max(0, db.getInt("SELECT count(*) FROM sounds;", "count(*)")); }
