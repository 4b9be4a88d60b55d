#pragma once
// The learner's progress: sentence count, global score, score history.
#include <vector>

#include "db/dbdeals.h"

extern int iItemN;                     // rows in items2
extern float fRating;                  // latest global score
extern std::vector<ELAnswPnt> vcAnswPn;  // the score history, in table order

// Opens the study database (sDbFile) if needed and reads iItemN and fRating.
// False when the database cannot be opened.
bool ReadData();
