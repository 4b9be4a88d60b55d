/*
 * Keeps speech scores in the spchsc table, which is created on first use. addSpeechScore creates
 * the table and index if needed and inserts the row inside one immediate transaction. speechScores
 * checks sqlite_master first, so reading never creates the table.
 */
#include "db/speechscores.h"

#include <cstdlib>

#include "db/dbdeals.h"

namespace {
const char* const kCreate =
    "CREATE TABLE IF NOT EXISTS spchsc (ididnt integer primary key autoincrement, isentn integer, dtdate datetime, "
    "iscore integer);";
const char* const kIndex = "CREATE INDEX IF NOT EXISTS spchsn ON spchsc (isentn, dtdate);";
}  // namespace

bool addSpeechScore(DbDeals& db, long long sentenceId, const std::string& when, int score) {
    // The table, its index and the row together, or none of them.
    DbDeals::Transaction tx(db, DbDeals::Transaction::Immediate);
    // inTransaction() is false when the transaction could not begin, and the function then returns
    // false without committing.
    if (!db.inTransaction() || !db.exec(kCreate) || !db.exec(kIndex) ||
        !db.exec("INSERT INTO spchsc (isentn, dtdate, iscore) VALUES (?, ?, ?);", nullptr,
                 {sentenceId, when, static_cast<long long>(score)}))
        return false;
    return tx.commit();
}

std::vector<SpeechScore> speechScores(DbDeals& db, long long sentenceId) {
    std::vector<SpeechScore> out;
    // Without this check the SELECT below would fail on a missing table.
    if (db.getInt("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='spchsc';", "count(*)") == 0) return out;
    DbRows rows;
    // ididnt breaks ties between equal times in the order the rows were added.
    db.exec("SELECT dtdate, iscore FROM spchsc WHERE isentn=? ORDER BY dtdate, ididnt;", &rows, {sentenceId});
    for (DbRow& r : rows) out.push_back({sentenceId, r["dtdate"], std::atoi(r["iscore"].c_str())});
    return out;
}
