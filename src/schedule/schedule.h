#pragma once
// The learning logic: which sentence comes next, how an answer moves a
// sentence through the queue, the global score, its history and trend.
// Free functions over the study database, the settings and the learning
// session; the main window's methods of the same names call them and update
// their controls from what they return.
#include <ctime>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/translation.h>

#include "db/dbdeals.h"
#include "schedule/session.h"
#include "text/settings.h"

class ELSentence;

// Reads iItemN and fRating of an open database into the session.
void ReadData(DbDeals& db, LearningSession& s);
// Reads the score history (s.vcAnswPn) again when its table holds another
// number of points than the session; true when it did.
bool reloadHistoryWhenChanged(DbDeals& db, LearningSession& s);

// ---- Choosing ----------------------------------------------------------------
struct TopChoice {
    int id = -1;         // ididnt; -1 when no sentence of a switched-on module exists
    bool isOld = false;  // the old-sentence tier chose it
};
// The sentence to work on, never `exclude`. Counts s.iOverDo; reads the mode
// (s.bRecording, settings.iRecordingMod) and settings.iWorkWOldSntc.
TopChoice getTopItem(DbDeals& db, const Settings& settings, LearningSession& s, int exclude, time_t now);

// The box the window shows when there is nothing to learn.
// In English; shown through the translations (trs).
inline constexpr const char* kNoLessonsText = wxTRANSLATE("There is no selected lessons.\nPlease add or choose one.");
inline constexpr const char* kNoLessonsCaption = "Ooops....";

// Chooses the top and the next item afresh (start, module changes, recording
// mode switch) into s.iTopItem, s.iNxtItem and their old-sentence flags.
// False when there is no sentence: show kNoLessonsText.
bool chooseTopAndNext(DbDeals& db, const Settings& settings, LearningSession& s, time_t now = std::time(nullptr));
// Every answer reads the whole queue; the window takes its copy once it is on
// screen (a few hundred ms on 100,000 sentences) rather than at the first answer.
void preloadQueue(DbDeals& db, LearningSession& s);
// Reads the top item's row into s.vcTopItem. False (and vcTopItem empty) when
// iTopItem is -1 or its row has gone: the window treats both as "no lessons".
bool loadTopItem(DbDeals& db, LearningSession& s);

// ---- Scoring -----------------------------------------------------------------
// The interval curve: steepness and the longest interval in days.
constexpr float fFactor = 5.7f;
constexpr float fDaysMx = 37.0f;

// Queue rank R(p) for a rating p in percent, below itemN.
int queueRank(float p, int itemN);
// Interval I(p) in seconds until the sentence is due again.
long long dueInterval(float p);

// What the sentence model knows about the sentence just answered. The puzzle
// needs the typing rating and the lowest word rating for a sentence's first
// answer; the typing exercise hands over its rating after the answer and the
// rebuilt typing record. puzzleFacts and typingFacts below fill it from a
// sentence model.
struct SentenceFacts {
    float typingRating = 8.0f;  // getInpRating(iMaxWordInput)
    int minStatRating = 9999;   // getMinStatRating()
    std::string strind;         // typing record, "%i %i " per tile
};

// Record the exercise just done on s.iTopItem at time s.iNowDT; each returns
// the sentence's new iplace (-1 when its row is missing, nothing is written then).
int goNextAfterPuzzle(DbDeals& db, const Settings& settings, LearningSession& s, bool revealed, const SentenceFacts& facts);
int goNextAfterInput(DbDeals& db, const Settings& settings, LearningSession& s, bool revealed, const SentenceFacts& facts);
int goNextAfterRecording(DbDeals& db, const Settings& settings, LearningSession& s);
// The same with the sentence on the board. The typing answer first updates
// the typed tiles' counters and queues the words typed right (IncreaseWordInput).
int goNextAfterPuzzle(DbDeals& db, const Settings& settings, LearningSession& s, const ELSentence& board, bool revealed);
int goNextAfterInput(DbDeals& db, const Settings& settings, LearningSession& s, ELSentence& board, bool revealed,
                     const int* typedTiles, int typedN);
// What the puzzle answer needs from a sentence model.
SentenceFacts puzzleFacts(const Settings& settings, const ELSentence& board);
// Applies a typing answer to the typed tiles of board, queues the words typed
// right, and returns what the typing answer records.
SentenceFacts typingFacts(const Settings& settings, LearningSession& s, ELSentence& board, const int* typedTiles,
                          int typedN, bool revealed);

