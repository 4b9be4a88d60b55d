// Transcripts: code pages, sentence cutting, one-per-line or running text.
#include <gtest/gtest.h>

#include "maker/sentences.h"

using namespace makemodule;

namespace {

// One input for splitSentences and the sentences it must return in order; an empty list means no
// sentence at all, as for the whitespace-only case.
struct SplitCase {
    const char* text;
    std::vector<std::string> sentences;
};

// Value-parameterized fixture: the test below runs once for each SplitCase listed in the
// instantiation.
class Split : public ::testing::TestWithParam<SplitCase> {};

// Comparing whole vectors checks the count, the order and the exact text of each sentence, so
// trimming and joined lines are checked too.
TEST_P(Split, CutsWhereASentenceEnds) { EXPECT_EQ(splitSentences(GetParam().text), GetParam().sentences); }

// Abbreviations, initials, decimals and domains must not cut a sentence, while "No." alone before
// a capital does. A single newline joins lines with a space and a blank line cuts. In the Cyrillic
// case "Она ушла. он спал." stays one sentence because a lowercase word follows the period.
INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    ::testing::Values(
        SplitCase{"It rains. Take an umbrella! Why? Because.", {"It rains.", "Take an umbrella!", "Why?", "Because."}},
        SplitCase{"Mr. Smith met Dr. Brown at St. Paul's.", {"Mr. Smith met Dr. Brown at St. Paul's."}},
        SplitCase{"Bring fruit, e.g. apples or pears, i.e. something sweet. Thanks.",
                  {"Bring fruit, e.g. apples or pears, i.e. something sweet.", "Thanks."}},
        SplitCase{"He moved to the U.S. Army base. It was big.", {"He moved to the U.S. Army base.", "It was big."}},
        SplitCase{"J. K. Rowling wrote it. Read it.", {"J. K. Rowling wrote it.", "Read it."}},
        SplitCase{"See No. 5 on the list. No. You are wrong.", {"See No. 5 on the list.", "No.", "You are wrong."}},
        SplitCase{"Pi is 3.14 here. Visit example.com today.", {"Pi is 3.14 here.", "Visit example.com today."}},
        SplitCase{"Wait... what was that? Nothing\xE2\x80\xA6 Go on.",
                  {"Wait... what was that?", "Nothing\xE2\x80\xA6", "Go on."}},
        SplitCase{"\"Run!\" she said. \"Why?\" he asked. (It was late.) We left.",
                  {"\"Run!\" she said.", "\"Why?\" he asked.", "(It was late.)", "We left."}},
        SplitCase{"Really?! Yes!!", {"Really?!", "Yes!!"}},
        SplitCase{"A line that goes\non the next line. And a new one", {"A line that goes on the next line.", "And a new one"}},
        SplitCase{"Chapter One\n\nIt was dark", {"Chapter One", "It was dark"}},
        SplitCase{"Он пришёл. Она ушла. он спал.", {"Он пришёл.", "Она ушла. он спал."}},
        SplitCase{"   \n\n  ", {}}));

TEST(DecodeText, ReadsEveryEncodingAsUtf8WithPlainLineEnds) {
    // The leading UTF-8 byte order mark is dropped, and both "\r\n" and a lone "\r" become "\n".
    EXPECT_EQ(decodeText("\xEF\xBB\xBFHi\r\nthere\rnow\n"), "Hi\nthere\nnow\n");
    // Windows-1251 "Привет" (not valid UTF-8) becomes UTF-8.
    EXPECT_EQ(decodeText("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
    // UTF-16 with either byte order mark.
    EXPECT_EQ(decodeText(std::string("\xFF\xFEH\0i\0\x1F\x04", 8)), "HiП");
    // A big-endian byte order mark, with the high byte of each character first.
    EXPECT_EQ(decodeText(std::string("\xFE\xFF\0H\0i", 6)), "Hi");
    // The explicit length keeps the embedded NUL, which a plain literal would end at; the expected
    // "ab" shows the NUL is removed.
    EXPECT_EQ(decodeText(std::string("a\0b", 3)), "ab");
}

TEST(Transcript, OneSentencePerLineWithTranslations) {
    TextLayout chosen{};
    // Tab separates text from translation, and a field after a second tab ("extra") is dropped.
    // The blank line gives no entry, so three sentences remain.
    const auto t = readTranscript("It rains.\tИдёт дождь.\n\nTake it\tВозьми\textra\nGo home.\n", TextLayout::Auto, &chosen);
    EXPECT_EQ(chosen, TextLayout::Lines);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "It rains.");
    EXPECT_EQ(t[0].translation, "Идёт дождь.");
    EXPECT_EQ(t[1].text, "Take it");
    EXPECT_EQ(t[1].translation, "Возьми");
    // A line without a tab gets an empty translation.
    EXPECT_EQ(t[2].translation, "");
}

TEST(Transcript, TellsRunningTextFromLines) {
    struct Case {
        const char* text;
        TextLayout layout;
        size_t sentences;
    };
    const Case cases[] = {
        {"One sentence here.\nAnother one here.\nA third?\n", TextLayout::Lines, 3},
        {"Two sentences. On one line.\nAnd one more.\n", TextLayout::Running, 3},
        // Hard-wrapped prose: lines end in the middle of sentences.
        {"It was a bright cold day in April, and the\nclocks were striking thirteen. Winston\nSmith slipped quickly "
         "through the doors.\n",
         TextLayout::Running, 2},
        {"Hello there\nGood morning.\nHow are you?\nFine, thanks.\nSee you.\n", TextLayout::Lines, 5},
    };
    for (const Case& c : cases) {
        // Puts the row's text into any failure message, so a failing case can be told apart.
        SCOPED_TRACE(c.text);
        // Reset on every row, so a value left from the previous case cannot pass the check.
        TextLayout chosen{};
        EXPECT_EQ(readTranscript(c.text, TextLayout::Auto, &chosen).size(), c.sentences);
        EXPECT_EQ(chosen, c.layout);
    }
    // Asked for explicitly, the layout is not guessed.
    EXPECT_EQ(readTranscript("Two sentences. On one line.\n", TextLayout::Lines).size(), 1u);
}

}  // namespace
