#pragma once
// A calendar date and wall-clock time, local time, millisecond resolution: the
// value that the database hands out for date columns and that callers keep as
// the date-time of a record.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace win {

struct DateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;

    static DateTime Now();  // local wall-clock time
    // Days since 1899-12-30 with the time as the fraction (the OLE date form).
    static DateTime FromOle(double v);
    double ToOle() const;
    // The local time of a time_t, whole seconds (a leap second as :59); the
    // zero date when the platform cannot give one.
    static DateTime FromTimeT(std::time_t t);
    // The time_t of this local time, the milliseconds dropped; -1 when there is
    // none, as for mktime. Fields out of range carry over as mktime carries
    // them (the 32nd of January is the 1st of February).
    std::time_t ToTimeT() const;
    // "YYYY-MM-DD HH:MM:SS.SSS", the canonical stored form.
    std::string ToCanonical() const;
    // Accepts "YYYY-M-D", "YYYY-MM-DD HH:MM[:SS[.fff]]", "YYYYMMDD", "YYYY.MM.DD",
    // "YYYY/MM/DD" and a 'T' between date and time; nothing on a malformed text.
    static std::optional<DateTime> Parse(std::string_view text);
    bool IsValid() const;
    int DayOfWeek() const;  // 0 = Sunday

    friend bool operator==(const DateTime&, const DateTime&) = default;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// The proleptic Gregorian date of a count of days since 1970-01-01.
void CivilFromDays(int64_t days, int& year, int& month, int& day);

}  // namespace win
