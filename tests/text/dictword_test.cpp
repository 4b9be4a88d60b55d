// Words as the dictionary is asked for them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <wx/string.h>

#include "text/dictword.h"

namespace {
// A non-empty byte string counts as valid only if wxString::FromUTF8 gives back a non-empty
// string, since that conversion returns an empty string for bytes that are not UTF-8; an empty
// input is valid by itself.
bool validUtf8(const std::string& s) { return s.empty() || !wxString::FromUTF8(s.data(), s.size()).empty(); }
}  // namespace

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

// A continuation byte of a multi-byte letter may equal one of the single bytes trimmed above, so
// trimming has to work on whole characters for such letters to survive.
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

// The cap is 99 bytes: 150 'a' keep 99, while 100 two-byte letters (200 bytes) keep 98, since a
// 99th byte would split the 50th letter and leave invalid UTF-8.
TEST(TrimWord, LongInputIsCutBetweenCharacters) {
    EXPECT_EQ(TrimWord(std::string(150, 'a')), std::string(99, 'a'));
    std::string cyr;
    for (int i = 0; i < 100; ++i) cyr += "\xD0\xB6";
    const std::string r = TrimWord(cyr);
    EXPECT_EQ(r.size(), 98u);
    EXPECT_TRUE(validUtf8(r));
}
