#pragma once
// A synthetic large study database for the benchmarks: modules of sentences
// with texts and translations, a learner's progress over months (ratings,
// places, due dates), the score history and the word statistics.
//
//   BigDbInfo info;
//   if (!makeBigDb("/tmp/big.db", BigDbShape{}, &info)) puts(info.error.c_str());
//
// The file is made afresh (an existing one is replaced) in one transaction.
// The same shape and seed always give the same rows; the dates hang on
// shape.now, so the database looks freshly used at that moment.
#include <ctime>
#include <string>

struct BigDbShape {
    int modules = 200;              // rows in sounds
    int sentencesPerModule = 500;   // rows in items2 per module
    int historyRows = 40000;        // rows in answcn, spread over historyDays
    int historyDays = 200;
    int words = 20000;              // rows in wrdstt, the vocabulary of the texts
    int workedModules = 24;         // the oldest modules, answered and rated
    int switchedOffModules = 10;    // modules with isigns 0 (among the untouched ones)
    unsigned seed = 1;
    time_t now = 0;                 // 0 = the current time
};

struct BigDbInfo {
    int modules = 0;
    int sentences = 0;
    int historyRows = 0;
    int words = 0;
    double seconds = 0;             // time taken to make the file
    std::string error;              // why makeBigDb failed
};

// Writes the database to path. False (and info->error) when the file cannot be
// made or a statement fails.
bool makeBigDb(const std::string& path, const BigDbShape& shape = {}, BigDbInfo* info = nullptr);
