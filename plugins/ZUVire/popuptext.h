#pragma once
// The text of the plug-in's window, as the HTML its window renders: kept apart
// from the window so that it can be tested without a display.
#include <string>
#include <vector>

#include "dictd.h"

namespace zuvire {

// The articles found for word (or a "not in the dictionary" line), with the
// dictionary's name ("mueller7", "freedict-eng-rus") at the foot. Every text
// from the files is escaped.
std::string articlesHtml(const std::string& word, const std::vector<Article>& articles, const std::string& dictName);
// A heading and a line of explanation.
std::string messageHtml(const std::string& title, const std::string& text);

// "&", "<", ">" and quotes as entities.
std::string escapeHtml(const std::string& s);
// The Mueller dictionary's transcriptions as Debian's conversion left them
// ("[bɜ:d]", "[↗æpl]") in the book's own letters ("[bə:d]", "[ˈæpl]").
std::string muellerTranscription(const std::string& s);

}  // namespace zuvire
