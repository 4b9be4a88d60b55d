// Recording an answer: the exercise's rating, the sentence's new place in the
// queue and its next due date.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "schedule/schedule.h"
#include "schedule/queuecopy.h"
#include "schedule/scheduleimpl.h"
#include "text/efunctions.h"
#include "text/log.h"
#include "text/numbers.h"
#include "text/settings.h"

time_t iNowDT = 0;
float fFactor = 5.7f;
float fDaysMx = 37.0f;

using schedule_detail::kNullInt;
using schedule_detail::QueueCopy;

namespace {

// The inner exponential is taken in double precision, e^fFactor in single.
double curveShare(float x) { return (std::exp(static_cast<double>(x)) - 1.0) / (std::exp(fFactor) - 1.0f); }

int rankFromExponent(float x) {
    int k = static_cast<int>((std::exp(static_cast<double>(x)) - 1.0) * iItemN / (std::exp(fFactor) - 1.0f));
    if (k >= iItemN) k = iItemN - 1;
    return k;
}

long long intervalFromExponent(float x) {
    return static_cast<long long>(curveShare(x) * fDaysMx * 86400.0);
}

int rowInt(const DbRow& row, const char* column) {
    auto it = row.find(column);
    return it == row.end() ? 0 : std::atoi(it->second.c_str());
}

const std::string& rowText(const DbRow& row, const char* column) {
    static const std::string kNull = "null";
    auto it = row.find(column);
    return it == row.end() ? kNull : it->second;
}

// A revealed answer puts the sentence a few places behind the head of the
// queue; a short table has no row there, so the last sentence's place stands in.
int placeAtRankOrLast(int k, const QueueCopy* copy) {
    bool found = false;
    const int place = schedule_detail::placeAtRank(k, &found, copy);
    if (found) return place;
    if (copy) {
        long long last = -1;
        return copy->lastPlace(last) ? static_cast<int>(last) : -1;
    }
    return dbDeals.getInt("SELECT iplace FROM items2 ORDER BY iplace DESC LIMIT 0,1;", "iplace");
}

long long moduleOf(const std::string& isound) {
    if (isound.empty() || isound == "null") return kNullInt;
    char* end = nullptr;
    const long long v = std::strtoll(isound.c_str(), &end, 10);
    return *end ? kNullInt : v;
}

// Rule a: the iplace of the first later sentence of the same module whose
// rgansw is at least r; -1 when there is none.
int laterOfModulePlace(const std::string& isound, float r, const QueueCopy* copy) {
    const std::string rText = cFormat("%f", r);
    if (copy) {
        constexpr size_t kCandidates = 8;
        const std::vector<long long> ids =
            copy->laterOfModule(moduleOf(isound), cToDouble(rText.c_str()), iTopItem, kCandidates);
        for (long long id : ids) {
            DbRows rows;
            dbDeals.exec(cFormat("SELECT iplace FROM items2 WHERE ididnt=? AND isound=? AND rgansw>=%s;", rText.c_str()),
                         &rows, {id, isound});
            if (!rows.empty()) return rowInt(rows.front(), "iplace");
        }
        if (ids.size() < kCandidates) return -1;
    }
    return dbDeals.getInt(
        cFormat("SELECT * FROM items2 WHERE isound=?  AND rgansw>=%s AND ididnt>%i      ORDER BY ididnt ASC LIMIT 1;",
                rText.c_str(), iTopItem)
            .c_str(),
        "iplace", {isound});
}

// Rules b and c: max(iplace) of the earlier sentences (of the same module for
// b) with igansw <= n; 0 when there is none.
int earlierMaxPlace(const std::string* isound, int n, const QueueCopy* copy) {
    if (copy) {
        bool found = false;
        return static_cast<int>(
            copy->maxPlaceBefore(isound ? moduleOf(*isound) : kNullInt, isound == nullptr, n, iTopItem, found));
    }
    if (isound)
        return dbDeals.getInt(
            cFormat("SELECT max(iplace) FROM items2 WHERE isound=?  AND igansw<=%i AND ididnt<%i;", n, iTopItem).c_str(),
            "max(iplace)", {*isound});
    return dbDeals.getInt(cFormat("SELECT max(iplace) FROM items2 WHERE igansw<=%i AND ididnt<%i;", n, iTopItem).c_str(),
                          "max(iplace)");
}

std::string nowText() { return dateTimeText(iNowDT); }

void trace(const std::string& line) {
    if (bDebug) addToLog(0, line.c_str());
}

}  // namespace

int queueRank(float p) { return rankFromExponent(fFactor * p / 100); }

long long dueInterval(float p) { return intervalFromExponent(fFactor * p / 100); }

