// Telling UTF-8 from Windows-1251 and converting between them.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "text/codepage.h"

namespace {
// One byte through the C library's own Windows-1251 converter (what
// `iconv -f CP1251 -t UTF-8` prints); empty when it has no character.
std::string iconvByte(iconv_t cd, unsigned char b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* pin = in;
    char* pout = out;
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1)) return {};
    return std::string(out, sizeof out - outLeft);
}
}  // namespace

TEST(Cp2Utf, EveryByteAsTheCLibraryConvertsIt) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "no CP1251 converter in the C library";
    std::string all;
    std::string expected;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        std::string want = iconvByte(cd, static_cast<unsigned char>(b));
        if (b == 0x98) {
            // The one unassigned byte of the code page.
            EXPECT_TRUE(want.empty());
            want = "\xE2\x80\xBA";  // U+203A
        }
        EXPECT_EQ(cp2utf(one), want) << "byte " << b;
        all += one;
        expected += want;
    }
    iconv_close(cd);
    EXPECT_EQ(cp2utf(all), expected);
    EXPECT_EQ(cp2utf(""), "");
}

TEST(IsStringUtf8OrCp1251, Guess) {
    const std::pair<std::string, int> cases[] = {
        {"", 1},
        {"hello, world", 1},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 1},  // Привет in UTF-8
        {"\xCF\xF0\xE8\xE2\xE5\xF2", 2},                          // Привет in Windows-1251
        {"\xD0\x81", 1},                                          // Ё alone
        {"\xD1\x91", 1},                                          // ё alone
        {"\xD0", 2},                                              // lead byte at the end
        {"\xD1\x90", 1},                                          // ѐ: no Russian letter, but UTF-8
        {"\xD1\x90\xFF", 2},                                      // ... and with a stray byte, not
        {"caf\xC3\xA9 \xD0\xBC\xD0\xB8\xD1\x80", 1},              // one Cyrillic letter decides
        {"\xC0\xD0\x90", 1},                                      // А in 1251 then А in UTF-8
        // Well-formed UTF-8 with a multi-byte character is UTF-8, Cyrillic or
        // not (these read as Windows-1251 before, and were stored as "CafГ©").
        {"Caf\xC3\xA9", 1},                                       // Café
        {"isn\xE2\x80\x99t", 1},                                  // isn’t
        {"\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x94 na\xC3\xAFve", 1},
        {"\xF0\x9F\x98\x80", 1},                                   // a four-byte character
        // Not well-formed: the byte rules decide.
        {"isn\x92t", 2},                                          // isn’t in Windows-1251
        {"\xC2\xB8", 1},                                          // happens to be UTF-8 (¸): read as such
        {"Caf\xC3\xA9 \x92", 2},                                   // one stray byte: no UTF-8
        {"\xC0\x80", 2},                                          // an overlong form is not UTF-8
        {"\xED\xA0\x80", 2},                                      // nor a surrogate
        {"\xD0\xAF\xFF\xFE", 1},                                  // Я beside stray bytes
    };
    for (const auto& [s, r] : cases) EXPECT_EQ(isStringUTF8orCP1251(s), r) << s;
}

TEST(Cp1251ToUtf8, ConvertsAndRestoresApostrophes) {
    struct Case {
        std::string in;
        bool keep;
        std::string out;
    } cases[] = {
        {"\xCF\xF0\xE8\xE2\xE5\xF2", false, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"\xD0\x9F\xD1\x80\xD0\xB8", false, "\xD0\x9F\xD1\x80\xD0\xB8"},
        {"plain ascii", false, "plain ascii"},
        {"it#*#s", false, "it's"},
        {"it#*#s", true, "it#*#s"},
        {"\xE4#*#\xE0", false, "\xD0\xB4'\xD0\xB0"},
        {"\xE4#*#\xE0", true, "\xD0\xB4#*#\xD0\xB0"},
        {"#*##*#x#*#", false, "''x'"},
        {"#*#*#", false, "'*#"},
        {"", false, ""},
        {"Caf\xC3\xA9 isn#*#t", false, "Caf\xC3\xA9 isn't"},
        {"isn\xE2\x80\x99t", true, "isn\xE2\x80\x99t"},
        {"isn\x92t", false, "isn\xE2\x80\x99t"},          // Windows-1251 still converts
        {"Caf\xE9", false, "Caf\xD0\xB9"},                 // é is no Windows-1251 letter: й
        // Read as UTF-8 for its Cyrillic letter; the bytes that start no
        // character are replaced, so nothing malformed goes on.
        {"\xD0\xAF\xFF\xFE!", false, "\xD0\xAF\xEF\xBF\xBD\xEF\xBF\xBD!"},
        {"\xD0\xAF \xE2\x82", false, "\xD0\xAF \xEF\xBF\xBD\xEF\xBF\xBD"},   // a cut-off character
        {"\xD1\x91\xC0\x80", false, "\xD1\x91\xEF\xBF\xBD\xEF\xBF\xBD"},      // an overlong form
    };
    for (const auto& c : cases) {
        const std::string out = cp1251toUtf8(c.in, c.keep);
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_TRUE(isWellFormedUtf8(out)) << c.in;
    }
}

TEST(Cp1251ToUtf8, WhatComesOutIsAlwaysWellFormed) {
    // Random bytes with and without a Cyrillic letter in them.
    unsigned seed = 12345;
    for (int n = 0; n < 2000; ++n) {
        std::string s;
        const int len = n % 40;
        for (int i = 0; i < len; ++i) {
            seed = seed * 1103515245u + 12345u;
            s += static_cast<char>((seed >> 16) & 0xFF);
        }
        if (n % 2) s.insert(s.size() / 2, "\xD0\x96");  // Ж
        EXPECT_TRUE(isWellFormedUtf8(cp1251toUtf8(s, false))) << n;
    }
}

TEST(Utf8CharLength, OnlyWellFormedCharactersHoldTogether) {
    const std::pair<std::string, size_t> cases[] = {
        {"a", 1},           {"\xC3\xA9", 2},         {"\xE2\x80\x99", 3},     {"\xF0\x9F\x98\x80", 4},
        {"\xC1\xBF", 1},    {"\xE0\x9F\xBF", 1},     {"\xE0\xA0\x80", 3},     {"\xED\x9F\xBF", 3},
        {"\xED\xA0\x80", 1}, {"\xF0\x8F\xBF\xBF", 1}, {"\xF4\x8F\xBF\xBF", 4}, {"\xF4\x90\x80\x80", 1},
        {"\xF5\x80\x80\x80", 1}, {"\xC3", 1},       {"\xE2\x80", 1},         {"\x80", 1},
    };
    for (const auto& [s, len] : cases) EXPECT_EQ(utf8CharLength(s, 0), len) << testing::PrintToString(s);
}

TEST(CutUtf8, NeverSplitsACharacter) {
    struct Case {
        std::string in;
        size_t max;
        std::string out;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"\xD0\x9F\xD1\x80\xD0\xB8", 5, "\xD0\x9F\xD1\x80"},
        {"a\xD0\x96", 2, "a"},
        {"\xE2\x82\xAC", 2, ""},
        {"a\xE2\x82\xAC" "b", 4, "a\xE2\x82\xAC"},
        {"a\xF0\x9F\x98\x80", 4, "a"},
    };
    for (auto& c : cases) {
        std::string s = c.in;
        cutUtf8(s, c.max);
        EXPECT_EQ(s, c.out) << c.in << " to " << c.max;
    }
}
