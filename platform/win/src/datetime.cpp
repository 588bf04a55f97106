/*
 * Converts a calendar date and time to and from an OLE day number, a local time_t and text. The
 * OLE conversions go through split and join, which meet in a pair of numbers: days since
 * 1899-12-30 and milliseconds of the day. Parse borrows the same pair to carry a rounded fraction
 * into the next second or day. IsValid is the range check; Parse applies it, but ToOle, ToTimeT,
 * ToCanonical and DayOfWeek take the fields as they stand.
 */
#include "win/datetime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace win {
namespace {

constexpr int64_t kMsPerDay = 86400000;
// OLE's range: 100-01-01 .. 9999-12-31.
constexpr int64_t kMinOleDay = -657434;
constexpr int64_t kMaxOleDay = 2958465;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so a leap day falls at the end of its year and January and
    // February belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 gives the days before it: 0 for March, 31 for
    // April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01.
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    // Division truncates toward zero, so a negative day is shifted first to land in the era below.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. The last day of an era,
    // 146096, becomes 145999 and gives year 399; uncorrected it would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Months 10 and 11 of the March-based year are January and February, hence the extra year
    // added below.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// This is -25569: adding it turns an OLE day into a day since 1970, subtracting it goes the other
// way.
const int64_t kOleEpoch = daysFromCivil(1899, 12, 30);

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Days since 1899-12-30 and the milliseconds of the day.
void split(const DateTime& t, int64_t& day, int64_t& ms) {
    day = daysFromCivil(t.year, t.month, t.day) - kOleEpoch;
    ms = ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

// ms must not be negative, or the remainders below would give negative time fields; a full day or
// more is carried into day.
DateTime join(int64_t day, int64_t ms) {
    // A time of day that rounds up to 24:00 belongs to the next day.
    day += ms / kMsPerDay;
    ms %= kMsPerDay;
    DateTime t;
    civilFromDays(day + kOleEpoch, t.year, t.month, t.day);
    t.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.second = static_cast<int>(ms % 60);
    ms /= 60;
    t.minute = static_cast<int>(ms % 60);
    t.hour = static_cast<int>(ms / 60);
    return t;
}

// A small cursor over the text for Parse.
struct Scanner {
    std::string_view s;
    size_t pos = 0;
    bool atEnd() const { return pos >= s.size(); }
    char peek() const { return atEnd() ? '\0' : s[pos]; }
    bool digit() const { return !atEnd() && s[pos] >= '0' && s[pos] <= '9'; }
    // Reads between minDigits and maxDigits digits; false when fewer are there.
    bool number(int minDigits, int maxDigits, int& value, int* count = nullptr) {
        int n = 0;
        value = 0;
        while (n < maxDigits && digit()) {
            value = value * 10 + (s[pos++] - '0');
            ++n;
        }
        // The digit count is reported even on failure, and digits beyond maxDigits stay unread for
        // the caller's next check to refuse.
        if (count) *count = n;
        return n >= minDigits;
    }
    bool accept(char c) {
        if (peek() != c) return false;
        ++pos;
        return true;
    }
};

}  // namespace

void CivilFromDays(int64_t days, int& year, int& month, int& day) { civilFromDays(days, year, month, day); }

DateTime DateTime::Now() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    DateTime t = FromTimeT(ts.tv_sec);
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return t;
}

DateTime DateTime::FromTimeT(std::time_t seconds) {
    tm local{};
    if (!::localtime_r(&seconds, &local)) return DateTime{};
    DateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    // A leap second shows as :60; keep the value in range.
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return t;
}

std::time_t DateTime::ToTimeT() const {
    tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Whether summer time applies is the zone's to say, not the caller's.
    local.tm_isdst = -1;
    // Milliseconds are lost here, and -1 stands for failure as well as for the last second before
    // 1970 UTC.
    return std::mktime(&local);
}

DateTime DateTime::FromOle(double v) {
    // Outside OLE's range (or NaN) there is no date: give the zero date.
    if (!std::isfinite(v) || v < static_cast<double>(kMinOleDay - 1) ||
        v >= static_cast<double>(kMaxOleDay + 1)) {
        return DateTime{};
    }
    // The whole part counts days, the fraction is the time of day whatever the
    // sign: -1.25 is 1899-12-29 06:00.
    double whole = std::trunc(v);
    double frac = std::fabs(v - whole);
    // A fraction just below one can round to 86400000, a whole day, which join carries.
    int64_t ms = std::llround(frac * static_cast<double>(kMsPerDay));
    return join(static_cast<int64_t>(whole), ms);
}

