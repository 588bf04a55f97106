/*
 * Produces the bar codes of drawings and keeps the counter behind them. The counter is in the
 * first row of code_rule and is read and advanced by takeCounter, with each caller supplying its
 * own rule for the next value. ComposeBarCode turns a kind, a day and a serial into 13 digits, and
 * FindFreeBarCode moves such a code on until no drawing holds it. Both end the code with
 * BarCodeCheckDigit.
 */
#include "dbops/drawings/bar_codes.h"

#include <cctype>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "dbops/drawings/rows.h"
#include "dbops/sql/statements.h"
#include "dbops/sql/id_allocation.h"

namespace dbops {

// Counts on from the first run of digits: " 41x" gives "0000000042", and a text without leading
// digits gives "0000000001".
std::string NextBarCodeValue(const std::string& text) {
    unsigned long long n = 0;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    for (unsigned char ch : text.substr(i)) {
        if (!std::isdigit(ch)) break;
        n = n * 10 + (ch - '0');
    }
    char out[32];
    std::snprintf(out, sizeof out, "%010llu", n + 1);
    return out;
}

namespace {

// Reads the counter under the allocation lock and, when next gives a text,
// stores it; the text read is handed back.
template <class Next>
bool takeCounter(Conn& conn, std::string& current, Next&& next) {
    if (!conn.ok()) return false;
    stmt::Transaction tx(conn);
    // The lock comes before the read, so that two workstations cannot both take the same value.
    if (!tx.begun() || !LockForAllocation(conn, "code_rule")) return false;
    const auto rows = stmt::Rows(conn, "SELECT id, newvalue FROM code_rule ORDER BY id", {}, 2);
    if (!rows || rows->empty()) return false;
    const std::string text = stmt::Text((*rows)[0][1]);
    const std::optional<std::string> following = next(text);
    if (following && !stmt::Run(conn, "UPDATE code_rule SET newvalue = ? WHERE id = ?",
                                {*following, stmt::IntOf((*rows)[0][0])}))
        return false;
    if (!tx.commit()) return false;
    // Set only after the commit, so a failed call hands out no value.
    current = text;
    return true;
}

long long leadingNumber(const std::string& text) {
    long long n = 0;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Digits past the limit are stepped over without being added, which keeps n below 10^13
    // however long the text is.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (n < 1000000000000LL) n = n * 10 + (text[i] - '0');
    return n;
}

int dayOfYear(const win::DateTime& d) {
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    // 1 March is day 59 + 1 = 60, and 61 in a leap year. The month must be 1 to 12; ComposeBarCode
    // checks the date first.
    return before[d.month - 1] + d.day + (leap && d.month > 2 ? 1 : 0);
}

}  // namespace

// code receives the value stored before the call; the row moves on to its successor.
bool TakeNextBarCode(Conn& conn, std::string& code) {
    return takeCounter(conn, code, [](const std::string& t) -> std::optional<std::string> {
        return NextBarCodeValue(t);
    });
}

// Without advance the serial is read and the row stays as it is. The serial runs from 0 to 9999:
// after 9999 comes 0, and a stored number of 10000 or more counts as 0.
bool TakeBarCodeSerial(Conn& conn, bool advance, int& serial) {
    std::string text;
    int value = 0;
    const bool ok = takeCounter(conn, text, [&](const std::string& t) -> std::optional<std::string> {
        const long long v = leadingNumber(t);
        value = v >= 10000 ? 0 : static_cast<int>(v);
        if (!advance) return std::nullopt;
        char next[8];
        std::snprintf(next, sizeof next, "%d", (value + 1) % 10000);
        return std::string(next);
    });
    if (ok) serial = value;
    return ok;
}

// Adds up character codes, not digit values, with weight 3 on the first, third and so on. For
// "020061240001" the sum is 1184, so the digit is 6. Another formula would no longer match codes
// already stored.
char BarCodeCheckDigit(const std::string& code) {
    int s = 0;
    for (size_t i = 0; i < 12 && i < code.size(); ++i)
        s += static_cast<unsigned char>(code[i]) * (i % 2 == 0 ? 3 : 1);
    return static_cast<char>('0' + (10 - s % 10) % 10);
}

// Kind 0 on 1 March 2024 with serial 1 gives "020", "061", "24", "0001" and check digit 6, hence
// "0200612400016". An unknown kind or invalid day returns false and leaves code unchanged.
bool ComposeBarCode(int kind, const win::DateTime& day, long long serial, std::string& code) {
    const char* prefix = nullptr;
    if (kind == 0 || kind == 1 || kind == 2 || kind == 5) prefix = "020";
    else if (kind == 3 || kind == 4) prefix = "010";
    if (!prefix || !day.IsValid()) return false;
    const int yday = dayOfYear(day);
    long long s = serial % 10000;
    // The remainder of a negative number is negative in C++; this brings -1 to 9999.
    if (s < 0) s += 10000;
    char text[32];
    std::snprintf(text, sizeof text, "%s%03d%02d%04lld", prefix, yday % 1000, day.year % 100, s);
    code = text;
    code += BarCodeCheckDigit(code);
    return true;
}

// Starts at the code's own last two serial digits and counts up to 99 without wrapping round;
// "0200612400016" starts at 01. Returns 0 both when nothing is free and on failure, with code
// unchanged.
int FindFreeBarCode(Conn& conn, std::string& code) {
    if (code.size() != 13 ||
        !std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); }))
        return 0;
    int attrId = 0;
    if (FindAttributeByRequired(conn, 90, attrId) != 1) return 0;
    // The column name is built from a number read as a number.
    const std::string sql =
        "SELECT COUNT(*) FROM DrAttributes WHERE " + AttributeColumn(attrId) + " = ?";
    const std::string stem = code.substr(0, 10);
    for (int n = (code[10] - '0') * 10 + (code[11] - '0'); n <= 99; ++n) {
        char ending[8];
        std::snprintf(ending, sizeof ending, "%02d", n);
        std::string candidate = stem + ending;
        // The check digit depends on the ending, so it is worked out anew for each candidate.
        candidate += BarCodeCheckDigit(candidate);
        adodb::Variant count;
        if (stmt::FirstValue(conn, sql, {candidate}, count) != 1) return 0;
        if (stmt::IntOf(count) == 0) {
            code = candidate;
            return 1;
        }
    }
    return 0;
}

int GetBarCodeLength(Conn& conn) {
    adodb::Variant value;
    if (stmt::FirstValue(conn, "SELECT newvalue FROM code_rule WHERE id = 1", {}, value) != 1)
        return -1;
    return static_cast<int>(stmt::Text(value).size());
}

}  // namespace dbops
