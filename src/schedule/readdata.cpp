#include "schedule/schedule.h"

void ReadData(DbDeals& db, LearningSession& s) {
    s.iItemN = db.getInt("SELECT count(*) FROM items2;", "count(*)");
    s.fRating = db.getFloat("SELECT glrang FROM answcn ORDER BY dtdate DESC LIMIT 0,1;", "glrang");
}
