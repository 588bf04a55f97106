/*
 * Checks win::DateTime against tables of known answers: OLE day numbers, canonical text, parsing,
 * validity, weekdays and time_t. Expected values are built with dt, and conversions that have a
 * reverse are run in both directions, so an error in one cannot hide behind a matching error in
 * the other. The time_t tests depend on the C library's local zone, which belongs to the whole
 * process. LocalZone changes it for one scope and has to be alive around both a conversion and its
 * reverse.
 */
#include "win/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

using win::DateTime;

// Fields are stored unchecked. Later tests rely on that to build impossible values such as
// millisecond 1000, hour -1 or January 32.
DateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    DateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.millisecond = ms;
    return t;
}

TEST(DateTime, OleValuesOfKnownDates) {
    struct Case {
        double ole;
        DateTime t;
    } cases[] = {
        {0.0, dt(1899, 12, 30)},
        {1.0, dt(1899, 12, 31)},
        {2.0, dt(1900, 1, 1)},
        {60.0, dt(1900, 2, 28)},  // no 1900-02-29 here: the calendar is the real one
        {61.0, dt(1900, 3, 1)},
        {25569.0, dt(1970, 1, 1)},
        {38749.5, dt(2006, 2, 1, 12)},
        {36526.25, dt(2000, 1, 1, 6)},
        // Negative values: the whole part counts days back, the fraction is
        // still the time of day forward from midnight.
        {-1.0, dt(1899, 12, 29)},
        {-1.25, dt(1899, 12, 29, 6)},
        {-2.75, dt(1899, 12, 28, 18)},
        {-0.5, dt(1899, 12, 30, 12)},
        {-657434.0, dt(100, 1, 1)},
        {2958465.0, dt(9999, 12, 31)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTime::FromOle(c.ole), c.t) << c.ole;
        // Noon on day zero can be written as 0.5 or -0.5, because a whole part of zero carries no
        // sign. The date alone cannot tell which was meant, so the reverse is not checked for
        // -0.5.
        if (c.ole != -0.5) {
            EXPECT_DOUBLE_EQ(c.t.ToOle(), c.ole) << c.t.ToCanonical();
        }
    }
}

TEST(DateTime, OleRoundTripKeepsMilliseconds) {
    DateTime samples[] = {
        dt(2006, 2, 28, 23, 59, 59, 999), dt(1899, 12, 29, 0, 0, 0, 1), dt(1850, 7, 14, 13, 5, 7, 123),
        dt(2038, 1, 19, 3, 14, 8, 500),   dt(9999, 12, 31, 23, 59, 59, 999),
        dt(100, 1, 1, 0, 0, 0, 1),
    };
    // Near the year 9999 neighbouring doubles lie about 4.7e-10 days apart, some 40 microseconds,
    // so rounding to the nearest millisecond still finds the original. Truncating could lose one.
    for (const auto& t : samples) EXPECT_EQ(DateTime::FromOle(t.ToOle()), t) << t.ToCanonical();
    // A fraction a hair below midnight rounds into the next day, not to 24:00.
    EXPECT_EQ(DateTime::FromOle(1.0 - 1e-10), dt(1899, 12, 31));
    // The whole part -1 gives 1899-12-29 and the fraction is 8.64 microseconds short of a full
    // day. Time runs forward from midnight even here, so the carry goes to the 30th, not back to
    // the 28th.
    EXPECT_EQ(DateTime::FromOle(-1.0 - (1.0 - 1e-10)), dt(1899, 12, 30));
    // Outside the OLE range there is no date to give.
    EXPECT_EQ(DateTime::FromOle(NAN), DateTime{});
    // The result has the same canonical text as OLE 0.0, so a caller cannot recognise an
    // out-of-range value by looking at the printed date.
    EXPECT_EQ(DateTime::FromOle(1e9), DateTime{});
}

