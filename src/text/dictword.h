#pragma once
// A word as it is handed to the dictionary: the punctuation, quotes, dashes
// and digits around it trimmed off and its apostrophes written as "*". Its
// result never goes into the database. (The word statistics trim words with
// other characters: text/statsword.h.)
#include <string>

// At most the first 99 bytes of word (cut between UTF-8 characters), trimmed
// at both ends of
//   ! " # $ % & ' ( ) , - . 0-9 : ; ? [ \ ] `
// and of the Windows code page's curly double quotes, en and em dashes, « »
// and byte 228 (in a UTF-8 word: of the quotes, dashes and « »), then of
// spaces; every apostrophe left (and the code page's right single quote, or
// U+2019 in UTF-8) becomes "*". "“Don't!”" gives "Don*t". Bytes that are
// not UTF-8 give an empty word.
std::string TrimWord(std::string word);
