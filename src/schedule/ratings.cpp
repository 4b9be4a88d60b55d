// Recomputing the ratings of every sentence: the puzzle and recording ratings
// for a new maximum, the lowest word rating and typing rating after the word
// statistics have been counted again.
#include <memory>

#include "puzzle/ELSentence.h"
#include "schedule/schedule.h"
#include "text/message.h"
#include "text/numbers.h"

bool recomputePuzzleRatings(DbDeals& db, int maxTimesPuzzle) {
    return db.exec("UPDATE items2 SET rgansw = (CASE WHEN (igansw < ?) THEN (igansw*100./?) ELSE 100.0 END);", nullptr,
            {static_cast<long long>(maxTimesPuzzle), static_cast<long long>(maxTimesPuzzle)});
}

bool recomputeRecordingRatings(DbDeals& db, int maxRecordings) {
    return db.exec("UPDATE items2 SET rv_rtn = (CASE WHEN (igrcrd < ?) THEN (igrcrd*100./?) ELSE 100.0 END);", nullptr,
            {static_cast<long long>(maxRecordings), static_cast<long long>(maxRecordings)});
}

bool UpdateSentsRatings(DbDeals& db, const Settings& settings) {
    showProgress("Get array of sentences", 1, 100);
    // Every sentence's ratings or none: a recount that stopped half-way
    // would leave them computed from two different statistics.
    // The caller says what went wrong, once (lastErrorText).
    DbDeals::QuietScope quiet(db);
    const unsigned long failuresBefore = db.failureCount();
    DbDeals::Transaction tx(db, DbDeals::Transaction::Exclusive);
    if (db.failureCount() != failuresBefore) {  // it could not begin
        hideProgress();
        return false;
    }
    // Only the columns the update reads: whole rows of a large table would
    // hold every text in memory at once.
    std::vector<SentenceRow> rows;
    db.forEachSentence("SELECT ididnt, stract, strind, irng_2 FROM items2 ORDER BY ididnt;",
                       [&rows](const SentenceRow& row) { rows.push_back(row); });
    // A sentence of its own, so the one on the board stays as it is.
    auto s = std::make_unique<ELSentence>();
    const int count = static_cast<int>(rows.size());
    for (int i = 0; i < count; ++i) {
        const SentenceRow& row = rows[i];
        s->stringToWords(row.stract.c_str(), nullptr, false);
        s->parseTypingSigns(row.strind.c_str());
        s->fillWordsTypingAndStatInfo(db, nullptr, nullptr);
        db.exec(cFormat("UPDATE items2 SET iv_ord=%i WHERE ididnt=%lli;", s->getMinStatRating(), row.ididnt));
        const int t = static_cast<int>(s->getInpRating(settings.iMaxWordInput) + 0.5f);
        if (t != row.irng_2) db.exec(cFormat("UPDATE items2 SET irng_2=%i WHERE ididnt=%lli;", t, row.ididnt));
        showProgress("Updating", i, count);
        if (db.failureCount() != failuresBefore) break;
    }
    const bool ok = db.failureCount() == failuresBefore && tx.commit();
    hideProgress();
    return ok;
}
