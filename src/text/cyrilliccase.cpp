/*
 * Shifts the 32 basic Russian letters by 0x20 between U+0410..U+042F and U+0430..U+044F in place,
 * and swaps Ё and ё (U+0401 and U+0451) on their own.
 */
#include "text/cyrilliccase.h"

void changeCaseRussian(wxString& str, bool toUpper) {
    for (auto it = str.begin(); it != str.end(); ++it) {
        const wxUniChar ch = *it;
        const unsigned v = ch.GetValue();
        if (toUpper) {
            if (v >= 0x0430 && v <= 0x044F) *it = wxUniChar(v - 0x20);
            else if (v == 0x0451) *it = wxUniChar(0x0401);
        } else {
            if (v >= 0x0410 && v <= 0x042F) *it = wxUniChar(v + 0x20);
            else if (v == 0x0401) *it = wxUniChar(0x0451);
        }
    }
}
