// The sentence's link to the word statistics and the typing answer.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "db/dbdeals.h"
#include "puzzle/ELSentence.h"
#include "text/statsword.h"
#include "text/stopwords.h"

bool FindWordInStat(DbDeals& db, wxString word, int& istate, int& icount, bool& suffixCut) {
    suffixCut = false;
    // Suffixes are cut only from words longer than 4 characters, before apostrophes become "#*#",
    // the form the query looks up.
    if (word.length() > 4) {
        if (word.EndsWith("*s") || word.EndsWith("*d")) {
            word.RemoveLast(2);
            suffixCut = true;
        } else if (word.EndsWith("*ll")) {
            word.RemoveLast(3);
            suffixCut = true;
        }
    }
    word.Replace("'", "#*#");
    DbRows rows;
    // Only the first matching row is read, and atoi turns a non-numeric field into 0.
    db.exec("SELECT ididnt, istate, icount FROM wrdstt WHERE twordd=?;", &rows, {std::string(word.utf8_str())});
    if (rows.empty()) return false;
    istate = std::atoi(rows[0]["istate"].c_str());
    icount = std::atoi(rows[0]["icount"].c_str());
    return true;
}

void ELSentence::fillWordsTypingAndStatInfo(DbDeals& db, int* products, int* indices) {
    const bool keys = products && indices;
    for (int i = iWordsN - 1; i >= 0; --i) {
        ELWord& t = aWords[i];
        wxString word = lowerLine(t.text());
        trimWordX(word);
        int istate = 0, icount = 0;
        bool suffixCut = false;
        const bool found = FindWordInStat(db, word, istate, icount, suffixCut);
        t.bTypeSign = false;
        if (found) {
            t.iStatCount = icount;
            // A tile is a typing candidate only with a non-zero state and no cut suffix. bTypeSign
            // is cleared first, so no tile keeps an older sign. Keys of non-candidates stay as the
            // caller preset them.
            if (istate != 0 && !suffixCut) {
                t.bTypeSign = true;
                if (keys) {
                    // A frequent word typed many times must not wrap round to
                    // a small key: past kNoTypingKey it is simply not chosen.
                    const long long product = static_cast<long long>(icount) * t.iTypeCount;
                    products[i] = static_cast<int>(std::clamp<long long>(product, INT_MIN, kNoTypingKey));
                    indices[i] = i;
                }
            }
        } else if (suffixCut || WordIsTooSimple(word) || word.length() <= 1) {
            t.iStatCount = 9999;
        } else {
            t.iStatCount = 1;
        }
    }
}

std::vector<wxString> ELSentence::applyTypingAnswer(const int* tiles, int n, bool revealed) {
    std::vector<wxString> typedRight;
    for (int k = 0; k < n; ++k) {
        // Indices outside the tiles, such as the -1 fillers from chooseTypingTiles, are skipped.
        if (tiles[k] < 0 || tiles[k] >= iWordsN) continue;
        ELWord& t = aWords[tiles[k]];
        if (revealed) {
            t.iTypeCount = std::max(0, t.iTypeCount - 2);
        } else {
            t.iTypeCount += 1;
            wxString word = lowerLine(t.text());
            trimWordX(word);
            typedRight.push_back(word);
        }
    }
    return typedRight;
}

int ELSentence::chooseTypingTiles(int* products, int* indices, int tiles[kTypingBoxes]) const {
    const int n = std::clamp(iWordsN, 0, kMaxTiles);
    // Bubble sort: equal keys keep their tile order.
    for (int pass = 0; pass + 1 < n; ++pass)
        for (int i = 0; i + 1 < n - pass; ++i)
            if (products[i] > products[i + 1]) {
                std::swap(products[i], products[i + 1]);
                std::swap(indices[i], indices[i + 1]);
            }
    int taken = 0;
    // Only keys below kNoTypingKey are taken from the three smallest. Keys 7, 65535, 3, 3 for
    // tiles 0..3 sort to 3, 3, 7, 65535 with tiles 2, 3, 0, 1, which gives tiles 0, 2, 3.
    for (int i = 0; i < std::min(n, kTypingBoxes); ++i)
        if (products[i] < kNoTypingKey) tiles[taken++] = indices[i];
    std::sort(tiles, tiles + taken);
    for (int k = taken; k < kTypingBoxes; ++k) tiles[k] = -1;
    return taken;
}

void ELSentence::attachTypingBoxes(const int* tiles, int n) {
    for (int k = 0; k < n; ++k) {
        if (tiles[k] < 0 || tiles[k] >= iWordsN) continue;
        ELWord& t = aWords[tiles[k]];
        // The extra 20 px make room for the box; from now on Show measures the tile but draws
        // nothing.
        t.iW += 20;
        t.bTypingBox = true;
        t.sTyped.clear();
    }
}
