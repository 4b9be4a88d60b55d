#pragma once
// The learning logic: which sentence comes next, how an answer moves a
// sentence through the queue, the global score, its history and trend.
// Free functions over the study database; the main window's methods of the
// same names call them and update their controls.
#include <ctime>
#include <string>
#include <vector>

#include <wx/string.h>

#include "db/dbdeals.h"

class ELSentence;

// ---- The learner's progress --------------------------------------------------
extern int iItemN;                       // rows in items2
extern float fRating;                    // latest global score
extern std::vector<ELAnswPnt> vcAnswPn;  // the score history, in table order

// Opens the study database (sDbFile) if needed and reads iItemN and fRating.
// False when the database cannot be opened.
bool ReadData();

// ---- The learning page -------------------------------------------------------
extern int iTopItem;        // ididnt of the sentence on screen; -1 = none
extern int iNxtItem;        // ididnt of the sentence chosen to follow
extern bool bTopIsTheOld;   // the top / next item came from the old-sentence tier
extern bool bNxtIsTheOld;
extern int iOverDo;         // getTopItem calls since the last old-sentence pick
extern DbRows vcTopItem;    // the top item's row
extern bool bRecording;     // voice-recording mode is on
extern bool bDone;          // the assembled sentence is right
extern bool bHaveBeenAns;   // the answer was revealed for this sentence

// The sentence to work on, never `exclude`; -1 when no sentence of a
// switched-on module exists. isOld tells whether the old-sentence tier chose it.
int getTopItem(int exclude, bool& isOld);
int getTopItem(int exclude, bool& isOld, time_t now);

// The box the window shows when there is nothing to learn.
inline constexpr const char* kNoLessonsText = "There is no selected lessons.\nPlease add or choose one.";
inline constexpr const char* kNoLessonsCaption = "Ooops....";

// Chooses the top and the next item afresh (start, module changes, recording
// mode switch). False when there is no sentence: show kNoLessonsText.
bool chooseTopAndNext();
// Every answer reads the whole queue; the window takes its copy once it is on
// screen (a few hundred ms on 100,000 sentences) rather than at the first answer.
void preloadQueue();
// Reads the top item's row into vcTopItem. False (and vcTopItem empty) when
// iTopItem is -1 or its row has gone: the window treats both as "no lessons".
bool loadTopItem();

// ---- Scoring -----------------------------------------------------------------
extern time_t iNowDT;        // time of the answer being recorded
extern double dGrphA;        // slope of the score's trend line
extern double dGrphB;        // its intercept
extern bool bByDate;         // the trend runs over days instead of answers
extern double fDayToAimPrev; // the previous CountDaysLeft estimate
extern float fFactor;        // steepness of the interval curve
extern float fDaysMx;        // longest interval in days (reached at rating 100)

// Queue rank R(p) for a rating p in percent, below iItemN.
int queueRank(float p);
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

// Record the exercise just done on iTopItem at time iNowDT; each returns the
// sentence's new iplace (-1 when its row is missing, nothing is written then).
int goNextAfterPuzzle(bool revealed, const SentenceFacts& facts);
int goNextAfterInput(bool revealed, const SentenceFacts& facts);
int goNextAfterRecording();
// The same with the sentence on the board (the global `sentence`). The typing
// answer first updates the typed tiles' counters and queues the words typed
// right (IncreaseWordInput).
int goNextAfterPuzzle(bool revealed);
int goNextAfterInput(bool revealed, const int* typedTiles, int typedN);
// What the puzzle answer needs from a sentence model.
SentenceFacts puzzleFacts(const ELSentence& s);
// Applies a typing answer to the typed tiles of s, queues the words typed
// right, and returns what the typing answer records.
SentenceFacts typingFacts(ELSentence& s, const int* typedTiles, int typedN, bool revealed);

// The global score: mean of the three exercise ratings over all sentences.
// 0 when there are no sentences.
float CountScore();
// Smoothed number of answers per day at `now` (the current answer not yet in).
float answersPerDay(time_t now);
// Appends the history row and its in-memory point.
void addHistoryPoint(time_t now, float rating, int itemN, float perDay);
// Least squares y = A*x + B over count points; false (A, B untouched) when
// the points do not define a line.
bool DoCalcAB(int count, const double* x, const double* y, double& A, double& B);
// How far the trend is from a score of 90, in answers (or days when bByDate);
// -1.0 (trend unchanged) when the history has fewer than two usable points.
double CountDaysLeft();

// The rating label after an answer (uses fDayToAimPrev before it is replaced).
std::string ratingLabelAfterAnswer(float rating, double daysLeft);
// The rating label at start and after a double-click on it.
std::string ratingLabelPlain(float rating, double daysLeft);

enum class Exercise { Puzzle, Input, Recording };

struct NextResult {
    int place = -1;          // new iplace of the answered sentence
    float rating = 0.0f;     // the new global score
    float perDay = 0.0f;     // answers per day written with the history row
    double daysLeft = -1.0;  // CountDaysLeft after the answer
    std::string label;       // the rating label text
};

// The database work of one Next: records the answer to iTopItem, moves the next
// item to the top and chooses a new next, recomputes the score, writes the
// history row and point and the trend; clears bDone and bHaveBeenAns. The
// writes go in one transaction. The caller checks bDone first and does the
// rest (controls, sound).
NextResult recordNextAnswer(Exercise kind, bool revealed, const SentenceFacts& facts, time_t now);
NextResult recordNextAnswer(Exercise kind, bool revealed, const SentenceFacts& facts);
// The Next of the learning page, with the sentence on the board: a voice
// recording while bRecording is on, else a typing answer when typing boxes were
// used (typedN > 0), else a puzzle; revealed is bHaveBeenAns.
NextResult recordBoardAnswer(const int* typedTiles, int typedN, time_t now);
NextResult recordBoardAnswer(const int* typedTiles, int typedN);

// Recomputes iv_ord and irng_2 of every sentence from the word statistics
// (after they were counted again), with the progress window.
void UpdateSentsRatings();

// ---- Words typed right -------------------------------------------------------
// The GUI thread queues every word typed right; the sound loader drains the
// queue into the word statistics. Use the functions: they hold the lock.
constexpr int kWordsForUpMax = 100;
extern wxString asWordsForUp[kWordsForUpMax];
extern int inWordsForUp;
// Queues a word (dropped when the queue is full); returns the queue length.
int IncreaseWordInput(const wxString& word);
// Takes the most recently queued word; false when the queue is empty.
bool takeWordForUp(wxString& word);
// Drains the queue: each word's ianswr in wrdstt goes up by one. Returns how
// many words had a row. Runs on the sound loader thread.
int raiseTypedWordCounts();