TEST(DateTime, CanonicalText) {
    EXPECT_EQ(dt(2006, 3, 4, 5, 6, 7, 8).ToCanonical(), "2006-03-04 05:06:07.008");
    EXPECT_EQ(dt(1899, 12, 30).ToCanonical(), "1899-12-30 00:00:00.000");
    EXPECT_EQ(DateTime{}.ToCanonical(), "1899-12-30 00:00:00.000");
}

TEST(DateTime, ParseAcceptsTheUsualForms) {
    struct Case {
        const char* text;
        DateTime want;
    } cases[] = {
        {"2006-3-4", dt(2006, 3, 4)},
        {"2006-03-04", dt(2006, 3, 4)},
        {"20060304", dt(2006, 3, 4)},
        {"2006.03.04", dt(2006, 3, 4)},
        {"2006/3/04", dt(2006, 3, 4)},
        {"2006-03-04 05:06", dt(2006, 3, 4, 5, 6)},
        {"2006-03-04 5:06:07", dt(2006, 3, 4, 5, 6, 7)},
        {"2006-03-04 05:06:07.8", dt(2006, 3, 4, 5, 6, 7, 800)},
        {"2006-03-04 05:06:07.123", dt(2006, 3, 4, 5, 6, 7, 123)},
        {"2006-03-04T05:06:07.123", dt(2006, 3, 4, 5, 6, 7, 123)},
        {"2006-03-04 05:06:07.123456", dt(2006, 3, 4, 5, 6, 7, 123)},
        {"2006-03-04 05:06:07.1239", dt(2006, 3, 4, 5, 6, 7, 124)},
        // Rounding the fraction carries into the next day and year.
        {"2006-12-31 23:59:59.9996", dt(2007, 1, 1)},
        {"  2006-03-04 05:06:07  ", dt(2006, 3, 4, 5, 6, 7)},
        {"2004-02-29", dt(2004, 2, 29)},
        {"2000-02-29", dt(2000, 2, 29)},
    };
    for (const auto& c : cases) {
        auto got = DateTime::Parse(c.text);
        // Must be an ASSERT: reading *got from an empty optional is undefined. A failure here also
        // ends the test, so later rows are not tried.
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_EQ(*got, c.want) << c.text;
    }
}

TEST(DateTime, ParseRejectsMalformedAndImpossibleDates) {
    const char* bad[] = {
        "",           "2006",          "2006-13-01",       "2006-00-10",       "2006-02-30",
        "1900-02-29", "2006-04-31",    "2006-03-04 24:00", "2006-03-04 12:60", "2006-03-04 12:00:60",
        "06-03-04",   "2006-03/04",    "2006-03-04 12",    "2006-03-04 12:5",  "2006-03-04x",
        "2006-03-04 12:00:00.", "200603041", "abcd-ef-gh",  "2006--03-04",     "2006-03-04 12:00:00 PM",
    };
    // The rows cover more than bad ranges: 1900 is no leap year since it is not divisible by 400,
    // separators may not be mixed, and a time needs at least hours and two-digit minutes.
    for (const char* text : bad) EXPECT_FALSE(DateTime::Parse(text).has_value()) << text;
}

TEST(DateTime, ParseReadsCanonicalTextBack) {
    DateTime t = dt(2031, 7, 9, 18, 45, 3, 77);
    // The optional is compared directly with t; an empty one equals no date, so a failed parse
    // fails here without being dereferenced.
    EXPECT_EQ(DateTime::Parse(t.ToCanonical()), t);
}

TEST(DateTime, ValidityAndDayOfWeek) {
    EXPECT_TRUE(dt(2006, 2, 28).IsValid());
    EXPECT_FALSE(dt(2006, 2, 29).IsValid());
    EXPECT_FALSE(dt(2006, 1, 1, 0, 0, 0, 1000).IsValid());
    EXPECT_FALSE(dt(2006, 1, 1, -1).IsValid());

    EXPECT_EQ(dt(1899, 12, 30).DayOfWeek(), 6);  // Saturday
    EXPECT_EQ(dt(1970, 1, 1).DayOfWeek(), 4);    // Thursday
    EXPECT_EQ(dt(2000, 1, 1).DayOfWeek(), 6);
    EXPECT_EQ(dt(2006, 3, 5).DayOfWeek(), 0);    // Sunday
    // This day lies before OLE day zero, where the day count is negative. In C++ the remainder of
    // a negative number is not positive, yet the result must stay within 0 to 6.
    EXPECT_EQ(dt(1850, 1, 1).DayOfWeek(), 2);    // Tuesday
}

