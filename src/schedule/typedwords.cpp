// The queue of words typed right: the GUI thread adds a word for every right
// typing, the sound loader raises the words' counts in the word statistics.
#include <mutex>

#include "schedule/schedule.h"

wxString asWordsForUp[kWordsForUpMax];
int inWordsForUp = 0;

namespace {
std::mutex g_wordsMutex;
}

int IncreaseWordInput(const wxString& word) {
    std::lock_guard<std::mutex> lock(g_wordsMutex);
    if (inWordsForUp < kWordsForUpMax) asWordsForUp[inWordsForUp++] = word;
    return inWordsForUp;
}

bool takeWordForUp(wxString& word) {
    std::lock_guard<std::mutex> lock(g_wordsMutex);
    if (inWordsForUp <= 0) return false;
    word = asWordsForUp[--inWordsForUp];
    asWordsForUp[inWordsForUp].clear();
    return true;
}

int raiseTypedWordCounts() {
    int raised = 0;
    wxString word;
    while (takeWordForUp(word)) {
        const std::string text(word.utf8_str());
        DbRows rows;
        dbDeals.exec("SELECT * FROM wrdstt WHERE twordd=?;", &rows, {text});
        if (rows.empty()) continue;
        const long long answers = std::atoll(rows.front()["ianswr"].c_str());
        dbDeals.exec("UPDATE wrdstt SET ianswr=? WHERE twordd=?;", nullptr, {answers + 1, text});
        ++raised;
    }
    return raised;
}
