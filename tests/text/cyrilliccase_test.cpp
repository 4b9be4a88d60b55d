// Case folding of the Russian alphabet.
#include <gtest/gtest.h>

#include <string>

#include "text/cyrilliccase.h"

namespace {
// Turns a wxString into its UTF-8 bytes, so each comparison and failure message below works on
// plain byte strings.
std::string u8(const wxString& s) { return std::string(s.utf8_str()); }
// Decodes the UTF-8 literals in this file into a wxString.
wxString w(const char* utf8) { return wxString::FromUTF8(utf8); }
}  // namespace

// Each case pairs an input with the expected result: ё and Ё must fold along with the other
// letters, while Latin letters, digits and the non-Russian ї, є and ў stay as they are.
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
    // The copy is needed because changeCaseRussian changes its argument in place, and the case's
    // input is still used in the failure message.
    for (auto& c : cases) {
        wxString s = c.in;
        changeCaseRussian(s, c.toUpper);
        EXPECT_EQ(u8(s), u8(c.out)) << u8(c.in) << (c.toUpper ? " up" : " down");
    }
}