TEST(DateTime, NowIsTheLocalWallClock) {
    std::time_t before = std::time(nullptr);
    DateTime now = DateTime::Now();
    std::time_t after = std::time(nullptr);
    ASSERT_TRUE(now.IsValid());
    std::tm tm{};
    tm.tm_year = now.year - 1900;
    tm.tm_mon = now.month - 1;
    tm.tm_mday = now.day;
    tm.tm_hour = now.hour;
    tm.tm_min = now.minute;
    tm.tm_sec = now.second;
    // A negative value makes mktime work out from the zone rules whether summer time applies.
    // Leaving it at 0 would claim standard time and put the result an hour off in summer.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // Now is taken between the two time calls, so it must fall between them. The extra second on
    // each side allows for clocks that tick over at slightly different moments.
    EXPECT_GE(t, before - 1);
    EXPECT_LE(t, after + 1);
}

// The process's time zone for one test: TZ as given, put back afterwards.
class LocalZone {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // tzset then makes the C library take up the new zone.
    explicit LocalZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~LocalZone() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would restore TZ a second time, possibly in the middle of another zone's scope.
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    // Empty when TZ was not set at all. That differs from a set but empty TZ, hence the unsetenv
    // on the way out.
    std::optional<std::string> old_;
};

TEST(DateTime, TimeTIsLocalTime) {
    // A POSIX rule, so no zone database is needed: summer time from the second Sunday of March to
    // the first Sunday of November. The offset counts westward, which is why CST-8 is eight hours
    // ahead of UTC and time 0 reads 08:00 there.
    constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
    struct Case {
        const char* zone;
        // One row holds 2147483648, one more than a signed 32-bit integer can hold.
        std::time_t t;
        DateTime local;
    } cases[] = {
        {"UTC0", 0, dt(1970, 1, 1)},
        {"UTC0", 951782400, dt(2000, 2, 29)},
        {"UTC0", -315619200, dt(1960, 1, 1)},
        {"UTC0", 2147483648, dt(2038, 1, 19, 3, 14, 8)},
        {"CST-8", 0, dt(1970, 1, 1, 8)},
        {"CST-8", 1609430400, dt(2021, 1, 1)},
        // The same zone in summer and in winter time.
        {kNewYork, 1625155200, dt(2021, 7, 1, 12)},
        {kNewYork, 1609520400, dt(2021, 1, 1, 12)},
    };
    for (const auto& c : cases) {
        LocalZone zone(c.zone);
        EXPECT_EQ(DateTime::FromTimeT(c.t), c.local) << c.zone << " " << c.t;
        EXPECT_EQ(c.local.ToTimeT(), c.t) << c.zone << " " << c.local.ToCanonical();
    }
}

TEST(DateTime, ToTimeTDropsMillisecondsAndCarriesOver) {
    LocalZone zone("CST-8");
    // 05:06:07 at eight hours ahead is 21:06:07 UTC on the 4th. The 999 milliseconds are cut off;
    // rounding would give 1141506368.
    EXPECT_EQ(dt(2006, 3, 5, 5, 6, 7, 999).ToTimeT(), 1141506367);
    // January 32 becomes February 1, and hour 25 carries one more day, giving February 2 at 01:00.
    // Day 0 below steps back to the last day of the month before.
    EXPECT_EQ(DateTime::FromTimeT(dt(2021, 1, 32, 25).ToTimeT()), dt(2021, 2, 2, 1));
    EXPECT_EQ(DateTime::FromTimeT(dt(2021, 3, 0).ToTimeT()), dt(2021, 2, 28));
}

}  // namespace