// The global score: mean of the three exercise ratings over all sentences.
// 0 when there are no sentences.
float CountScore(DbDeals& db, LearningSession& s);
// Smoothed number of answers per day at `now` (the current answer not yet in).
float answersPerDay(DbDeals& db, LearningSession& s, time_t now);
// Appends the history row and, when it was written, its in-memory point.
bool addHistoryPoint(DbDeals& db, LearningSession& s, time_t now, float rating, int itemN, float perDay);
// The two halves of it: the row (false when it was not written) and the point.
bool writeHistoryRow(DbDeals& db, time_t now, float rating, int itemN, float perDay);
ELAnswPnt historyPoint(time_t now, float rating, int itemN, float perDay);
// Least squares y = A*x + B over count points; false (A, B untouched) when
// the points do not define a line.
bool DoCalcAB(int count, const double* x, const double* y, double& A, double& B);
// How far the trend is from a score of 90, in answers (or days when
// s.bByDate); sets s.dGrphA and s.dGrphB. -1.0 (trend unchanged) when the
// history has fewer than two usable points.
double CountDaysLeft(LearningSession& s);

// The rating label after an answer (uses s.fDayToAimPrev before it is replaced).
std::string ratingLabelAfterAnswer(const LearningSession& s, float rating, double daysLeft);
// The rating label at start and after a double-click on it.
std::string ratingLabelPlain(float rating, double daysLeft);

enum class Exercise { Puzzle, Input, Recording };

struct NextResult {
    int place = -1;          // new iplace of the answered sentence
    float rating = 0.0f;     // the new global score
    float perDay = 0.0f;     // answers per day written with the history row
    double daysLeft = -1.0;  // CountDaysLeft after the answer
    std::string label;       // the rating label text
    int top = -1;            // the sentence now on top (the former next one)
    int next = -1;           // the new next sentence
    bool saved = true;       // false: nothing was recorded, the session is as it was (the learner was told)
};

// Said when the study database did not take an answer.
// What the learner is told when an answer did not go in; why is the
// database's own account of it.
std::string answerNotSavedText(const std::string& why);

// The database work of one Next: records the answer to s.iTopItem, raises the
// counts of the words typed right, moves the next item to the top and chooses
// a new next, recomputes the score, writes the history row and point and the
// trend; clears bDone and bHaveBeenAns. The writes go in one transaction;
// when it cannot commit, the session is left as it was, the learner is told
// and the result says !saved. The caller checks bDone first and does the rest
// (controls, sound).
NextResult recordNextAnswer(DbDeals& db, const Settings& settings, LearningSession& s, Exercise kind, bool revealed,
                            const SentenceFacts& facts, time_t now = std::time(nullptr));
// The Next of the learning page, with the sentence on the board: a voice
// recording while s.bRecording is on, else a typing answer when typing boxes
// were used (typedN > 0), else a puzzle; revealed is s.bHaveBeenAns.
NextResult recordBoardAnswer(DbDeals& db, const Settings& settings, LearningSession& s, ELSentence& board,
                             const int* typedTiles, int typedN, time_t now = std::time(nullptr));

// A new maximum of right puzzle answers (recordings): every sentence's puzzle
// (recording) rating becomes its right answers over the maximum, in percent,
// at most 100. False when the database did not take it (nothing changed).
bool recomputePuzzleRatings(DbDeals& db, int maxTimesPuzzle);
bool recomputeRecordingRatings(DbDeals& db, int maxRecordings);

// Recomputes iv_ord and irng_2 of every sentence from the word statistics
// (after they were counted again), with the progress window. All of them or
// none: false when the database did not take them (nothing is shown; the
// database's lastErrorText says why).
bool UpdateSentsRatings(DbDeals& db, const Settings& settings);

// ---- Words typed right -------------------------------------------------------
// Every word typed right waits in the session until the answer is recorded;
// then its ianswr in wrdstt goes up by one.
// Queues a word (dropped when the queue is full); returns the queue length.
int IncreaseWordInput(LearningSession& s, const wxString& word);
// Takes the most recently queued word; false when the queue is empty.
bool takeWordForUp(LearningSession& s, wxString& word);
// Drains the queue into the word statistics; returns how many words had a row.
int raiseTypedWordCounts(DbDeals& db, LearningSession& s);
