#pragma once
// Pieces of the answer recording shared inside the schedule room.
#include "schedule/schedule.h"
#include "schedule/queuecopy.h"

namespace schedule_detail {

// Reads the row of iTopItem; false when it is gone.
bool readTopRow(DbRow& row);
// The iplace at 0-based rank k of the queue; -1 when there is no row
// (found, when given, tells the two apart). From the copy when given.
int placeAtRank(int k, bool* found = nullptr, const QueueCopy* copy = nullptr);

// The exercises, given the top item's row as read before the answer; the
// queue questions go to the copy when it is given (in step), else to SQL.
int puzzleAnswer(const DbRow& row, bool revealed, const SentenceFacts& facts, const QueueCopy* copy);
int inputAnswer(const DbRow& row, bool revealed, const SentenceFacts& facts, const QueueCopy* copy);
int recordingAnswer(const DbRow& row, const QueueCopy* copy);

}  // namespace schedule_detail
