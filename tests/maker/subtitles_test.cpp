// Subtitles: the parser takes whatever a file holds, and cues become
// sentences with times and translations.
#include <gtest/gtest.h>

#include <random>

#include "maker/subtitles.h"

using namespace makemodule;

namespace {

// Each case pairs a text with the expected milliseconds, or -1 where parsing must fail. Worked:
// "01:02:03,456" is 1 × 3600000 + 2 × 60000 + 3 × 1000 + 456 = 3723456, and a dot works as well as
// a comma. "02:03.5" has no hours field, and its single fraction digit counts as tenths: 120000 +
// 3000 + 500 = 123500. Surrounding spaces are trimmed. Minutes or seconds above 59 are refused.
// Trailing text or a bare trailing comma fails the whole time.
TEST(CueTime, ReadsTheUsualFormsAndRefusesTheRest) {
    const std::pair<const char*, int64_t> cases[] = {
        {"00:00:01,000", 1000}, {"01:02:03,456", 3723456}, {"01:02:03.456", 3723456}, {"02:03.5", 123500},
        {" 0:00:02,5 ", 2500},  {"00:00:01", 1000},        {"99:59:59,999", 359999999},
        {"00:00:xx,000", -1},   {"00:61:00,000", -1},      {"00:00:60,000", -1},  {"-00:00:01,000", -1},
        {"", -1},               {"1", -1},                 {"1:2:3:4", -1},       {"00:00:01,", -1},
        {"00:00:01,000 x", -1}, {"1234567:00", -1},        {"100:00:00,001", -1},
    };
    // The input text is streamed into each failure message, so a mismatch names the case that
    // caused it.
    for (auto [text, ms] : cases) EXPECT_EQ(parseCueTime(text), ms) << text;
}

// Six SRT cues arrive with CRLF line ends and a byte-order mark before the first index. Only cues
// 1 to 3 may survive.
TEST(Subtitles, SrtWithBomCrlfTagsAndAMissingBlankLine) {
    const Subtitles s = parseSubtitles(
        "\xEF\xBB\xBF"
        "1\r\n00:00:01,000 --> 00:00:02,500\r\n<i>Hello</i> <b>there</b>, {\\an8}friend &amp; co.\r\n\r\n"
        "2\r\n00:00:03,000 --> 00:00:04,000\r\nSecond line\r\nof two\r\n"
        "3\r\n00:00:05,000 --> 00:00:06,000 X1:10 X2:20 Y1:1 Y2:2\r\n[door slams]\r\n- Who is it?\r\n- Me.\r\n\r\n"
        "4\r\n00:00:07,000 --> 00:00:06,000\r\nends before it starts\r\n\r\n"
        "5\r\n00:00:ab,000 --> 00:00:09,000\r\nunreadable\r\n\r\n"
        "6\r\n00:00:10,000 --> 00:00:11,000\r\n\xE2\x99\xAA la la \xE2\x99\xAA\r\n\r\n");
    EXPECT_FALSE(s.vtt);
    // None of cues 4, 5 and 6 is kept, yet dropped is 2, so one of those three is left out without
    // being counted as dropped.
    EXPECT_EQ(s.dropped, 2u);
    // ASSERT stops the test on a wrong count, so the indexed reads below stay in range.
    ASSERT_EQ(s.cues.size(), 3u);
    // Angle-bracket tags, the brace override and the entity are removed or decoded, leaving plain
    // text with single spaces.
    EXPECT_EQ(s.cues[0].text, "Hello there, friend & co.");
    EXPECT_EQ(s.cues[0].startMs, 1000);
    EXPECT_EQ(s.cues[0].endMs, 2500);
    EXPECT_EQ(s.cues[1].text, "Second line\nof two");  // the "3" of the next cue is not text
    // The X1/Y1 values after cue 3's times are ignored. The bracketed sound line goes, and each
    // speaker's dash is removed. The two speakers' lines are parted by an empty line, and the dash
    // also sets turn.
    EXPECT_EQ(s.cues[2].text, "Who is it?\n\nMe.");
    EXPECT_TRUE(s.cues[2].turn);
}

// The header line with its title, the Kind line, the STYLE block, the NOTE block and the
// identifier "intro" all yield no cues; only the two timed blocks do.
TEST(Subtitles, WebVttWithHeaderNotesIdentifiersAndSettings) {
    const Subtitles s = parseSubtitles(
        "WEBVTT - a film\nKind: captions\n\nSTYLE\n::cue { color: yellow }\n\nNOTE a comment\nover two lines\n\n"
        "intro\n00:01.000 --> 00:02.000 align:start position:10%\n<v Bob>Hi <c.loud>you</c>.</v>\n\n"
        "00:00:03.000 --> 00:00:04.000\n<00:00:03.500>Timed &lt;words&gt;\n");
    EXPECT_TRUE(s.vtt);
    ASSERT_EQ(s.cues.size(), 2u);
    // Voice and class tags are removed along with their closing tags, and the align and position
    // settings after the times are ignored.
    EXPECT_EQ(s.cues[0].text, "Hi you.");
    // "00:01.000" has no hours field and reads as 1000 ms.
    EXPECT_EQ(s.cues[0].startMs, 1000);
    // The inline timestamp is removed as a tag, while the escaped brackets are decoded afterwards
    // and stay as text.
    EXPECT_EQ(s.cues[1].text, "Timed <words>");
}

TEST(Subtitles, OverlappingRepeatedAndRollingCues) {
    const Subtitles s = parseSubtitles(
        "3\n00:00:05,000 --> 00:00:07,000\nlater cue first in the file\n\n"
        "1\n00:00:01,000 --> 00:00:03,000\nfirst line\n\n"
        "2\n00:00:02,000 --> 00:00:04,000\nfirst line\nsecond line\n\n"
        "4\n00:00:05,000 --> 00:00:07,500\nlater cue first in the file\n");
    // Cues come out sorted by start time, whatever their order in the file.
    ASSERT_EQ(s.cues.size(), 3u);
    EXPECT_EQ(s.cues[0].text, "first line");
    // Cue 2 repeats the line shown by cue 1 above a new line, and only the new line is kept.
    EXPECT_EQ(s.cues[1].text, "second line");  // the rolled-up line is not repeated
    EXPECT_EQ(s.cues[2].text, "later cue first in the file");
    // Cues 3 and 4 have the same start and text; they are merged, and the merged cue ends at the
    // later end, 7500.
    EXPECT_EQ(s.cues[2].endMs, 7500);  // a cue given twice is kept once, as long as both
}

// Fuzzes the parser with a fixed seed, so any failing input repeats from run to run.
TEST(Subtitles, AnyBytesGiveWellFormedCues) {
    std::mt19937 rng(7);
    const std::string pieces[] = {"-->", "\n", "\r\n", "00:00:01,000", "00:01.5", " ", "<i>", "</i>", "{\\", "[", "&amp",
                                  "WEBVTT", "1", "\xEF\xBB\xBF", "\xFF", "\xD0", "text", "-", "\xE2\x99\xAA"};
    for (int round = 0; round < 2000; ++round) {
        std::string in;
        const int n = static_cast<int>(rng() % 40);
        // Three times in four a listed piece is appended, otherwise one random byte, giving 0 to
        // 39 pieces per input.
        for (int k = 0; k < n; ++k) in += rng() % 4 ? pieces[rng() % std::size(pieces)] : std::string(1, static_cast<char>(rng()));
        const Subtitles s = parseSubtitles(in);
        for (const Cue& c : s.cues) {
            // Every kept cue must have a positive length, a non-negative start, and non-empty text
            // no longer than kMaxCueTextBytes, whatever the input.
            ASSERT_LT(c.startMs, c.endMs) << in;
            ASSERT_GE(c.startMs, 0);
            ASSERT_FALSE(c.text.empty());
            ASSERT_LE(c.text.size(), kMaxCueTextBytes);
        }
        // Sentences built from those cues must also keep start before end.
        for (const TimedSentence& t : cueSentences(s.cues)) ASSERT_LT(t.startMs, t.endMs) << in;
    }
    EXPECT_TRUE(parseSubtitles("").cues.empty());
}

// Builds cues from (start, end, text) triples with turn false, so only timing and text decide
// sentence breaks.
std::vector<Cue> cues(std::initializer_list<std::tuple<int64_t, int64_t, const char*>> list) {
    std::vector<Cue> v;
    for (auto [a, b, t] : list) v.push_back(Cue{a, b, t, false});
    return v;
}

TEST(CueSentences, CuesAreJoinedAndSplitAtSentenceEnds) {
    const auto s = cueSentences(cues({
        {1000, 3000, "I think that"},
        {3200, 5000, "we should go. Now"},  // joined with the cue before, split here
        {5100, 6000, "or never."},
        {9000, 10000, "A long pause"},  // a gap of 3 s ends the sentence without a mark
        {13000, 14000, "ends this one"},
    }));
    // Five cues become four sentences: stops end sentences inside cues, and the 3000 ms gaps (6000
    // to 9000, 10000 to 13000) end them between cues.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].text, "I think that we should go.");
    // A sentence that starts at a cue's start takes that cue's start time.
    EXPECT_EQ(s[0].startMs, 1000);
    // "we should go." is 13 of the cue's 17 bytes.
    EXPECT_NEAR(static_cast<double>(s[0].endMs), 3200 + 1800 * 13.0 / 17, 1);
    EXPECT_EQ(s[1].text, "Now or never.");
    // A sentence ending at a cue's end takes that cue's end time.
    EXPECT_EQ(s[1].endMs, 6000);
    EXPECT_EQ(s[2].text, "A long pause");
    EXPECT_EQ(s[3].text, "ends this one");
}

TEST(CueSentences, ASpeakersDashStartsASentence) {
    std::vector<Cue> c = cues({{0, 1000, "You said"}, {1000, 2000, "it rains"}});
    c[1].turn = true;
    // Without turn, these two cues would join, since neither has a stop and there is no gap
    // between them.
    ASSERT_EQ(cueSentences(c).size(), 2u);
}

TEST(Translations, MatchedByTimeOverlap) {
    // Splitting at the stop inside the first cue gives three English sentences.
    const auto english = cueSentences(cues({{1000, 4000, "Hello. How are you?"}, {5000, 7000, "Fine, thanks."}}));
    ASSERT_EQ(english.size(), 3u);
    const auto t = matchTranslations(english, cues({
                                                  {1100, 4100, "Привет. Как дела?"},
                                                  {5000, 6000, "Хорошо,"},
                                                  {6000, 7100, "спасибо."},
                                                  {20000, 21000, "Ни с чем не совпадает."},
                                              }));
    ASSERT_EQ(t.size(), 3u);
    // The first translation cue holds two sentences and is split at its stop, so each English
    // sentence gets one piece.
    EXPECT_EQ(t[0], "Привет.");
    EXPECT_EQ(t[1], "Как дела?");
    // Two cues that together cover the third sentence are joined with a space. The cue at 20 s
    // overlaps nothing and is dropped.
    EXPECT_EQ(t[2], "Хорошо, спасибо.");
}

// Real tracks: a translation track whose cues end without stops, a little
// early or late as a whole, and cues that reach a moment into the next
// sentence. Each sentence gets its own translation.
TEST(Translations, CueByCueWithoutStopsAndShiftedInTime) {
    // Six sentences with short pauses; two of them under a second.
    const auto english = cueSentences(cues({{1000, 3000, "Where are you going?"},
                                            {3300, 4000, "Home."},
                                            {4300, 7000, "I will call you when I get there."},
                                            {7200, 7900, "Good."},
                                            {8200, 10000, "Take the umbrella, it is raining."},
                                            {10300, 12500, "Thank you, see you tomorrow."}}));
    ASSERT_EQ(english.size(), 6u);
    const std::vector<std::string> want = {"куда ты идёшь", "домой", "я позвоню тебе когда доберусь",
                                           "хорошо", "возьми зонт идёт дождь", "спасибо до завтра"};
    // The translation's own cue times, before the track's shift.
    const std::vector<std::tuple<int64_t, int64_t, const char*>> track = {
        {1050, 2950, "куда ты идёшь"}, {3350, 3950, "домой"},         {4350, 5600, "я позвоню тебе"},
        {5600, 7100, "когда доберусь"}, {7250, 7950, "хорошо"},       {8100, 10000, "возьми зонт идёт дождь"},
        {10300, 12600, "спасибо до завтра"},
    };
    // The same sentence-to-translation mapping must hold with the whole track moved by 0, 300,
    // -300 or 450 ms.
    for (const int64_t shift : {0, 300, -300, 450}) {
        SCOPED_TRACE(shift);
        std::vector<Cue> other;
        for (auto [a, b, t] : track) other.push_back(Cue{a + shift, b + shift, t, false});
        // The third sentence (4300 to 7000) is covered by two stopless translation cues, which
        // must come back joined into one.
        EXPECT_EQ(matchTranslations(english, other), want);
    }
}

// An English track without final stops: a pause between two cues ends a
// sentence; cues that follow each other at once go on with it.
TEST(CueSentences, ATrackWithoutStopsEndsSentencesAtPauses) {
    const auto s = cueSentences(cues({{1000, 2000, "where are you"},
                                      {2000, 3000, "going tonight"},
                                      {3300, 4000, "home"},
                                      {4200, 6000, "I will call you, ok"}}));
    std::vector<std::string> texts;
    for (const TimedSentence& t : s) texts.push_back(t.text);
    // The zero gap at 2000 joins the first two cues, while the 300 ms and 200 ms pauses each end a
    // sentence.
    EXPECT_EQ(texts, (std::vector<std::string>{"where are you going tonight", "home", "I will call you, ok"}));
    EXPECT_EQ(s[1].startMs, 3300);
    // A sentence made from a single cue keeps that cue's own times.
    EXPECT_EQ(s[1].endMs, 4000);
}

// Cues of 5 ms or less are left out and counted; the others are kept.
TEST(Subtitles, TinyCuesAreLeftOut) {
    const Subtitles s = parseSubtitles(
        "1\n00:00:01,000 --> 00:00:03,000\nFirst line.\n\n"
        "2\n00:00:03,000 --> 00:00:03,005\nFirst line.\n\n"
        "3\n00:00:03,005 --> 00:00:03,006\nSecond line.\n\n"
        "4\n00:00:03,006 --> 00:00:05,000\nSecond line.\n\n"
        "5\n00:00:06,000 --> 00:00:06,006\nSix milliseconds are kept.\n");
    // The 5 ms cue (3000 to 3005) and the 1 ms cue (3005 to 3006) are counted in tiny rather than
    // kept. The 6 ms cue at the end is kept.
    EXPECT_EQ(s.tiny, 2u);
    ASSERT_EQ(s.cues.size(), 3u);
    EXPECT_EQ(s.cues[0].text, "First line.");
    // The second kept cue is the 3006 to 5000 one, not the 1 ms cue before it.
    EXPECT_EQ(s.cues[1].startMs, 3006);
    EXPECT_EQ(s.cues[2].text, "Six milliseconds are kept.");
}

}  // namespace
