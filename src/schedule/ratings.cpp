// Recomputing every sentence's lowest word rating and typing rating after the
// word statistics have been counted again.
#include <cstdlib>
#include <memory>

#include "puzzle/ELSentence.h"
#include "schedule/schedule.h"
#include "text/message.h"
#include "text/numbers.h"
#include "text/settings.h"

void UpdateSentsRatings() {
    showProgress("Get array of sentences", 1, 100);
    dbDeals.exec("BEGIN EXCLUSIVE TRANSACTION;");
    // Only the columns the update reads: whole rows of a large table would
    // hold every text in memory at once.
    DbRows rows;
    dbDeals.exec("SELECT ididnt, stract, strind, irng_2 FROM items2 ORDER BY ididnt;", &rows);
    // A sentence of its own, so the one on the board stays as it is.
    auto s = std::make_unique<ELSentence>();
    const int count = static_cast<int>(rows.size());
    for (int i = 0; i < count; ++i) {
        DbRow& row = rows[i];
        const int id = std::atoi(row["ididnt"].c_str());
        s->stringToWords(row["stract"].c_str(), nullptr, false);
        s->parseTypingSigns(row["strind"].c_str());
        s->fillWordsTypingAndStatInfo(nullptr, nullptr);
        dbDeals.exec(cFormat("UPDATE items2 SET iv_ord=%i WHERE ididnt=%i;", s->getMinStatRating(), id));
        const int t = static_cast<int>(s->getInpRating(iMaxWordInput) + 0.5f);
        if (t != std::atoi(row["irng_2"].c_str()))
            dbDeals.exec(cFormat("UPDATE items2 SET irng_2=%i WHERE ididnt=%i;", t, id));
        showProgress("Updating", i, count);
    }
    dbDeals.exec("END TRANSACTION;");
    hideProgress();
}
