// The stored form of a line of text.
#include <gtest/gtest.h>

#include <string>

#include <wx/string.h>

#include "text/storedtext.h"

namespace {
bool validUtf8(const std::string& s) { return s.empty() || !wxString::FromUTF8(s.data(), s.size()).empty(); }
}  // namespace

struct AdjustCase {
    const char* name;
    std::string in;
    bool convertControls;
    std::string out;
};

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

TEST(AdjustString, OverlongResultIsCutBetweenCharacters) {
    // 400 apostrophes would grow to 1200 bytes: only whole markers are kept.
    std::string r = AdjustString(std::string(400, '\''), true);
    EXPECT_EQ(r.size(), 1023u);
    EXPECT_EQ(r.find_first_not_of("#*"), std::string::npos);
    EXPECT_EQ(r.substr(r.size() - 3), "#*#");

    std::string cyr;
    for (int i = 0; i < 600; ++i) cyr += "\xD0\xB6";  // 1200 bytes
    r = AdjustString(cyr, true);
    EXPECT_EQ(r.size(), 1022u);
    EXPECT_TRUE(validUtf8(r));

    // A space at the limit never stays at the end.
    r = AdjustString(std::string(1023, 'a') + " b", true);
    EXPECT_EQ(r, std::string(1023, 'a'));
    r = AdjustString(std::string(1022, 'a') + " b", true);
    EXPECT_EQ(r, std::string(1022, 'a'));
    // Letters after a marker that just fits stay out; a marker that does not fit ends the text.
    r = AdjustString(std::string(1020, 'a') + "'bbbb", true);
    EXPECT_EQ(r, std::string(1020, 'a') + "#*#");
    r = AdjustString(std::string(1021, 'a') + "'b", true);
    EXPECT_EQ(r, std::string(1021, 'a'));
    r = AdjustString(std::string(1000, 'a') + "\xD0\xB6" + std::string(100, 'c'), true);
    EXPECT_EQ(r, std::string(1000, 'a') + "\xD0\xB6" + std::string(21, 'c'));
}
