// The stored date-time text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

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
