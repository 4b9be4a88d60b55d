#pragma once
// Texts in the study database are UTF-8; older databases and module files may
// hold Windows-1251 (Cyrillic) bytes. These functions tell the two apart and
// convert.
#include <string>
#include <string_view>

// 1 = treat as UTF-8, 2 = treat as Windows-1251. Well-formed UTF-8 holding
// at least one multi-byte character is UTF-8 ("Café", "isn’t"); anything else
// is told by its bytes: a UTF-8 Cyrillic letter or no byte above 0x7F makes it
// UTF-8, other high bytes Windows-1251.
int isStringUTF8orCP1251(std::string_view s);
// Every byte through the Windows-1251 code page to UTF-8.
std::string cp2utf(std::string_view s);
// UTF-8 text unchanged, Windows-1251 converted; then, unless keepMarker, every
// "#*#" (the stored form of an apostrophe) becomes an apostrophe. The result
// is always well-formed UTF-8: where a line read as UTF-8 also holds bytes
// that start no character, each of them becomes U+FFFD.
std::string cp1251toUtf8(std::string_view s, bool keepMarker);
// Bytes of the UTF-8 character at s[i]; a byte that starts no well-formed
// character (a Windows-1251 letter, a stray byte, an overlong form, a
// surrogate) is a piece of its own.
size_t utf8CharLength(std::string_view s, size_t i);
// Every character of s is well-formed UTF-8.
bool isWellFormedUtf8(std::string_view s);
// s with every byte that starts no well-formed character replaced by U+FFFD.
std::string replaceMalformedUtf8(std::string_view s);
// Cuts s to at most maxBytes without splitting a UTF-8 character.
void cutUtf8(std::string& s, size_t maxBytes);
