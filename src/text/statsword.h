#pragma once
// A word as the word statistics and the typing check count it: the
// punctuation, quotes, digits and signs around it trimmed off, characters
// inside it left alone. (The dictionary trims words with other characters:
// text/dictword.h.)
#include <wx/string.h>

// Trims str in place: from each end the characters
//   0-9 - " “ ” # ( ) [ ] : ; . , ` $ ? ! & % « » – \ ' / +
// are taken off up to the first one outside that set, then the spaces.
// "«Hello,»" becomes "Hello", "it's" stays, "(3)" becomes empty.
void trimWordX(wxString& str);
