#pragma once
// The site's JSON as the program reads and writes it (nlohmann-json underneath).
// Replies are outside input: nothing here throws, a reply that is not JSON
// reads as null, and reply values are moved, never copied or printed whole, so
// a deeply nested reply costs no stack.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

using SiteJson = nlohmann::json;

// The value the text holds; null for anything that is not one JSON text
// (including invalid UTF-8 inside strings and trailing garbage).
SiteJson jsonParse(std::string_view text);
// A value as text: a string unchanged, integers in decimal, other numbers as
// "%.10g", true/false, "null"; an array "[n]" and an object "{n}" with n
// their element counts.
std::string jsonText(const SiteJson& value);
// The member's text, "null" when it is missing or the value is not an object.
std::string jsonMemberText(const SiteJson& value, const std::string& name);
// Styled text: one member per line, indentation step 3; UTF-8 kept as it is.
std::string jsonStyled(const SiteJson& value);
// Reads a reply into an object: the reply's members replace the same-named
// ones and add the others; members the reply lacks keep their values. A reply
// that is not a JSON object changes nothing.
void jsonMergeReply(SiteJson& object, std::string_view reply);
