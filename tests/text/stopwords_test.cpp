// The words too simple to count.
#include <gtest/gtest.h>

#include "text/stopwords.h"

// Matching is exact and case-sensitive: capitals, a trailing space, the empty string and longer
// words fail.
TEST(WordIsTooSimple, ExactLowerCaseList) {
    for (const char* s : {"am", "an", "and", "at", "rd", "th", "the", "to"}) EXPECT_TRUE(WordIsTooSimple(s)) << s;
    for (const char* s : {"The", "AND", "a", "then", "too", "", "the "}) EXPECT_FALSE(WordIsTooSimple(s)) << s;
}
