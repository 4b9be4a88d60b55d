// The database work of one Next, shared by the main window and the benchmark.
#include "schedule/schedule.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "puzzle/ELSentence.h"
#include "schedule/queuecopy.h"
#include "schedule/scheduleimpl.h"
#include "text/message.h"
#include "text/translate.h"

std::string answerNotSavedText(const std::string& why) {
    return trf("Your answer could not be saved: the study database did not take it (%s).\n"
               "The sentence stays on the board; press Next to try again.",
               why);
}

NextResult recordNextAnswer(DbDeals& db, const Settings& settings, LearningSession& s, Exercise kind, bool revealed,
                            const SentenceFacts& facts, time_t now) {
    NextResult res;
    s.iNowDT = now;
    // The session's new state is worked out beside it and swapped in only
    // once the commit succeeded: a failed one leaves the board, the queue and
    // the score history as they were. Kept for that: what the writes consume.
    const int overDo = s.iOverDo;
    const std::vector<wxString> typedRight(s.asWordsForUp, s.asWordsForUp + s.inWordsForUp);
    // One commit for all the writes of the answer; inside an outer
    // transaction the caller's commit covers them.
    const bool outer = db.inTransaction();
    // Every statement counts: one that fails inside a transaction that still
    // commits would leave half an answer. Said once, below, not per statement.
    const unsigned long failuresBefore = db.failureCount();
    std::optional<DbDeals::QuietScope> quiet(std::in_place, db);
    DbDeals::Transaction tx(db, DbDeals::Transaction::Immediate);

    const schedule_detail::QueueCopy* copy = s.queue.sentences(db, true) ? &s.queue : nullptr;
    const schedule_detail::AnswerContext c{db, settings, s, copy};
    SentenceRow row;
    if (db.readSentence(s.iTopItem, row)) {
        switch (kind) {
            case Exercise::Recording: res.place = schedule_detail::recordingAnswer(c, row); break;
            case Exercise::Input: res.place = schedule_detail::inputAnswer(c, row, revealed, facts); break;
            case Exercise::Puzzle: res.place = schedule_detail::puzzleAnswer(c, row, revealed, facts); break;
        }
    }
    raiseTypedWordCounts(db, s);

    // The former next sentence comes to the top; the new next is any other.
    const TopChoice next = getTopItem(db, settings, s, s.iNxtItem, now);
    const float rating = CountScore(db, s);
    res.perDay = answersPerDay(db, s, now);
    const bool written = writeHistoryRow(db, now, rating, s.iItemN, res.perDay);
    // A transaction that could not begin (a database that cannot be written)
    // commits nothing either.
    if (!(outer || tx.began()) || !written || db.failureCount() != failuresBefore || !tx.commit()) {
        const std::string why = db.lastErrorText().empty() ? std::string("the transaction could not begin") : db.lastErrorText();
        tx.rollback();
        quiet.reset();
        s.iOverDo = overDo;
        s.inWordsForUp = 0;
        for (const wxString& w : typedRight) IncreaseWordInput(s, w);
        // What the copy read inside the rolled-back transaction is no more.
        s.queue.drop();
        showMessage(answerNotSavedText(why), trs(kNoLessonsCaption), MsgKind::Error);
        res.saved = false;
        res.top = s.iTopItem;
        res.next = s.iNxtItem;
        res.rating = s.fRating;
        return res;
    }

    s.iTopItem = std::exchange(s.iNxtItem, next.id);
    s.bTopIsTheOld = std::exchange(s.bNxtIsTheOld, next.isOld);
    s.fRating = rating;
    s.vcAnswPn.push_back(historyPoint(now, rating, s.iItemN, res.perDay));
    res.rating = s.fRating;
    res.daysLeft = CountDaysLeft(s);
    res.label = ratingLabelAfterAnswer(s, s.fRating, res.daysLeft);
    s.fDayToAimPrev = res.daysLeft;
    s.bDone = false;
    s.bHaveBeenAns = false;
    res.top = s.iTopItem;
    res.next = s.iNxtItem;
    return res;
}

SentenceFacts puzzleFacts(const Settings& settings, const ELSentence& board) {
    SentenceFacts f;
    f.typingRating = board.getInpRating(settings.iMaxWordInput);
    f.minStatRating = board.getMinStatRating();
    return f;
}

SentenceFacts typingFacts(const Settings& settings, LearningSession& s, ELSentence& board, const int* typedTiles,
                          int typedN, bool revealed) {
    for (const wxString& word : board.applyTypingAnswer(typedTiles, typedN, revealed)) IncreaseWordInput(s, word);
    SentenceFacts f = puzzleFacts(settings, board);
    f.strind = board.getTypingSigns();
    return f;
}

int goNextAfterPuzzle(DbDeals& db, const Settings& settings, LearningSession& s, const ELSentence& board, bool revealed) {
    return goNextAfterPuzzle(db, settings, s, revealed, puzzleFacts(settings, board));
}

int goNextAfterInput(DbDeals& db, const Settings& settings, LearningSession& s, ELSentence& board, bool revealed,
                     const int* typedTiles, int typedN) {
    return goNextAfterInput(db, settings, s, revealed, typingFacts(settings, s, board, typedTiles, typedN, revealed));
}

NextResult recordBoardAnswer(DbDeals& db, const Settings& settings, LearningSession& s, ELSentence& board,
                             const int* typedTiles, int typedN, time_t now) {
    const bool revealed = s.bHaveBeenAns;
    if (s.bRecording) return recordNextAnswer(db, settings, s, Exercise::Recording, revealed, SentenceFacts{}, now);
    if (typedN > 0) {
        // Not saved: the typed tiles' counts and the words queued go back, so
        // that the board is as it was for the next try.
        std::vector<std::pair<int, int>> counts;
        for (int k = 0; k < typedN; ++k)
            if (typedTiles[k] >= 0 && typedTiles[k] < board.iWordsN)
                counts.emplace_back(typedTiles[k], board.aWords[typedTiles[k]].iTypeCount);
        const int queued = s.inWordsForUp;
        const NextResult r = recordNextAnswer(db, settings, s, Exercise::Input, revealed,
                                              typingFacts(settings, s, board, typedTiles, typedN, revealed), now);
        if (!r.saved) {
            for (auto it = counts.rbegin(); it != counts.rend(); ++it) board.aWords[it->first].iTypeCount = it->second;
            while (s.inWordsForUp > queued) s.asWordsForUp[--s.inWordsForUp].clear();
        }
        return r;
    }
    return recordNextAnswer(db, settings, s, Exercise::Puzzle, revealed, puzzleFacts(settings, board), now);
}
