/*
 * Reads the sentence count and the latest global score into the session, and reloads the score
 * history only when the number of history rows has changed.
 */
#include "schedule/schedule.h"

void ReadData(DbDeals& db, LearningSession& s) {
    s.iItemN = db.getInt("SELECT count(*) FROM items2;", "count(*)");
    s.fRating = db.getFloat("SELECT glrang FROM answcn ORDER BY dtdate DESC LIMIT 0,1;", "glrang");
}

bool reloadHistoryWhenChanged(DbDeals& db, LearningSession& s) {
    if (db.getInt("SELECT count(*) FROM answcn;", "count(*)") == static_cast<int>(s.vcAnswPn.size())) return false;
    db.getAnswers(&s.vcAnswPn);
    return true;
}
