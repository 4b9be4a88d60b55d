// The database work of one Next, shared by the main window and the benchmark.
#include "schedule/schedule.h"
#include "puzzle/ELSentence.h"
#include "schedule/queuecopy.h"
#include "schedule/scheduleimpl.h"

NextResult recordNextAnswer(DbDeals& db, const Settings& settings, LearningSession& s, Exercise kind, bool revealed,
                            const SentenceFacts& facts, time_t now) {
    NextResult res;
    s.iNowDT = now;
    // One commit for all the writes of the answer; inside an outer
    // transaction the caller's commit covers them.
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

    s.iTopItem = s.iNxtItem;
    s.bTopIsTheOld = s.bNxtIsTheOld;
    const TopChoice next = getTopItem(db, settings, s, s.iTopItem, now);
    s.iNxtItem = next.id;
    s.bNxtIsTheOld = next.isOld;

    s.fRating = CountScore(db, s);
    res.rating = s.fRating;
    res.perDay = answersPerDay(db, s, now);
    addHistoryPoint(db, s, now, s.fRating, s.iItemN, res.perDay);
    tx.commit();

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
    if (typedN > 0)
        return recordNextAnswer(db, settings, s, Exercise::Input, revealed,
                                typingFacts(settings, s, board, typedTiles, typedN, revealed), now);
    return recordNextAnswer(db, settings, s, Exercise::Puzzle, revealed, puzzleFacts(settings, board), now);
}
