#pragma once
// The word statistics (table wrdstt): how often each word occurs in all
// sentences, counted again on the learner's request. A word keeps its tick
// (istate) and its count of right typings (ianswr) while it still occurs;
// words that no longer occur go.
#include <string>
#include <vector>

class DbDeals;

// The words of a sentence (UTF-8, apostrophes as apostrophes) that count, in
// the order of its tiles (the last word first), lower-cased: each tile's
// word trimmed of digits and punctuation around it, and left out when it has
// at most one character, holds ".", an apostrophe or "-", or is too simple
// ("a", "the", ...). Appended to words.
void statisticWords(const std::string& sentence, std::vector<std::string>& words);

// Counts the words of every sentence into wrdstt, with the progress window,
// all in one transaction (a kill leaves the statistics as they were), and
// returns the number of words in the table afterwards; -1 when the database
// refused (the error box was shown, nothing changed).
int rebuildWordStatistics(DbDeals& db);
