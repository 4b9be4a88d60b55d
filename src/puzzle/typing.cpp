// The sentence's link to the word statistics and the typing answer.
#include <algorithm>
#include <cstdlib>

#include "db/dbdeals.h"
#include "puzzle/ELSentence.h"
#include "text/efunctions.h"

bool FindWordInStat(DbDeals& db, wxString word, int& istate, int& icount, bool& suffixCut) {
    suffixCut = false;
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
            if (istate != 0 && !suffixCut) {
                t.bTypeSign = true;
                if (keys) {
                    products[i] = icount * t.iTypeCount;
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
