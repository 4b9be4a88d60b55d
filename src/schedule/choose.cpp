// Choosing the next sentence: a fixed sequence of queries, the first that
// finds a row wins.
#include "schedule/schedule.h"
#include "text/datetime.h"

namespace {

// Every tier looks at the sentences of switched-on modules other than the one
// excluded; the due tiers only at those due now and not answered in the last
// 15 minutes. Each tier's own condition and order follow.
constexpr const char* kAnyTier =
    "SELECT ididnt FROM items2 WHERE ididnt != ? AND isound IN (SELECT ididnt FROM sounds WHERE isigns=1) ";
constexpr const char* kDue = "AND dtansn < ? AND dtansw < ? ";

struct Tier {
    bool due;           // the due condition applies
    const char* where;  // the tier's own condition, "" for none
    const char* order;
};

const Tier kOld = {false, "AND (irng_2=900 or irng_2=8) AND rgansw >= 100.0 AND rv_rtn >= 95.0 ", "ORDER BY iplace ASC"};
const Tier kPuzzleUnfinished = {true, "AND rgansw < 100.0 ", "ORDER BY ididnt ASC"};
const Tier kPuzzleOrTyping = {true, "AND (rgansw < 100.0 OR (irng_2 >= 10 AND irng_2 < 900)) ", "ORDER BY ididnt ASC"};
const Tier kWithPuzzle = {true, "AND (rgansw < 100.0 OR (irng_2 >= 10 AND irng_2 < 900) OR rv_rtn < 100.0) ",
                          "ORDER BY iplace ASC"};
const Tier kPuzzleIsDone = {true,
                            "AND ((rgansw < 100.0 OR (irng_2 >= 10 AND irng_2 < 900)) OR (rgansw >= 100.0 AND "
                            "(irng_2 < 10 OR irng_2 >= 900) AND rv_rtn < 100.0)) ",
                            "ORDER BY iplace ASC"};
const Tier kOnlyRecordingDone = {true, "AND (rgansw >= 100.0 AND (irng_2 < 10 OR irng_2 >= 900) AND rv_rtn < 100.0) ",
                                 "ORDER BY ididnt ASC"};
// The older sentence first: a larger ididnt makes the key smaller.
const Tier kOnlyRecordingAny = {true, "AND (rgansw >= 100.0 AND rv_rtn < 100.0) ", "ORDER BY iv_ord*100000-ididnt DESC"};
const Tier kAny = {false, "", "ORDER BY iplace ASC"};

int firstOf(DbDeals& db, const Tier& t, int exclude, const std::string& now, const std::string& now15) {
    const std::string sql = std::string(kAnyTier) + (t.due ? kDue : "") + t.where + t.order + " LIMIT 0,1;";
    DbArgs args{static_cast<long long>(exclude)};
    if (t.due) {
        args.emplace_back(now);
        args.emplace_back(now15);
    }
    return db.getInt(sql.c_str(), "ididnt", args);
}

}  // namespace

TopChoice getTopItem(DbDeals& db, const Settings& settings, LearningSession& s, int exclude, time_t now) {
    const std::string n = dateTimeText(now);
    const std::string n15 = dateTimeText(now - 900);
    auto first = [&](const Tier& t) { return firstOf(db, t, exclude, n, n15); };
    ++s.iOverDo;

    if (s.iOverDo > 7 && settings.iWorkWOldSntc) {
        s.iOverDo = 0;
        const int id = first(kOld);
        if (id != -1) return {id, true};
    }

    std::vector<const Tier*> tiers;
    if (!s.bRecording) tiers = {&kPuzzleUnfinished, &kPuzzleOrTyping};
    else if (settings.iRecordingMod == 0) tiers = {&kWithPuzzle};
    else if (settings.iRecordingMod == 1) tiers = {&kPuzzleIsDone};
    else if (settings.iRecordingMod == 2) tiers = {&kOnlyRecordingDone, &kOnlyRecordingAny};
    for (const Tier* t : tiers)
        if (const int id = first(*t); id != -1) return {id, false};
    return {first(kAny), false};
}

void preloadQueue(DbDeals& db, LearningSession& s) { s.queue.sentences(db, true); }

bool chooseTopAndNext(DbDeals& db, const Settings& settings, LearningSession& s, time_t now) {
    const TopChoice top = getTopItem(db, settings, s, -1, now);
    s.iTopItem = top.id;
    s.bTopIsTheOld = top.isOld;
    const TopChoice next = getTopItem(db, settings, s, s.iTopItem, now);
    s.iNxtItem = next.id;
    s.bNxtIsTheOld = next.isOld;
    return s.iTopItem >= 0;
}

bool loadTopItem(DbDeals& db, LearningSession& s) {
    s.vcTopItem.reset();
    if (s.iTopItem < 0) return false;
    SentenceRow row;
    if (!db.readSentence(s.iTopItem, row)) return false;
    s.vcTopItem = std::move(row);
    return true;
}
