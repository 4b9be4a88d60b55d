#include "popuptext.h"

#include <algorithm>
#include <string_view>

namespace zuvire {

namespace {

constexpr const char* kGrey = "#6a6a6a";
constexpr size_t kIndentPx = 4;  // for each space of an article's indentation

std::string dictionaryTitle(const std::string& name) {
    if (name == "mueller7") return "Mueller English\xE2\x80\x93Russian dictionary";
    if (name == "freedict-eng-rus") return "FreeDict English\xE2\x80\x93Russian dictionary";
    return name;
}

std::string grey(const std::string& html) { return std::string("<font color=\"") + kGrey + "\">" + html + "</font>"; }

// One line of an article's body: "_n." style labels in grey italics, the
// transcription in square brackets in grey.
std::string bodyText(std::string_view line, bool mueller) {
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        const bool wordStart = i == 0 || line[i - 1] == ' ' || line[i - 1] == '(';
        if (c == '_' && wordStart && i + 1 < line.size() && line[i + 1] != ' ') {
            size_t end = line.find_first_of(" ,;)", i + 1);
            if (end == std::string_view::npos) end = line.size();
            out += "<i>" + grey(escapeHtml(std::string(line.substr(i + 1, end - i - 1)))) + "</i>";
            i = end;
        } else if (c == '[') {
            const size_t end = line.find(']', i);
            if (end == std::string_view::npos) {
                out += escapeHtml(std::string(line.substr(i)));
                break;
            }
            std::string t(line.substr(i, end - i + 1));
            out += grey(escapeHtml(mueller ? muellerTranscription(t) : t));
            i = end + 1;
        } else {
            const size_t end = line.find_first_of("_[", i + 1);
            const size_t stop = end == std::string_view::npos ? line.size() : end;
            out += escapeHtml(std::string(line.substr(i, stop - i)));
            i = stop;
        }
    }
    return out;
}

// "1)", "2.", "а)", "_n.", "{...}": the start of a new point of an article.
bool startsPoint(std::string_view t) {
    if (t.empty()) return true;
    if (t[0] == '_' || t[0] == '{' || t[0] == '[') return true;
    size_t i = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i > 0) return i < t.size() && (t[i] == ')' || t[i] == '.');
    // One letter, Latin or Cyrillic (two bytes in UTF-8), and ")".
    const size_t letter = (static_cast<unsigned char>(t[0]) & 0xE0) == 0xC0 ? 2 : 1;
    return t.size() > letter && t[letter] == ')';
}

struct Point {
    size_t indent;
    std::string text;
};

// The article's lines after the first. The Mueller dictionary wraps its
// lines at 78 columns, with a wrapped line indented like the one it goes on
// from; those are joined so that the window wraps them at its own width.
std::vector<Point> bodyPoints(std::string_view body, bool joinWrapped) {
    std::vector<Point> points;
    for (size_t pos = 0; pos < body.size();) {
        size_t nl = body.find('\n', pos);
        if (nl == std::string_view::npos) nl = body.size();
        std::string_view line = body.substr(pos, nl - pos);
        pos = nl + 1;
        size_t indent = 0;
        while (indent < line.size() && line[indent] == ' ') ++indent;
        line.remove_prefix(indent);
        if (joinWrapped && !points.empty() && points.back().indent == indent && !points.back().text.empty() &&
            !startsPoint(line)) {
            points.back().text += ' ';
            points.back().text += line;
        } else {
            points.push_back({indent, std::string(line)});
        }
    }
    return points;
}

// The first line names the word; FreeDict adds the transcription ("apple /æpl/").
std::string headLine(std::string_view line) {
    const size_t slash = line.find(" /");
    if (slash == std::string_view::npos) return "<b>" + escapeHtml(std::string(line)) + "</b>";
    return "<b>" + escapeHtml(std::string(line.substr(0, slash))) + "</b> " +
           grey(escapeHtml(std::string(line.substr(slash + 1))));
}

std::string page(const std::string& body) { return "<html><body>" + body + "</body></html>"; }

}  // namespace

std::string escapeHtml(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': break;
        default: out += c;
        }
    }
    return out;
}

std::string muellerTranscription(const std::string& s) {
    static const std::pair<std::string_view, std::string_view> kLetters[] = {
        {"\xE2\x86\x97", "\xCB\x88"},  // ↗ -> ˈ main stress
        {"\xE2\x86\x98", "\xCB\x8C"},  // ↘ -> ˌ secondary stress
        {"\xC9\x9C", "\xC9\x99"},      // ɜ -> ə
        {"\xC9\x98", "\xC9\x94"},      // ɘ -> ɔ
    };
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        for (const auto& [from, to] : kLetters) {
            if (s.compare(i, from.size(), from) == 0) {
                out += to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += s[i++];
    }
    return out;
}

std::string articlesHtml(const std::string& word, const std::vector<Article>& articles, const std::string& dictName) {
    const bool mueller = dictName == "mueller7";
    std::string body;
    if (articles.empty()) {
        body = "<b>" + escapeHtml(word) + "</b><br>" + "This word is not in the dictionary.";
    }
    for (size_t a = 0; a < articles.size(); ++a) {
        std::string_view text = articles[a].text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
        if (a) body += "<hr>";
        const size_t nl = std::min(text.find('\n'), text.size());
        body += headLine(text.substr(0, nl));
        if (nl >= text.size()) continue;
        // A table for each point (a table's columns are as wide in every
        // row), so that a wrapped point keeps its own indentation.
        for (const Point& p : bodyPoints(text.substr(nl + 1), mueller))
            body += "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr><td width=\"" +
                    std::to_string(kIndentPx * p.indent + 1) + "\"></td><td>" + bodyText(p.text, mueller) +
                    "</td></tr></table>";
    }
    body += "<br><br><font size=\"-1\">" + grey(escapeHtml(dictionaryTitle(dictName))) + "</font>";
    return page(body);
}

std::string messageHtml(const std::string& title, const std::string& text) {
    return page("<b>" + escapeHtml(title) + "</b><br>" + escapeHtml(text));
}

}  // namespace zuvire
