#pragma once
// The stored form of a line of text: what sentence, context, translation and
// comment texts look like in the study database.
#include <cstddef>
#include <string>
#include <string_view>

// Longest stored text in bytes (the stored form is cut, never split, to this).
constexpr size_t kStoredTextMax = 1023;

// The stored form: single spaces, no leading or trailing space, every
// apostrophe written as "#*#"; with convertControls tabs and line breaks become
// spaces. The result is cut to kStoredTextMax bytes between characters.
std::string AdjustString(std::string_view s, bool convertControls);
