// The words typed right: queued with the typing answer, raised in the word
// statistics when the answer is recorded.
#include "schedule/schedule.h"

int IncreaseWordInput(LearningSession& s, const wxString& word) {
    if (s.inWordsForUp < kWordsForUpMax) s.asWordsForUp[s.inWordsForUp++] = word;
    return s.inWordsForUp;
}

bool takeWordForUp(LearningSession& s, wxString& word) {
    if (s.inWordsForUp <= 0) return false;
    word = s.asWordsForUp[--s.inWordsForUp];
    s.asWordsForUp[s.inWordsForUp].clear();
    return true;
}

int raiseTypedWordCounts(DbDeals& db, LearningSession& s) {
    int raised = 0;
    wxString word;
    while (takeWordForUp(s, word)) {
        const std::string text(word.utf8_str());
        DbRows rows;
        db.exec("SELECT * FROM wrdstt WHERE twordd=?;", &rows, {text});
        if (rows.empty()) continue;
        const long long answers = std::atoll(rows.front()["ianswr"].c_str());
        db.exec("UPDATE wrdstt SET ianswr=? WHERE twordd=?;", nullptr, {answers + 1, text});
        ++raised;
    }
    return raised;
}
