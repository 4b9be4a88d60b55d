// Words as the word statistics and the typing check count them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "text/statsword.h"

namespace {
std::string u8(const wxString& s) { return std::string(s.utf8_str()); }
wxString w(const char* utf8) { return wxString::FromUTF8(utf8); }
}  // namespace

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
    for (const auto& [in, out] : cases) {
        wxString s = w(in);
        trimWordX(s);
        EXPECT_EQ(u8(s), out) << in;
    }
}
