// The database work of one Next, shared by the main window and the benchmark.
#include <sqlite3.h>

#include "schedule/schedule.h"
#include "puzzle/ELSentence.h"
#include "schedule/queuecopy.h"
#include "schedule/scheduleimpl.h"
#include "text/settings.h"

NextResult recordNextAnswer(Exercise kind, bool revealed, const SentenceFacts& facts) {
    return recordNextAnswer(kind, revealed, facts, std::time(nullptr));
}

NextResult recordNextAnswer(Exercise kind, bool revealed, const SentenceFacts& facts, time_t now) {
    NextResult res;
    iNowDT = now;
    // One commit for all the writes of the answer; inside an outer
    // transaction the caller's commit covers them.
    const bool ownTransaction = dbDeals.handle() && sqlite3_get_autocommit(dbDeals.handle()) &&
                                dbDeals.exec("BEGIN EXCLUSIVE TRANSACTION;");

    auto& queue = schedule_detail::QueueCopy::instance();
    const schedule_detail::QueueCopy* copy = queue.sentences(true) ? &queue : nullptr;
    DbRow row;
    if (schedule_detail::readTopRow(row)) {
        switch (kind) {
            case Exercise::Recording: res.place = schedule_detail::recordingAnswer(row, copy); break;
            case Exercise::Input: res.place = schedule_detail::inputAnswer(row, revealed, facts, copy); break;
            case Exercise::Puzzle: res.place = schedule_detail::puzzleAnswer(row, revealed, facts, copy); break;
        }
    }

    iTopItem = iNxtItem;
    bTopIsTheOld = bNxtIsTheOld;
    iNxtItem = getTopItem(iTopItem, bNxtIsTheOld, now);

    fRating = CountScore();
    res.rating = fRating;
    res.perDay = answersPerDay(now);
    addHistoryPoint(now, fRating, iItemN, res.perDay);
    if (ownTransaction) dbDeals.exec("END TRANSACTION;");

    res.daysLeft = CountDaysLeft();
    res.label = ratingLabelAfterAnswer(fRating, res.daysLeft);
    fDayToAimPrev = res.daysLeft;
    bDone = false;
    bHaveBeenAns = false;
    return res;
}

SentenceFacts puzzleFacts(const ELSentence& s) {
    SentenceFacts f;
    f.typingRating = s.getInpRating(iMaxWordInput);
    f.minStatRating = s.getMinStatRating();
    return f;
}

SentenceFacts typingFacts(ELSentence& s, const int* typedTiles, int typedN, bool revealed) {
    for (const wxString& word : s.applyTypingAnswer(typedTiles, typedN, revealed)) IncreaseWordInput(word);
    SentenceFacts f = puzzleFacts(s);
    f.strind = s.getTypingSigns();
    return f;
}

int goNextAfterPuzzle(bool revealed) { return goNextAfterPuzzle(revealed, puzzleFacts(sentence)); }

int goNextAfterInput(bool revealed, const int* typedTiles, int typedN) {
    return goNextAfterInput(revealed, typingFacts(sentence, typedTiles, typedN, revealed));
}

NextResult recordBoardAnswer(const int* typedTiles, int typedN) {
    return recordBoardAnswer(typedTiles, typedN, std::time(nullptr));
}

NextResult recordBoardAnswer(const int* typedTiles, int typedN, time_t now) {
    const bool revealed = bHaveBeenAns;
    if (bRecording) return recordNextAnswer(Exercise::Recording, revealed, SentenceFacts{}, now);
    if (typedN > 0)
        return recordNextAnswer(Exercise::Input, revealed, typingFacts(sentence, typedTiles, typedN, revealed), now);
    return recordNextAnswer(Exercise::Puzzle, revealed, puzzleFacts(sentence), now);
}
