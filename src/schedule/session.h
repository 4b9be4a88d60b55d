#pragma once
// The learning session: which sentence is on the learning page and which
// follows, how the current answer stands, the score with its history and
// trend, and the in-memory copy of the queue. The main window owns one and
// hands it, with the database and the settings, to the schedule functions;
// they change it and return what they decided.
#include <ctime>
#include <optional>
#include <random>
#include <vector>

#include <wx/string.h>

#include "db/dbdeals.h"
#include "db/sentencerow.h"
#include "schedule/queuecopy.h"
#include "text/chance.h"

// Words typed right wait here until the answer is recorded, at most this many.
constexpr int kWordsForUpMax = 100;

struct LearningSession {
    // ---- the learning page
    int iTopItem = -1;                       // ididnt of the sentence on screen; -1 = none
    int iNxtItem = -1;                       // ididnt of the sentence chosen to follow
    bool bTopIsTheOld = false;               // the top / next item came from the old-sentence tier
    bool bNxtIsTheOld = false;
    int iOverDo = 0;                         // getTopItem calls since the last old-sentence pick
    std::optional<SentenceRow> vcTopItem;    // the top item's row, as last read
    bool bRecording = false;                 // voice-recording mode is on
    bool bDone = false;                      // the assembled sentence is right
    bool bHaveBeenAns = false;               // the answer was revealed for this sentence

    // ---- the score
    time_t iNowDT = 0;                       // time of the answer being recorded
    int iItemN = 0;                          // rows in items2
    float fRating = 0.0f;                    // latest global score
    std::vector<ELAnswPnt> vcAnswPn;         // the score history, in table order
    double dGrphA = 1.0;                     // slope of the score's trend line
    double dGrphB = 0.0;                     // its intercept
    bool bByDate = false;                    // the trend runs over days instead of answers
    double fDayToAimPrev = -1.0;             // the previous CountDaysLeft estimate

    // ---- words typed right, raised in the word statistics with the answer
    wxString asWordsForUp[kWordsForUpMax];
    int inWordsForUp = 0;

    // What every answer would otherwise read from the whole table.
    schedule_detail::QueueCopy queue;

    // The one source of chance of the learning page: the shuffle of the tiles
    // and the scoring's draws. Seeded once; a test seeds it for a fixed run.
    std::mt19937 rng{freshSeed()};
};
