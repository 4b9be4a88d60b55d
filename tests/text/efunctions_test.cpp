// The text helpers: storage form, Cyrillic case folding, word trimming, the
// too-simple words and the stored date-time text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "text/efunctions.h"

namespace {
// Returns the UTF-8 bytes, so comparisons and failure messages work on bytes and not on the
// wxString's internal form.
std::string u8(const wxString& s) { return std::string(s.utf8_str()); }
// Builds the wxString from UTF-8, so the Cyrillic literals below do not depend on the current
// locale.
wxString w(const char* utf8) { return wxString::FromUTF8(utf8); }

bool validUtf8(const std::string& s) { return s.empty() || !wxString::FromUTF8(s.data(), s.size()).empty(); }
}  // namespace

struct AdjustCase {
    const char* name;
    std::string in;
    bool convertControls;
    std::string out;
};

// As the cases show, the storage form trims both ends, shrinks each run of spaces to one and turns
// each ASCII apostrophe into the three bytes #*#, while other quote characters pass through.
TEST(AdjustString, StorageForm) {
    const AdjustCase cases[] = {
        {"controls become spaces", "  it's\tfine  ", true, "it#*#s fine"},
        {"tab stays without conversion", "  it's\tfine  ", false, "it#*#s\tfine"},
        {"empty", "", true, ""},
        {"spaces only", "     ", false, ""},
        {"control characters only", "\t\r\n \t", true, ""},
        {"runs of spaces shrink", "a    b  c", false, "a b c"},
        {"mixed run of controls and spaces", "a \t\r\n b", true, "a b"},
        {"line break without conversion", "a\nb", false, "a\nb"},
        {"every apostrophe", "''x'", true, "#*##*#x#*#"},
        {"other quotes stay", "don\xE2\x80\x99t \x92x", true, "don\xE2\x80\x99t \x92x"},
        {"UTF-8 Cyrillic with apostrophe", "\xD0\xB4'\xD0\xB0  \xD0\xB1", true, "\xD0\xB4#*#\xD0\xB0 \xD0\xB1"},
        // Module lines may come in Windows-1251: a Cyrillic byte must not
        // swallow the apostrophe or the spaces that follow it.
        {"Windows-1251 letter before an apostrophe", "\xE4'\xE0", true, "\xE4#*#\xE0"},
        {"Windows-1251 letter before spaces", "\xE6   \xE6", true, "\xE6 \xE6"},
        {"Windows-1251 letter before a tab", "\xE6\t\xE6", true, "\xE6 \xE6"},
        {"truncated UTF-8 at the end", "ab\xE2\x80", false, "ab\xE2\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(AdjustString(c.in, c.convertControls), c.out) << c.name;
}

// The result is capped at 1023 bytes: 400 apostrophes would make 1200, and 341 whole markers fill
// exactly 1023 (341 × 3).
TEST(AdjustString, OverlongResultIsCutBetweenCharacters) {
    // 400 apostrophes would grow to 1200 bytes: only whole markers are kept.
    std::string r = AdjustString(std::string(400, '\''), true);
    EXPECT_EQ(r.size(), 1023u);
    EXPECT_EQ(r.find_first_not_of("#*"), std::string::npos);
    EXPECT_EQ(r.substr(r.size() - 3), "#*#");

    std::string cyr;
    for (int i = 0; i < 600; ++i) cyr += "\xD0\xB6";  // 1200 bytes
    // 600 two-byte letters are 1200 bytes; a 1023rd byte would split the 512th letter, so 511
    // letters (1022 bytes) remain.
    r = AdjustString(cyr, true);
    EXPECT_EQ(r.size(), 1022u);
    EXPECT_TRUE(validUtf8(r));

    // A space at the limit never stays at the end.
    r = AdjustString(std::string(1023, 'a') + " b", true);
    EXPECT_EQ(r, std::string(1023, 'a'));
    // With 1022 letters the space would fit as the 1023rd byte, but 'b' would not, so the space
    // would end the text and is dropped.
    r = AdjustString(std::string(1022, 'a') + " b", true);
    EXPECT_EQ(r, std::string(1022, 'a'));
    // Letters after a marker that just fits stay out; a marker that does not fit ends the text.
    r = AdjustString(std::string(1020, 'a') + "'bbbb", true);
    EXPECT_EQ(r, std::string(1020, 'a') + "#*#");
    r = AdjustString(std::string(1021, 'a') + "'b", true);
    // 1021 + 3 = 1024 exceeds the cap, so the marker is left out and nothing after it is added,
    // even though 'b' alone would fit.
    EXPECT_EQ(r, std::string(1021, 'a'));
    r = AdjustString(std::string(1000, 'a') + "\xD0\xB6" + std::string(100, 'c'), true);
    EXPECT_EQ(r, std::string(1000, 'a') + "\xD0\xB6" + std::string(21, 'c'));
}

// The fold covers the 33 letters of the Russian alphabet, ё and Ё included; Latin letters, digits
// and other Cyrillic letters stay as they are.
TEST(ChangeCaseRussian, FoldsTheRussianAlphabetOnly) {
    const wxString lower = w("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    const wxString upper = w("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
    struct Case {
        wxString in;
        bool toUpper;
        wxString out;
    } cases[] = {
        {w("ёжик"), true, w("ЁЖИК")},
        {w("ЁЖИК"), false, w("ёжик")},
        {lower, true, upper},
        {upper, false, lower},
        {lower, false, lower},
        {upper, true, upper},
        {w("Hello, мир 42!"), true, w("Hello, МИР 42!")},
        {w("abcXYZ 0123"), true, w("abcXYZ 0123")},
        {w("abcXYZ 0123"), false, w("abcXYZ 0123")},
        {w("ї є ў"), true, w("ї є ў")},  // not Russian letters
        {wxString(), true, wxString()},
    };
    for (auto& c : cases) {
        wxString s = c.in;
        changeCaseRussian(s, c.toUpper);
        EXPECT_EQ(u8(s), u8(c.out)) << u8(c.in) << (c.toUpper ? " up" : " down");
    }
}

// Punctuation goes from both ends in place, apostrophes and hyphens inside a word stay, and a word
// of only punctuation and digits can end empty.
TEST(TrimWordX, TrimsPunctuationAtBothEnds) {
    const std::pair<const char*, const char*> cases[] = {
        {"\xC2\xABHello,\xC2\xBB", "Hello"},
        {"it's", "it's"},
        {"(3)", ""},
        {"", ""},
        {"--", ""},
        {"O'Neil.", "O'Neil"},
        {"\xE2\x80\x9Cquoted\xE2\x80\x9D", "quoted"},
        {"\xE2\x80\x93" "dash" "\xE2\x80\x93", "dash"},
        {"'tis", "tis"},
        {"a-b", "a-b"},
        {"+1/2", ""},
        {"[x]:", "x"},
        {"$5&%?!", ""},
        {"\\path/", "path"},
        {"`tick`", "tick"},
        {"( hello )", "hello"},
        {" (hello) ", "(hello)"},  // a space is not trimmed as punctuation
        {"\xD1\x91\xD0\xB6\xD0\xB8\xD0\xBA!", "\xD1\x91\xD0\xB6\xD0\xB8\xD0\xBA"},
        {"\xE2\x80\x94" "em", "\xE2\x80\x94" "em"},  // the em dash is not in the set
    };
    // Each input is converted from UTF-8 and trimmed in a copy, since trimWordX changes the string
    // it is given.
    for (const auto& [in, out] : cases) {
        wxString s = w(in);
        trimWordX(s);
        EXPECT_EQ(u8(s), out) << in;
    }
}

// Single bytes around a word are trimmed, an inner apostrophe or byte 0x92 becomes '*', and bytes
// that are not UTF-8 drop the word.
TEST(TrimWord, CodePageBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x93" "Don't!" "\x94", "Don*t"},
        {"x\x92s", "x*s"},
        {"...well", "well"},
        {"[x]", "x"},
        {"\x96" "dash" "\x97", "dash"},
        {"\xAB" "quote" "\xBB", "quote"},
        {"", ""},
        {"  word  ", "word"},
        {"12345", ""},
        // Windows-1251 Cyrillic is not UTF-8: the word is dropped.
        {"\xEC\xE8\xF0", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TrimWord(in), out) << in;
}

// A multi-byte letter whose last byte equals a trimmed single byte stays whole; UTF-8 quotes and
// dashes are trimmed as whole characters.
TEST(TrimWord, Utf8WordsKeepTheirLetters) {
    const std::pair<std::string, std::string> cases[] = {
        {"Hello\xC2\xBB", "Hello"},                                     // » ends in byte 187
        {"\xD0\xB1\xD1\x8B\xD0\xBB", "\xD0\xB1\xD1\x8B\xD0\xBB"},        // был: л ends in byte 187
        {"\xC2\xAB\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82!\xC2\xBB", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"\xD0\x93\xD0\x94\xD0\x96\xD0\x97", "\xD0\x93\xD0\x94\xD0\x96\xD0\x97"},  // ГДЖЗ: bytes 147, 148, 150, 151
        {"don\xE2\x80\x99t", "don*t"},
        {"\xE2\x80\x9C" "Don't!" "\xE2\x80\x9D", "Don*t"},
        {"\xE2\x80\x93" "caf\xC3\xA9" "\xE2\x80\x94", "caf\xC3\xA9"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TrimWord(in), out) << in;
}

// 99 bytes is the cap: 100 two-byte letters (200 bytes) keep 98, as a 99th byte would split a
// letter.
TEST(TrimWord, LongInputIsCutBetweenCharacters) {
    EXPECT_EQ(TrimWord(std::string(150, 'a')), std::string(99, 'a'));
    std::string cyr;
    for (int i = 0; i < 100; ++i) cyr += "\xD0\xB6";
    const std::string r = TrimWord(cyr);
    EXPECT_EQ(r.size(), 98u);
    EXPECT_TRUE(validUtf8(r));
}

// Membership is exact and case-sensitive: a capitalised form, a trailing space, the empty string
// or a longer word does not match.
TEST(WordIsTooSimple, ExactLowerCaseList) {
    for (const char* s : {"am", "an", "and", "at", "rd", "th", "the", "to"}) EXPECT_TRUE(WordIsTooSimple(s)) << s;
    for (const char* s : {"The", "AND", "a", "then", "too", "", "the "}) EXPECT_FALSE(WordIsTooSimple(s)) << s;
}

// Saves TZ before each test and restores it afterwards, or removes it if it was unset, so a zone
// chosen with use() does not leak into later tests.
class TimeZone : public ::testing::Test {
protected:
    void use(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    void SetUp() override {
        const char* old = std::getenv("TZ");
        // An unset TZ and an empty TZ differ for the C library, so the flag records which of the
        // two to restore.
        m_hadTz = old != nullptr;
        if (old) m_oldTz = old;
    }
    void TearDown() override {
        if (m_hadTz) setenv("TZ", m_oldTz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadTz = false;
    std::string m_oldTz;
};

TEST_F(TimeZone, GetTimeFromCharReadsTheStoredText) {
    use("UTC0");
    // Each expectation is midnight plus the clock time in seconds, e.g. 09:05:08 is 9·3600 + 5·60
    // + 8 = 32708 seconds after it.
    const time_t midnight = 1394150400;  // 2014-03-07 00:00:00 UTC
    const std::pair<const char*, time_t> cases[] = {
        {"2014-03-07 00:00:00", midnight},
        {"2014-03-07 09:05:08", midnight + 9 * 3600 + 5 * 60 + 8},  // 08 and 09 are not octal
        {"2014-03-07 10:10:10", midnight + 10 * 3600 + 10 * 60 + 10},
        {"2014-03-07 23:59:59", midnight + 86399},
        {"2014-12-31 00:00:00", 1419984000},
        {"2014-03-07", midnight},  // a date alone is its midnight
    };
    for (const auto& [text, t] : cases) EXPECT_EQ(GetTimeFromChar(text), t) << text;
    EXPECT_EQ(dateTimeText(midnight + 3661), "2014-03-07 01:01:01");
    EXPECT_EQ(dateTimeText(GetTimeFromChar("2016-02-29 17:45:30")), "2016-02-29 17:45:30");
}

TEST_F(TimeZone, GetTimeFromCharIsLocalStandardTime) {
    use("CET-1CEST,M3.5.0,M10.5.0/3");
    // CET is UTC+1, so local midnight falls 3600 seconds before the UTC midnight above.
    EXPECT_EQ(GetTimeFromChar("2014-03-07 00:00:00"), 1394150400 - 3600);
    // Daylight saving time is off in the conversion: a summer time is read as
    // standard time, an hour later than the wall clock.
    EXPECT_EQ(GetTimeFromChar("2014-07-01 12:00:00"), 1404216000 - 3600);
}

TEST(DateTimeText, NowHasTheStoredShape) {
    const std::string now = nowDateTimeText();
    ASSERT_EQ(now.size(), 19u);
    EXPECT_EQ(now[4], '-');
    EXPECT_EQ(now[10], ' ');
    EXPECT_EQ(now[13], ':');
    // Reading the text back may differ from the clock by the summer hour the conversion ignores,
    // plus two seconds for the clock ticking during the test.
    EXPECT_LE(std::llabs(static_cast<long long>(GetTimeFromChar(now.c_str()) - std::time(nullptr))), 3600 + 2);
}