namespace schedule_detail {

bool readTopRow(DbRow& row) {
    DbRows rows;
    dbDeals.exec(cFormat("SELECT * FROM items2 WHERE ididnt=%i;", iTopItem), &rows);
    if (rows.empty()) return false;
    row = std::move(rows.front());
    return true;
}

int placeAtRank(int k, bool* found, const QueueCopy* copy) {
    if (copy) {
        long long place = -1;
        const bool there = copy->placeAtRank(k, place);
        if (found) *found = there;
        return there ? static_cast<int>(place) : -1;
    }
    DbRows rows;
    dbDeals.exec(cFormat("SELECT iplace FROM items2 ORDER BY iplace ASC LIMIT %i, 1;", k), &rows);
    if (found) *found = !rows.empty();
    if (rows.empty()) return -1;
    return rowInt(rows.front(), "iplace");
}

int puzzleAnswer(const DbRow& row, bool revealed, const SentenceFacts& facts, const QueueCopy* copy) {
    const int igansw = rowInt(row, "igansw");
    if (rowInt(row, "irng_2") == 0 || rowInt(row, "iv_ord") == 0) {
        const int t = rowInt(row, "isigns") == 0 ? 8 : static_cast<int>(facts.typingRating + 0.5f);
        dbDeals.exec(cFormat("UPDATE items2 SET irng_2=%i, iv_ord=%i WHERE ididnt=%i;", t, facts.minStatRating, iTopItem));
    }

    int n = 0;
    float r = 0.0f;
    int place = 0;
    time_t due = iNowDT;
    if (revealed) {
        n = std::max(0, igansw - 1);
        r = static_cast<float>(n * 100) / iMaxTimesPzzl;
        place = placeAtRankOrLast(std::rand() % 3 + 4, copy);
        due = iNowDT + 1728;
    } else {
        n = igansw + 1;
        r = std::min(100.0f, static_cast<float>(n * 100) / iMaxTimesPzzl);
        if (bTopIsTheOld) {
            int k = static_cast<int>(r / 100 * iItemN + 0.1);
            if (k >= iItemN) k = iItemN - 1;
            place = 1 + placeAtRank(k, nullptr, copy);
        } else {
            const int v = placeAtRank(queueRank(r), nullptr, copy);
            const int own = rowInt(row, "iplace");
            const int c = v > own + 19 ? v : v + 20;
            if (bDebug) trace(cFormat("0: %i %f \n", igansw, r));
            if (bDebug) trace(cFormat("0: %i\n", c));
            const std::string& isound = rowText(row, "isound");
            const int a = laterOfModulePlace(isound, r, copy);
            if (bDebug) trace(cFormat("1: %i\n", a));
            if (a >= 0) {
                place = a;
            } else {
                const int b = earlierMaxPlace(&isound, n, copy);
                if (bDebug) trace(cFormat("2: %i\n", b));
                if (b > 0) {
                    place = b;
                } else {
                    const int m3 = earlierMaxPlace(nullptr, n, copy);
                    if (bDebug) trace(cFormat("3: %i\n", m3));
                    if (c > m3) {
                        place = c;
                        if (bDebug) trace(cFormat("4: %i\n", c));
                    } else {
                        place = m3;
                    }
                }
            }
        }
        due = iNowDT + dueInterval(r);
    }

    dbDeals.exec(cFormat("UPDATE items2 set igansw=%i,   rgansw=%f,   iplace=%i,   iaansw=%i,   dtansw='%s', dtansn='%s'  "
                         "WHERE ididnt=%i;",
                         n, r, place, rowInt(row, "iaansw") + 1, nowText().c_str(), dateTimeText(due).c_str(), iTopItem));
    return place;
}

int inputAnswer(const DbRow& row, bool revealed, const SentenceFacts& facts, const QueueCopy* copy) {
    const float q = facts.typingRating;
    const int t = static_cast<int>(q + 0.5f);
    int place = 0;
    time_t due = iNowDT;
    if (revealed) {
        place = 1 + placeAtRankOrLast(std::rand() % 3 + 4, copy);
        due = iNowDT + 1728;
    } else {
        const float x = (static_cast<float>((std::rand() % 5000) / 1000) + q / 9) * fFactor / 100;
        place = 1 + placeAtRank(rankFromExponent(x), nullptr, copy);
        due = iNowDT + intervalFromExponent(x);
    }
    dbDeals.exec(cFormat("UPDATE items2 set irng_2=%i,   iplace=%i,   iaansw=%i,   dtansw='%s', dtansn='%s', strind=? "
                         "WHERE ididnt=%i;",
                         t, place, rowInt(row, "iaansw") + 1, nowText().c_str(), dateTimeText(due).c_str(), iTopItem),
                 nullptr, {facts.strind});
    return place;
}

int recordingAnswer(const DbRow& row, const QueueCopy* copy) {
    const int n = rowInt(row, "igrcrd") + 1;
    const float v = std::min(100.0f, static_cast<float>(n * 100) / iMaxVoiceRcrd);
    const float x = (static_cast<float>((std::rand() % 100) / iMaxVoiceRcrd) + v) * fFactor / 100;
    const int k = bTopIsTheOld ? iItemN - 1 : rankFromExponent(x);
    const int place = 1 + placeAtRank(k, nullptr, copy);
    const time_t due = iNowDT + intervalFromExponent(x);
    dbDeals.exec(cFormat("UPDATE items2 set rv_rtn=%f,   igrcrd=%i,   iplace=%i,   iaansw=%i,   dtansw='%s', dtansn='%s'  "
                         "WHERE ididnt=%i;",
                         v, n, place, rowInt(row, "iaansw") + 1, nowText().c_str(), dateTimeText(due).c_str(), iTopItem));
    return place;
}

}  // namespace schedule_detail

namespace {
const schedule_detail::QueueCopy* copyInStep() {
    auto& copy = schedule_detail::QueueCopy::instance();
    return copy.sentences(false) ? &copy : nullptr;
}
}  // namespace

int goNextAfterPuzzle(bool revealed, const SentenceFacts& facts) {
    DbRow row;
    if (!schedule_detail::readTopRow(row)) return -1;
    return schedule_detail::puzzleAnswer(row, revealed, facts, copyInStep());
}

int goNextAfterInput(bool revealed, const SentenceFacts& facts) {
    DbRow row;
    if (!schedule_detail::readTopRow(row)) return -1;
    return schedule_detail::inputAnswer(row, revealed, facts, copyInStep());
}

int goNextAfterRecording() {
    DbRow row;
    if (!schedule_detail::readTopRow(row)) return -1;
    return schedule_detail::recordingAnswer(row, copyInStep());
}
