#include "schedule/schedule.h"

int iItemN = 0;
float fRating = 0.0f;
std::vector<ELAnswPnt> vcAnswPn;

bool ReadData() {
    if (!dbDeals.openDB(sDbFile)) return false;
    iItemN = dbDeals.getInt("SELECT count(*) FROM items2;", "count(*)");
    fRating = dbDeals.getFloat("SELECT glrang FROM answcn ORDER BY dtdate DESC LIMIT 0,1;", "glrang");
    return true;
}
