#pragma once
// The stored date-time text: local time as "%Y-%m-%d %H:%M:%S".
#include <climits>
#include <ctime>
#include <string>
#include <unordered_map>

// The stored text -> seconds since the epoch, read as local standard time
// (daylight saving time off in the conversion). A number missing at the end
// is taken from 1970-01-01 00:00:00: a date alone is its midnight.
time_t GetTimeFromChar(const char* text);
// The current local time as stored.
std::string nowDateTimeText();
std::string dateTimeText(time_t t);

// Reads many stored texts as GetTimeFromChar does, with the time zone asked
// once per day instead of once per text: mktime consults the zone on every
// call, and the score history reads 40,000 texts at once. A text not in the
// stored shape, or of a day on which the standard offset changes, goes
// through GetTimeFromChar itself. One reader serves one pass: it keeps what it
// learnt of the zone, so the zone must not change while it is used.
class StoredTimeReader {
public:
    time_t read(const char* text);

private:
    static constexpr long long kIrregular = LLONG_MIN;
    // Day number (days since 1970-01-01) -> the day's offset of local
    // standard time from UTC in seconds, or kIrregular.
    long long offsetOf(long long day, int y, int mo, int d);
    std::unordered_map<long long, long long> m_offsets;
    long long m_lastDay = LLONG_MIN;
    long long m_lastOffset = 0;
};
