// The sample dictionary plug-in's reader: an index, an articles' file (plain,
// dictzip or gzip) and a word, as three parts of the input. What it finds is
// within the limits and under one of the word's look-up keys, and the window's
// text made of it escapes what the files hold.
#include <algorithm>
#include <string>
#include <vector>

#include "dictd.h"
#include "fuzzsupport.h"
#include "popuptext.h"

using namespace zuvire;

namespace {

// Small, so that the fuzzer reaches them with small inputs.
Limits limits() {
    Limits l;
    l.maxIndexBytes = 256 * 1024;
    l.maxArticleBytes = 16 * 1024;
    l.maxArticles = 4;
    l.maxPlainGzipBytes = 512 * 1024;
    return l;
}

// Every tag of the window's text is one the plug-in writes itself: a word or
// an article that could add its own would be read as markup.
void checkTags(const std::string& html) {
    static const std::vector<std::string> kOwn = {"b", "body", "br", "font", "hr", "html", "i", "table", "td", "tr"};
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        size_t p = at + 1;
        if (p < html.size() && html[p] == '/') ++p;
        const size_t end = html.find_first_of(" />", p);
        const std::string name = html.substr(p, end == std::string::npos ? std::string::npos : end - p);
        LXFUZZ_CHECK(std::find(kOwn.begin(), kOwn.end(), name) != kOwn.end(), html.substr(at, 40));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = lxfuzz::splitParts(lxfuzz::asView(data, size), 3);
    const std::string index(parts[0]), articlesFile(parts.size() > 1 ? parts[1] : "");
    const std::string word(parts.size() > 2 ? parts[2] : "apple");
    const Limits l = limits();
    const std::vector<Article> found = lookUpInBytes(index, articlesFile, word, l);

    LXFUZZ_CHECK(found.size() <= l.maxArticles, std::to_string(found.size()));
    const std::vector<std::string> keys = lookUpKeys(word);
    for (const Article& a : found) {
        LXFUZZ_CHECK(a.text.size() <= l.maxArticleBytes, std::to_string(a.text.size()));
        LXFUZZ_CHECK(std::find(keys.begin(), keys.end(), a.headword) != keys.end(), "headword " + a.headword);
    }
    checkTags(articlesHtml(word, found, "mueller7"));
    checkTags(articlesHtml(word, found, "freedict-eng-rus"));
    return 0;
}
