#pragma once
// The score of each spoken attempt at a sentence (the recording view's
// comparison with the sentence's own sound), kept in a table of its own,
// spchsc, made on the first score: the other tables stay as they are.
#include <string>
#include <vector>

class DbDeals;

struct SpeechScore {
    long long sentenceId = 0;
    std::string when;  // the stored date-time text
    int score = 0;     // 0..100
};

// Adds an attempt's score; false when the statement failed.
bool addSpeechScore(DbDeals& db, long long sentenceId, const std::string& when, int score);
// The scores of a sentence, oldest first (none while the table is not there).
std::vector<SpeechScore> speechScores(DbDeals& db, long long sentenceId);