double DateTime::ToOle() const {
    int64_t day = 0, ms = 0;
    split(*this, day, ms);
    double frac = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    // Before the epoch the time is subtracted from the day: 06:00 on day -1 gives -1.25 and 18:00
    // gives -1.75, so these numbers do not sort by time within a day.
    return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

std::string DateTime::ToCanonical() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour,
                  minute, second, millisecond);
    return buf;
}

bool DateTime::IsValid() const {
    // The month must be checked before daysInMonth uses it as an array index.
    if (year < 100 || year > 9999 || month < 1 || month > 12) return false;
    if (day < 1 || day > daysInMonth(year, month)) return false;
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 &&
           second <= 59 && millisecond >= 0 && millisecond <= 999;
}

int DateTime::DayOfWeek() const {
    // 1970-01-01 was a Thursday.
    int64_t d = daysFromCivil(year, month, day);
    int64_t w = (d + 4) % 7;
    // Sunday is 0. For 1969-12-27, d is -5 and the remainder -1, which becomes 6, Saturday.
    return static_cast<int>(w < 0 ? w + 7 : w);
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    Scanner sc{text};
    DateTime t;
    t.hour = t.minute = t.second = t.millisecond = 0;

    int yearDigits = 0;
    // The length of the first run of digits picks the form: eight is a packed date, four a date
    // with separators.
    if (!sc.number(4, 8, t.year, &yearDigits)) return std::nullopt;
    if (yearDigits == 8) {
        // YYYYMMDD
        int packed = t.year;
        // 20240115 splits into 2024, 1 and 15.
        t.year = packed / 10000;
        t.month = packed / 100 % 100;
        t.day = packed % 100;
    } else if (yearDigits == 4) {
        char sep = sc.peek();
        if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
        ++sc.pos;
        if (!sc.number(1, 2, t.month)) return std::nullopt;
        // Both separators must be the same, so 2024-01/15 is refused.
        if (!sc.accept(sep)) return std::nullopt;
        if (!sc.number(1, 2, t.day)) return std::nullopt;
    } else {
        return std::nullopt;
    }

    if (!sc.atEnd()) {
        if (sc.accept('T')) {
        } else if (sc.peek() == ' ') {
            while (sc.accept(' ')) {
            }
        } else {
            return std::nullopt;
        }
        if (!sc.number(1, 2, t.hour)) return std::nullopt;
        if (!sc.accept(':')) return std::nullopt;
        if (!sc.number(2, 2, t.minute)) return std::nullopt;
        int64_t extraMs = 0;
        if (sc.accept(':')) {
            if (!sc.number(2, 2, t.second)) return std::nullopt;
            if (sc.accept('.')) {
                // Up to nanoseconds (a server may give microseconds), rounded to ms.
                int64_t frac = 0;
                int digits = 0;
                while (sc.digit() && digits < 9) {
                    frac = frac * 10 + (sc.s[sc.pos++] - '0');
                    ++digits;
                }
                if (digits == 0) return std::nullopt;
                // Scales the fraction to nanoseconds whatever its length: ".5" becomes 500000000
                // and gives 500 ms.
                for (int k = digits; k < 9; ++k) frac *= 10;
                extraMs = (frac + 500000) / 1000000;
            }
        }
        // Anything left over, such as a zone suffix or a tenth fraction digit, refuses the whole
        // text.
        if (!sc.atEnd()) return std::nullopt;
        if (!t.IsValid()) return std::nullopt;
        // Rounding can give a full 1000 ms (".9995"), so the sum goes through join instead of
        // straight into the millisecond field.
        if (extraMs > 0) {
            int64_t day = 0, ms = 0;
            split(t, day, ms);
            t = join(day, ms + extraMs);
            // The carry can pass the last day: 9999-12-31 23:59:59.9996 would land in year 10000.
            if (!t.IsValid()) return std::nullopt;
        }
        return t;
    }
    if (!t.IsValid()) return std::nullopt;
    return t;
}

}  // namespace win
