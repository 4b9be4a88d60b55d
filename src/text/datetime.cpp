#include "text/datetime.h"

#include <cstdio>

#include <wx/string.h>

namespace {

// The local standard time (no summer time) of a civil date and clock time.
time_t standardTime(int y, int mo, int d, int h, int mi, int sec) {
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

}  // namespace

time_t GetTimeFromChar(const char* text) {
    if (!text) return 0;
    wxString s = wxString::FromUTF8(text);
    s.Replace("-", " ");
    s.Replace(":", " ");
    s.Replace(" 0", " ");
    int y = 1970, mo = 1, d = 1, h = 0, mi = 0, sec = 0;
    std::sscanf(s.utf8_str(), "%i %i %i %i %i %i", &y, &mo, &d, &h, &mi, &sec);
    return standardTime(y, mo, d, h, mi, sec);
}

namespace {

// Days from 1970-01-01 to the civil date y-m-d of the proleptic Gregorian
// calendar (m 1..12); linear in d, so a day past the month's end lands where
// mktime puts it.
long long daysFromCivil(long long y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The fields of "YYYY-MM-DD HH:MM:SS" exactly, each in its ordinary range and
// read as GetTimeFromChar reads it; false for any other text (a year with a
// leading zero, which GetTimeFromChar reads as octal, included).
bool storedFields(const char* t, int f[6]) {
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    for (int i = 0; i < 19; ++i) {
        const bool digit = t[i] >= '0' && t[i] <= '9';
        if (shape[i] == 'd' ? !digit : t[i] != shape[i]) return false;
    }
    if (t[19] != '\0' || t[0] == '0') return false;
    auto two = [t](int at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
    f[0] = two(0) * 100 + two(2);
    f[1] = two(5);
    f[2] = two(8);
    f[3] = two(11);
    f[4] = two(14);
    f[5] = two(17);
    return f[1] >= 1 && f[1] <= 12 && f[2] >= 1 && f[2] <= 31 && f[3] <= 23 && f[4] <= 59 && f[5] <= 59;
}

}  // namespace

long long StoredTimeReader::offsetOf(long long day, int y, int mo, int d) {
    if (day == m_lastDay) return m_lastOffset;
    auto it = m_offsets.find(day);
    if (it == m_offsets.end()) {
        // The offset at both ends of the day: where they differ (the zone's
        // standard offset changed that day, or mktime failed) every text of
        // the day is read on its own.
        const long long start = day * 86400;
        const long long atStart = start - standardTime(y, mo, d, 0, 0, 0);
        const long long atEnd = start + 86399 - standardTime(y, mo, d, 23, 59, 59);
        it = m_offsets.emplace(day, atStart == atEnd ? atStart : kIrregular).first;
    }
    m_lastDay = day;
    m_lastOffset = it->second;
    return it->second;
}

time_t StoredTimeReader::read(const char* text) {
    int f[6];
    if (!text || !storedFields(text, f)) return GetTimeFromChar(text);
    const long long day = daysFromCivil(f[0], f[1], f[2]);
    const long long offset = offsetOf(day, f[0], f[1], f[2]);
    if (offset == kIrregular) return GetTimeFromChar(text);
    return static_cast<time_t>(day * 86400 + f[3] * 3600 + f[4] * 60 + f[5] - offset);
}

std::string dateTimeText(time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string nowDateTimeText() { return dateTimeText(std::time(nullptr)); }
