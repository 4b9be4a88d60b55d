// The stored date-time text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/testutil.h"
#include "text/datetime.h"

TEST(GetTimeFromChar, ReadsTheStoredText) {
    ScopedTimeZone zone("UTC0");
    const time_t midnight = 1394150400;  // 2014-03-07 00:00:00 UTC
    const std::pair<const char*, time_t> cases[] = {
        {"2014-03-07 00:00:00", midnight},
        {"2014-03-07 09:05:08", midnight + 9 * 3600 + 5 * 60 + 8},  // 08 and 09 are not octal
        {"2014-03-07 10:10:10", midnight + 10 * 3600 + 10 * 60 + 10},
        {"2014-03-07 23:59:59", midnight + 86399},
        {"2014-12-31 00:00:00", 1419984000},
        {"2014-03-07", midnight},  // a date alone is its midnight
    };
    for (const auto& [text, t] : cases) EXPECT_EQ(GetTimeFromChar(text), t) << text;
    EXPECT_EQ(dateTimeText(midnight + 3661), "2014-03-07 01:01:01");
    EXPECT_EQ(dateTimeText(GetTimeFromChar("2016-02-29 17:45:30")), "2016-02-29 17:45:30");
}

TEST(GetTimeFromChar, IsLocalStandardTime) {
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(GetTimeFromChar("2014-03-07 00:00:00"), 1394150400 - 3600);
    // Daylight saving time is off in the conversion: a summer time is read as
    // standard time, an hour later than the wall clock.
    EXPECT_EQ(GetTimeFromChar("2014-07-01 12:00:00"), 1404216000 - 3600);
}

TEST(DateTimeText, NowHasTheStoredShape) {
    const std::string now = nowDateTimeText();
    ASSERT_EQ(now.size(), 19u);
    EXPECT_EQ(now[4], '-');
    EXPECT_EQ(now[10], ' ');
    EXPECT_EQ(now[13], ':');
    EXPECT_LE(std::llabs(static_cast<long long>(GetTimeFromChar(now.c_str()) - std::time(nullptr))), 3600 + 2);
}

// The reader keeps each day's offset, so it is compared with GetTimeFromChar
// itself where an offset per day could go wrong: summer time starting and
// ending (at 02:00, at midnight, on the day before), a half-hour shift, a
// standard offset that changed for good, a day a country skipped.
TEST(StoredTimeReader, AgreesWithGetTimeFromCharAcrossTheZonesChanges) {
    struct Span {
        const char* zone;  // a TZ rule, or a name of the time zone database
        int year;
    };
    const Span spans[] = {
        {"UTC0", 2024},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 2024},
        {"EST5EDT,M3.2.0,M11.1.0", 2024},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 2024},  // Lord Howe Island: 30 minutes of summer time
        {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", 2024},      // changes at 22:00 and 23:00 of the day before
        {"Europe/Moscow", 2011},                         // summer time kept for good as the standard
        {"Europe/Moscow", 2014},                         // and standard time moved back an hour
        {"Pacific/Apia", 2011},                          // 2011-12-30 did not happen
        {"America/Sao_Paulo", 2018},                     // summer time began at midnight
    };
    for (const Span& span : spans) {
        const bool named = !std::strpbrk(span.zone, ",0123456789");
        if (named && !std::filesystem::exists(std::string("/usr/share/zoneinfo/") + span.zone)) {
            ADD_FAILURE() << "no time zone data for " << span.zone << " (package tzdata)";
            continue;
        }
        ScopedTimeZone zone(span.zone);
        StoredTimeReader reader;
        int differences = 0;
        const time_t first = 86400LL * ((span.year - 1970) * 365 + (span.year - 1969) / 4 - 2);
        for (time_t day = first; day < first + 86400LL * 370; day += 86400) {
            std::vector<int> seconds{0, 1, 86399};
            for (int s = 1800; s < 86400; s += 1800) seconds.push_back(s);
            for (int s : seconds) {
                char text[32];
                const time_t t = day + s;
                std::tm tm{};
                gmtime_r(&t, &tm);
                std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
                if (reader.read(text) != GetTimeFromChar(text) && ++differences <= 5)
                    ADD_FAILURE() << span.zone << ": " << text << " read as " << reader.read(text) << ", not "
                                  << GetTimeFromChar(text);
            }
        }
        EXPECT_EQ(differences, 0) << span.zone << " " << span.year;
    }
}

// Texts outside the stored shape are read as GetTimeFromChar reads them.
TEST(StoredTimeReader, ReadsOddTextsAsGetTimeFromCharDoes) {
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const char* const texts[] = {
        "2024-03-31 02:30:00",  // in the hour summer time skips
        "2024-10-27 02:30:00",  // in the hour it repeats
        "2024-02-30 10:00:00",  // past the month's end
        "2024-02-29 24:00:00", "2024-03-05 10:60:00", "2024-03-05 10:00:60",
        "2024-13-01 00:00:00", "2024-00-10 00:00:00", "2024-03-00 00:00:00",
        "2024-03-05",           // a date alone
        "2024-3-5 8:07:09",     // numbers without their zeros
        "0999-01-01 00:00:00",  // a leading zero: read as an octal year
        "1970-01-01 00:59:59",  // -1 in this zone, mktime's own failure value
        "2024-03-05 10:00:00.5", "2024-03-05T10:00:00", " 2024-03-05 10:00:00", "", "nonsense",
    };
    StoredTimeReader reader;
    reader.read("2024-03-05 12:00:00");
    for (const char* text : texts) EXPECT_EQ(reader.read(text), GetTimeFromChar(text)) << '"' << text << '"';
    EXPECT_EQ(reader.read(nullptr), GetTimeFromChar(nullptr));
}
