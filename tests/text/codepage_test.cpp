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
        {"\xD1\x90", 2},                                          // ѐ is not a Russian letter
        {"caf\xC3\xA9", 2},                                       // non-Cyrillic UTF-8 reads as Windows-1251
        {"caf\xC3\xA9 \xD0\xBC\xD0\xB8\xD1\x80", 1},              // one Cyrillic letter decides
        {"\xC0\xD0\x90", 1},                                      // А in 1251 then А in UTF-8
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
    };
    for (const auto& c : cases) EXPECT_EQ(cp1251toUtf8(c.in, c.keep), c.out) << c.in;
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
