#pragma once
// Pieces of the answer recording shared inside the schedule room.
#include "schedule/schedule.h"
#include "schedule/queuecopy.h"

namespace schedule_detail {

// What one answer works with: the connection, the settings, the session, and
// the queue copy when it is in step (null: every question goes to SQL).
struct AnswerContext {
    DbDeals& db;
    const Settings& settings;
    LearningSession& s;
    const QueueCopy* copy;
};

// The iplace at 0-based rank k of the queue; -1 when there is no row
// (found, when given, tells the two apart).
int placeAtRank(const AnswerContext& c, int k, bool* found = nullptr);

// The exercises, given the top item's row as read before the answer.
int puzzleAnswer(const AnswerContext& c, const SentenceRow& row, bool revealed, const SentenceFacts& facts);
int inputAnswer(const AnswerContext& c, const SentenceRow& row, bool revealed, const SentenceFacts& facts);
int recordingAnswer(const AnswerContext& c, const SentenceRow& row);

}  // namespace schedule_detail
