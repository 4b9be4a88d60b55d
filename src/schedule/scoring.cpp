// Recording an answer: the exercise's rating, the sentence's new place in the
// queue and its next due date.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "schedule/schedule.h"
#include "schedule/queuecopy.h"
#include "schedule/scheduleimpl.h"
#include "text/chance.h"
#include "text/datetime.h"
#include "text/log.h"
#include "text/numbers.h"

using schedule_detail::AnswerContext;
using schedule_detail::kNullInt;
using schedule_detail::QueueCopy;

namespace {

// The inner exponential is taken in double precision, e^fFactor in single.
double curveShare(float x) { return (std::exp(static_cast<double>(x)) - 1.0) / (std::exp(fFactor) - 1.0f); }

// Maps an exponent x in [0, fFactor] to a 0-based queue rank by scaling (e^x − 1)/(e^fFactor − 1)
// by itemN and truncating. At x = fFactor the product is itemN itself, so it is clamped to the
// last rank, itemN − 1. With itemN 0 the clamp gives -1.
int rankFromExponent(float x, int itemN) {
    int k = static_cast<int>((std::exp(static_cast<double>(x)) - 1.0) * itemN / (std::exp(fFactor) - 1.0f));
    if (k >= itemN) k = itemN - 1;
    return k;
}

// The same curve share taken of fDaysMx days in seconds, truncated: x = fFactor gives 37 × 86400 =
// 3,196,800 s, and x = 0 gives 0.
long long intervalFromExponent(float x) {
    return static_cast<long long>(curveShare(x) * fDaysMx * 86400.0);
}

// A revealed answer puts the sentence a few places behind the head of the
// queue; a short table has no row there, so the last sentence's place stands in.
int placeAtRankOrLast(const AnswerContext& c, int k) {
    bool found = false;
    const int place = schedule_detail::placeAtRank(c, k, &found);
    // Only a missing row falls back to the last place. The queue copy gives -1 when it has no last
    // place.
    if (found) return place;
    if (c.copy) {
        long long last = -1;
        return c.copy->lastPlace(last) ? static_cast<int>(last) : -1;
    }
    return c.db.getInt("SELECT iplace FROM items2 ORDER BY iplace DESC LIMIT 0,1;", "iplace");
}

// Rule a: the iplace of the first later sentence of the same module whose
// rgansw is at least r; -1 when there is none.
int laterOfModulePlace(const AnswerContext& c, const std::optional<long long>& isound, float r) {
    if (!isound) return -1;  // a sentence of no module has no module mates (isound=NULL matches nothing)
    // The rating goes to SQL as "%f" text (six decimals). The copy is given the same text parsed
    // back, so both paths compare rgansw against the same rounded value.
    const std::string rText = cFormat("%f", r);
    const int top = c.s.iTopItem;
    if (c.copy) {
        // The copy proposes at most this many later ids of the module in id order. SQL checks each
        // one again, and the first that passes gives the place.
        constexpr size_t kCandidates = 8;
        const std::vector<long long> ids =
            c.copy->laterOfModule(*isound, cToDouble(rText.c_str()), top, kCandidates);
        for (long long id : ids) {
            DbRows rows;
            c.db.exec(cFormat("SELECT iplace FROM items2 WHERE ididnt=? AND isound=? AND rgansw>=%s;", rText.c_str()),
                      &rows, {id, *isound});
            if (!rows.empty()) return std::atoi(rows.front()["iplace"].c_str());
        }
        // Fewer candidates than asked means the copy listed them all and none qualified. A full
        // list that all failed leaves later rows unseen, so the SQL search below runs.
        if (ids.size() < kCandidates) return -1;
    }
    return c.db.getInt(
        cFormat("SELECT * FROM items2 WHERE isound=?  AND rgansw>=%s AND ididnt>%i      ORDER BY ididnt ASC LIMIT 1;",
                rText.c_str(), top)
            .c_str(),
        "iplace", {*isound});
}

// Rules b and c: max(iplace) of the earlier sentences (of the same module for
// b) with igansw <= n; 0 when there is none.
int earlierMaxPlace(const AnswerContext& c, const std::optional<long long>* isound, int n) {
    const int top = c.s.iTopItem;
    // Passing a null pointer asks for every module. The copy then gets kNullInt as the module
    // together with the any-module flag.
    if (isound && !*isound) return 0;  // isound=NULL matches nothing: max() of no rows
    if (c.copy) {
        bool found = false;
        return static_cast<int>(c.copy->maxPlaceBefore(isound ? **isound : kNullInt, isound == nullptr, n, top, found));
    }
    if (isound)
        return c.db.getInt(
            cFormat("SELECT max(iplace) FROM items2 WHERE isound=?  AND igansw<=%i AND ididnt<%i;", n, top).c_str(),
            "max(iplace)", {**isound});
    return c.db.getInt(cFormat("SELECT max(iplace) FROM items2 WHERE igansw<=%i AND ididnt<%i;", n, top).c_str(),
                       "max(iplace)");
}

// Writes to the log only while bDebug is set.
void trace(const std::string& line) {
    if (bDebug) addToLog(0, line.c_str());
}

}  // namespace

