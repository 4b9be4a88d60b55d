#include "schedule/wordstats.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "db/dbdeals.h"
#include "db/sentencerow.h"
#include "puzzle/ELSentence.h"
#include "puzzle/ELWord.h"
#include "text/statsword.h"
#include "text/stopwords.h"
#include "text/message.h"

void statisticWords(const std::string& sentence, std::vector<std::string>& words) {
    std::vector<std::string_view> cut = cutSentenceWords(sentence);
    // A sentence has tiles for its first kMaxTiles words; only those count.
    if (cut.size() > static_cast<size_t>(kMaxTiles)) cut.resize(kMaxTiles);
    for (size_t i = cut.size(); i-- > 0;) {
        wxString word = wxString::FromUTF8(cut[i].data(), cut[i].size());
        trimWordX(word);
        if (word.length() <= 1 || word.find_first_of(".'-") != wxString::npos) continue;
        word = lowerLine(word);
        if (WordIsTooSimple(word)) continue;
        words.emplace_back(word.utf8_str());
    }
}

namespace {

struct Tally {
    int count = 0;
    bool stored = false;  // a row of wrdstt holds the word already
};

bool counted(DbDeals& db, std::unordered_map<std::string, Tally>& tally, std::vector<const std::string*>& firstSeen) {
    std::unordered_set<std::string> stored;
    if (!db.exec("SELECT twordd FROM wrdstt;", [&](int n, const char* const*, const char* const* v) {
            if (n > 0 && v[0]) stored.insert(v[0]);
        }))
        return false;
    const int total = std::max(0, db.getInt("SELECT count(*) FROM items2;", "count(*)"));
    int done = 0;
    std::vector<std::string> words;
    return db.forEachSentence("SELECT ididnt, stract FROM items2 ORDER BY ididnt;", [&](const SentenceRow& row) {
        words.clear();
        statisticWords(row.stract, words);
        for (std::string& w : words) {
            auto [it, added] = tally.try_emplace(std::move(w));
            ++it->second.count;
            if (added) {
                it->second.stored = stored.count(it->first) > 0;
                firstSeen.push_back(&it->first);
            }
        }
        showProgress("Words statistic", ++done, total);
    });
}

}  // namespace

int rebuildWordStatistics(DbDeals& db) {
    showProgress("Get array of sentences", 1, 100);
    bool ok = false;
    {
        // The indices on the counts go for the rebuild and come back with it,
        // inside the transaction: a kill at any moment leaves the table and
        // its indices as they were before.
        DbDeals::Transaction tx(db, DbDeals::Transaction::Exclusive);
        ok = tx.began() && db.exec("DROP INDEX IF EXISTS icount;") && db.exec("DROP INDEX IF EXISTS ianswr;") &&
             db.exec("UPDATE wrdstt SET icount=0;");
        // Counted in memory, then one write per word: the same rows as a
        // look-up and a write for every word of every sentence.
        std::unordered_map<std::string, Tally> tally;
        std::vector<const std::string*> firstSeen;  // new words are added in the order they turn up
        ok = ok && counted(db, tally, firstSeen);
        for (size_t i = 0; ok && i < firstSeen.size(); ++i) {
            const std::string& word = *firstSeen[i];
            const Tally& t = tally[word];
            ok = t.stored ? db.exec("UPDATE wrdstt SET icount=? WHERE twordd=?;", nullptr, {(long long)t.count, word})
                          : db.exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) values(?, 0, 0, ?);", nullptr,
                                    {(long long)t.count, word});
        }
        if (ok) showProgress("Update indices", 1, 100);
        ok = ok && db.exec("DELETE FROM wrdstt WHERE icount=0;") &&
             db.exec("CREATE INDEX ianswr ON wrdstt (ianswr, twordd);") &&
             db.exec("CREATE INDEX icount ON wrdstt (icount, twordd);") && tx.commit();
    }
    // Compacting gives the space of dropped words back; a file with little
    // free space is not worth rewriting whole.
    if (ok) {
        const int freePages = db.getInt("PRAGMA freelist_count;", "freelist_count");
        const int pages = db.getInt("PRAGMA page_count;", "page_count");
        if (freePages > 0 && freePages * 4 >= pages) db.exec("VACUUM;");
    }
    const int words = ok ? std::max(0, db.getInt("SELECT count(*) FROM wrdstt;", "count(*)")) : -1;
    hideProgress();
    return words;
}
