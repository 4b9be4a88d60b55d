#pragma once
// One row of items2, typed: the one place where a sentence's columns are
// read from the database's texts. Integers that are NULL or not numbers read
// as 0, reals as 0.0, texts that are NULL as "null" (as generic rows have
// always shown them); the four stored texts come back in UTF-8 with their
// apostrophes.
#include <optional>
#include <string>

struct SentenceRow {
    long long ididnt = 0;
    std::optional<long long> isound;  // the module; none when NULL
    int isndbg = 0, isndfn = 0;       // the span in the module's recording, 1/11025 s
    int isigns = 0;                   // 0: a sentence without typing candidates
    int irange = 0;
    int irng_2 = 0;                   // typing rating; 8 = nothing to type
    int iaansw = 0;                   // answers of any kind
    int igansw = 0;                   // good puzzle answers
    std::string dtansw, dtansn;       // answered, due (date-time texts)
    long long iplace = 0;             // place in the queue
    int isntbf = 0, isntaf = 0;
    std::string strbef, stract, straft, strtrn;  // context before, sentence, context after, translation
    std::string strind;               // typing record
    int ipicnm = 0, ipic_1 = 0, ipic_2 = 0, ipic_3 = 0, ipic_4 = 0, ipic_5 = 0;
    double rgansw = 0.0;              // puzzle rating, percent
    int iv_ord = 0;                   // lowest word rating
    double rv_rtn = 0.0;              // recording rating, percent
    int igrcrd = 0;                   // good recordings
    std::string dtedit;

    // Fills the columns named in a result row (texts, nullptr for NULL).
    void setColumns(int n, const char* const* names, const char* const* values);
};