int queueRank(float p, int itemN) { return rankFromExponent(fFactor * p / 100, itemN); }

// Uses the same mapping as queueRank. For example, p = 50 gives a share of about 0.0547 of 37
// days, which is about 174,800 s, roughly two days.
long long dueInterval(float p) { return intervalFromExponent(fFactor * p / 100); }

namespace schedule_detail {

// Uses the queue copy when the context has one, else SQL's OFFSET k over iplace order. found is
// false only when no row sits at rank k.
int placeAtRank(const AnswerContext& c, int k, bool* found) {
    if (c.copy) {
        long long place = -1;
        const bool there = c.copy->placeAtRank(k, place);
        if (found) *found = there;
        return there ? static_cast<int>(place) : -1;
    }
    DbRows rows;
    c.db.exec(cFormat("SELECT iplace FROM items2 ORDER BY iplace ASC LIMIT %i, 1;", k), &rows);
    if (found) *found = !rows.empty();
    if (rows.empty()) return -1;
    return std::atoi(rows.front()["iplace"].c_str());
}

int puzzleAnswer(const AnswerContext& c, const SentenceRow& row, bool revealed, const SentenceFacts& facts) {
    LearningSession& s = c.s;
    const int top = s.iTopItem;
    const time_t now = s.iNowDT;
    const int maxTimes = c.settings.iMaxTimesPzzl;
    const int igansw = row.igansw;
    // On a sentence's first puzzle answer, fills in the typing rating and the lowest word rating
    // while either is still 0. A sentence whose isigns is 0 gets a typing rating of 8.
    if (row.irng_2 == 0 || row.iv_ord == 0) {
        const int t = row.isigns == 0 ? 8 : static_cast<int>(facts.typingRating + 0.5f);
        c.db.exec(cFormat("UPDATE items2 SET irng_2=%i, iv_ord=%i WHERE ididnt=%i;", t, facts.minStatRating, top));
    }

    int n = 0;
    float r = 0.0f;
    int place = 0;
    time_t due = now;
    if (revealed) {
        // A revealed answer lowers the right-answer count by one (never below 0). The sentence
        // goes just behind the head of the queue and is due again 1728 s (28.8 min) later.
        n = std::max(0, igansw - 1);
        r = static_cast<float>(n * 100) / maxTimes;
        place = placeAtRankOrLast(c, drawBelow(s.rng, 3) + 4);
        due = now + 1728;
    } else {
        n = igansw + 1;
        // For example, igansw 2 with iMaxTimesPzzl 10 gives n = 3 and r = 30, capped at 100.
        r = std::min(100.0f, static_cast<float>(n * 100) / maxTimes);
        if (s.bTopIsTheOld) {
            // The old tier puts the sentence one place after the row at r percent of the queue: r
            // = 30 with iItemN 200 gives k = 60. The 0.1 lifts a product that rounding left just
            // under a whole number. When no row exists there, the place becomes 0.
            int k = static_cast<int>(r / 100 * s.iItemN + 0.1);
            if (k >= s.iItemN) k = s.iItemN - 1;
            place = 1 + placeAtRank(c, k);
        } else {
            const int v = placeAtRank(c, queueRank(r, s.iItemN));
            const int own = static_cast<int>(row.iplace);
            // The place at the curve rank, moved 20 further unless it already lies more than 19
            // past the sentence's own place. For example, own 100 with v 110 gives 130, while v
            // 125 stays 125.
            const int cc = v > own + 19 ? v : v + 20;
            if (bDebug) trace(cFormat("0: %i %f \n", igansw, r));
            if (bDebug) trace(cFormat("0: %i\n", cc));
            // The rules are tried in order. First a later module mate, then the highest earlier
            // module mate's place if it is positive, then the larger of cc and the highest earlier
            // place of any module.
            const int a = laterOfModulePlace(c, row.isound, r);
            if (bDebug) trace(cFormat("1: %i\n", a));
            if (a >= 0) {
                place = a;
            } else {
                const int b = earlierMaxPlace(c, &row.isound, n);
                if (bDebug) trace(cFormat("2: %i\n", b));
                if (b > 0) {
                    place = b;
                } else {
                    const int m3 = earlierMaxPlace(c, nullptr, n);
                    if (bDebug) trace(cFormat("3: %i\n", m3));
                    if (cc > m3) {
                        place = cc;
                        if (bDebug) trace(cFormat("4: %i\n", cc));
                    } else {
                        place = m3;
                    }
                }
            }
        }
        due = now + dueInterval(r);
    }

    // A single UPDATE writes the count, rating, place, attempt count, answer time and due time
    // together.
    c.db.exec(cFormat("UPDATE items2 set igansw=%i,   rgansw=%f,   iplace=%i,   iaansw=%i,   dtansw='%s', dtansn='%s'  "
                      "WHERE ididnt=%i;",
                      n, r, place, row.iaansw + 1, dateTimeText(now).c_str(), dateTimeText(due).c_str(), top));
    return place;
}

int inputAnswer(const AnswerContext& c, const SentenceRow& row, bool revealed, const SentenceFacts& facts) {
    const LearningSession& s = c.s;
    const time_t now = s.iNowDT;
    const float q = facts.typingRating;
    const int t = static_cast<int>(q + 0.5f);
    int place = 0;
    time_t due = now;
    if (revealed) {
        // As with a revealed puzzle, the sentence goes near the head of the queue, one place past
        // the drawn rank, and is due 1728 s later.
        place = 1 + placeAtRankOrLast(c, drawBelow(c.s.rng, 3) + 4);
        due = now + 1728;
    } else {
        // The draw divided by 1000 is an integer division, giving 0–4, to which the typing rating
        // over 9 is added before scaling to the curve. For example, a draw of 2500 with q = 9
        // gives (2 + 1)·0.057 = 0.171, which is rank 0 of 1000 sentences.
        const float x = (static_cast<float>(drawBelow(c.s.rng, 5000) / 1000) + q / 9) * fFactor / 100;
        place = 1 + placeAtRank(c, rankFromExponent(x, s.iItemN));
        due = now + intervalFromExponent(x);
    }
    // strind is bound as a parameter rather than formatted into the SQL text.
    c.db.exec(cFormat("UPDATE items2 set irng_2=%i,   iplace=%i,   iaansw=%i,   dtansw='%s', dtansn='%s', strind=? "
                      "WHERE ididnt=%i;",
                      t, place, row.iaansw + 1, dateTimeText(now).c_str(), dateTimeText(due).c_str(), s.iTopItem),
              nullptr, {facts.strind});
    return place;
}

int recordingAnswer(const AnswerContext& c, const SentenceRow& row) {
    const LearningSession& s = c.s;
    const time_t now = s.iNowDT;
    const int maxRecords = c.settings.iMaxVoiceRcrd;
    const int n = row.igrcrd + 1;
    // For example, igrcrd 2 with iMaxVoiceRcrd 10 gives n = 3 and v = 30.
    const float v = std::min(100.0f, static_cast<float>(n * 100) / maxRecords);
    // The draw divided by maxRecords is an integer division: a draw of 57 with 10 gives 5, so x =
    // 35·0.057 = 1.995.
    const float x = (static_cast<float>(drawBelow(c.s.rng, 100) / maxRecords) + v) * fFactor / 100;
    // A sentence chosen by the old tier goes to the last rank.
    const int k = s.bTopIsTheOld ? s.iItemN - 1 : rankFromExponent(x, s.iItemN);
    const int place = 1 + placeAtRank(c, k);
    const time_t due = now + intervalFromExponent(x);
    c.db.exec(cFormat("UPDATE items2 set rv_rtn=%f,   igrcrd=%i,   iplace=%i,   iaansw=%i,   dtansw='%s', dtansn='%s'  "
                      "WHERE ididnt=%i;",
                      v, n, place, row.iaansw + 1, dateTimeText(now).c_str(), dateTimeText(due).c_str(), s.iTopItem));
    return place;
}

}  // namespace schedule_detail

