// Choosing the next sentence: a fixed sequence of queries, the first that
// finds a row wins.
#include "schedule/queuecopy.h"
#include "schedule/schedule.h"
#include "text/efunctions.h"
#include "text/numbers.h"
#include "text/settings.h"

int iTopItem = -1;
int iNxtItem = -1;
bool bTopIsTheOld = false;
bool bNxtIsTheOld = false;
int iOverDo = 0;
DbRows vcTopItem;
bool bRecording = false;
bool bDone = false;
bool bHaveBeenAns = false;

namespace {

int firstId(const char* sql, int exclude) { return dbDeals.getInt(cFormat(sql, exclude).c_str(), "ididnt"); }

int firstDueId(const char* sql, int exclude, const std::string& now, const std::string& now15) {
    return dbDeals.getInt(cFormat(sql, exclude, now.c_str(), now15.c_str()).c_str(), "ididnt");
}

}  // namespace

int getTopItem(int exclude, bool& isOld) { return getTopItem(exclude, isOld, std::time(nullptr)); }

int getTopItem(int exclude, bool& isOld, time_t now) {
    const std::string n = dateTimeText(now);
    const std::string n15 = dateTimeText(now - 900);
    ++iOverDo;

    if (iOverDo > 7 && iWorkWOldSntc) {
        iOverDo = 0;
        isOld = true;
        const int id = firstId(
            "SELECT ididnt FROM items2 WHERE ididnt != %i AND isound IN (SELECT ididnt FROM sounds WHERE isigns=1) AND "
            "(irng_2=900 or irng_2=8) AND rgansw >= 100.0          AND rv_rtn >=  95.0          ORDER BY iplace ASC LIMIT 0,1;",
            exclude);
        if (id != -1) return id;
    }
    isOld = false;

    int id = -1;
    if (!bRecording) {
        id = firstDueId(
            "SELECT ididnt FROM items2 WHERE ididnt != %i AND isound IN (SELECT ididnt FROM sounds WHERE isigns=1) AND "
            "dtansn < '%s' AND dtansw < '%s' AND rgansw < 100.0 ORDER BY ididnt ASC LIMIT 0,1;",
            exclude, n, n15);
        if (id != -1) return id;
        id = firstDueId(
            "SELECT ididnt FROM items2 WHERE ididnt != %i AND isound IN (SELECT ididnt FROM sounds WHERE isigns=1) AND "
            "dtansn < '%s' AND dtansw < '%s' AND (rgansw < 100.0   OR (irng_2 >= 10 AND irng_2 < 900)) ORDER BY ididnt "
            "ASC LIMIT 0,1;",
            exclude, n, n15);
        if (id != -1) return id;
    } else if (iRecordingMod == 0) {
        id = firstDueId(
            "SELECT ididnt FROM items2 WHERE ididnt != %i AND isound IN (SELECT ididnt FROM sounds WHERE isigns=1) AND "
            "dtansn < '%s' AND dtansw < '%s' AND (rgansw < 100.0   OR (irng_2 >= 10 AND irng_2 < 900)   OR rv_rtn < "
            "100.0) ORDER BY iplace ASC LIMIT 0,1;",
            exclude, n, n15);
        if (id != -1) return id;
    } else if (iRecordingMod == 1) {
        id = firstDueId(
            "SELECT ididnt FROM items2 WHERE ididnt != %i AND isound IN (SELECT ididnt FROM sounds WHERE isigns=1) AND "
            "dtansn < '%s' AND dtansw < '%s' AND ((rgansw < 100.0 OR (irng_2 >= 10 AND irng_2 < 900))   OR (rgansw >= "
            "100.0 AND (irng_2 < 10 OR irng_2 >= 900) AND rv_rtn < 100.0)) ORDER BY iplace ASC LIMIT 0,1;",
            exclude, n, n15);
        if (id != -1) return id;
    } else if (iRecordingMod == 2) {
        id = firstDueId(
            "SELECT ididnt FROM items2 WHERE ididnt != %i AND isound IN (SELECT ididnt FROM sounds WHERE isigns=1) AND "
            "dtansn < '%s' AND dtansw < '%s' AND (rgansw >= 100.0 AND (irng_2 < 10 OR irng_2 >= 900) AND rv_rtn < "
            "100.0) ORDER BY ididnt ASC LIMIT 0,1;",
            exclude, n, n15);
        if (id != -1) return id;
        id = firstDueId(
            "SELECT ididnt FROM items2 WHERE ididnt != %i AND isound IN (SELECT ididnt FROM sounds WHERE isigns=1) AND "
            "dtansn < '%s' AND dtansw < '%s' AND (rgansw >= 100.0 AND rv_rtn < 100.0) ORDER BY iv_ord*100000-ididnt "
            "DESC LIMIT 0,1;",
            exclude, n, n15);
        if (id != -1) return id;
    }

    return firstId(
        "SELECT ididnt FROM items2 WHERE ididnt != %i AND isound IN (SELECT ididnt FROM sounds WHERE isigns=1) ORDER BY "
        "iplace ASC LIMIT 0,1;",
        exclude);
}

void preloadQueue() { schedule_detail::QueueCopy::instance().sentences(true); }

bool chooseTopAndNext() {
    iTopItem = getTopItem(-1, bTopIsTheOld);
    iNxtItem = getTopItem(iTopItem, bNxtIsTheOld);
    return iTopItem >= 0;
}

bool loadTopItem() {
    vcTopItem.clear();
    if (iTopItem < 0) return false;
    dbDeals.exec(cFormat("SELECT * FROM items2 WHERE ididnt=%i;", iTopItem), &vcTopItem);
    return !vcTopItem.empty();
}
