#include "text/datetime.h"

#include <cstdio>

#include <wx/string.h>

time_t GetTimeFromChar(const char* text) {
    if (!text) return 0;
    wxString s = wxString::FromUTF8(text);
    s.Replace("-", " ");
    s.Replace(":", " ");
    s.Replace(" 0", " ");
    int y = 1970, mo = 1, d = 1, h = 0, mi = 0, sec = 0;
    std::sscanf(s.utf8_str(), "%i %i %i %i %i %i", &y, &mo, &d, &h, &mi, &sec);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    tm.tm_isdst = 0;
    return std::mktime(&tm);
}

std::string dateTimeText(time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string nowDateTimeText() { return dateTimeText(std::time(nullptr)); }