namespace {
// The answer of the top sentence, or -1 (nothing written) when its row is gone.
template <class F>
int answerTop(DbDeals& db, const Settings& settings, LearningSession& s, F&& answer) {
    SentenceRow row;
    // The row is read before anything is written. When it is gone, the result is -1 and nothing is
    // written.
    if (!db.readSentence(s.iTopItem, row)) return -1;
    // The queue copy is used only when s.queue.sentences(db, false) is true. Otherwise every
    // question in the answer goes to SQL.
    const AnswerContext c{db, settings, s, s.queue.sentences(db, false) ? &s.queue : nullptr};
    return answer(c, row);
}
}  // namespace

// Each of the three entry points passes its exercise to answerTop, which supplies the top row and
// the context.
int goNextAfterPuzzle(DbDeals& db, const Settings& settings, LearningSession& s, bool revealed, const SentenceFacts& facts) {
    return answerTop(db, settings, s, [&](const AnswerContext& c, const SentenceRow& row) {
        return schedule_detail::puzzleAnswer(c, row, revealed, facts);
    });
}

int goNextAfterInput(DbDeals& db, const Settings& settings, LearningSession& s, bool revealed, const SentenceFacts& facts) {
    return answerTop(db, settings, s, [&](const AnswerContext& c, const SentenceRow& row) {
        return schedule_detail::inputAnswer(c, row, revealed, facts);
    });
}

int goNextAfterRecording(DbDeals& db, const Settings& settings, LearningSession& s) {
    return answerTop(db, settings, s,
                     [&](const AnswerContext& c, const SentenceRow& row) { return schedule_detail::recordingAnswer(c, row); });
}
