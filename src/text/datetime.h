#pragma once
// The stored date-time text: local time as "%Y-%m-%d %H:%M:%S".
#include <ctime>
#include <string>

// The stored text -> seconds since the epoch, read as local standard time
// (daylight saving time off in the conversion). A number missing at the end
// is taken from 1970-01-01 00:00:00: a date alone is its midnight.
time_t GetTimeFromChar(const char* text);
// The current local time as stored.
std::string nowDateTimeText();
std::string dateTimeText(time_t t);
