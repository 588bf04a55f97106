#include "dbops/org/fees.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/users/users.h"
#include "win/gbk.h"

namespace dbops {

namespace {

// The payment date as stored: the calendar day, no time of day.
win::DateTime dayOf(const win::DateTime& t) {
    win::DateTime d;
    d.year = t.year;
    d.month = t.month;
    d.day = t.day;
    return d;
}

std::optional<win::DateTime> dateOf(const adodb::Variant& v) {
    if (v.vt() == adodb::VT_DATE) return v.AsDate();
    return win::DateTime::Parse(stmt::Text(v));
}

// The stored amount of the payment: nullopt on failure, 0 rows as an empty vector.
std::optional<std::vector<stmt::Row>> storedMoney(Conn& c, int projectId, int paymentId) {
    return stmt::Rows(c, "SELECT money FROM project_account WHERE id = ? AND pid = ?",
                      {paymentId, projectId}, 1);
}

// Moves delta fen from the outstanding total to the received one. SQLite
// adds decimals as doubles; the rounding to the fen puts back the exact
// amount before it is stored.
bool moveTotals(Conn& c, int projectId, long long delta) {
    const adodb::Variant d = stmt::FenValue(delta);
    return stmt::Run(c,
                     "UPDATE projects SET charge = ROUND(COALESCE(charge, 0) + ?, 2), "
                     "nocharge = ROUND(COALESCE(nocharge, 0) - ?, 2) WHERE id = ?",
                     {d, d, projectId});
}

}  // namespace

long long AmountInFen(const std::string& amount) {
    // The digits are shifted, not multiplied: no binary fraction stands
    // between the typed amount and the fen (1234.57 stays 1234.57).
    const char* s = amount.c_str();
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    const bool negative = *s == '-';
    if (*s == '+' || *s == '-') ++s;
    std::string digits;  // significant digits, leading zeros dropped
    long point = 0;      // the decimal point stands behind this many of them
    bool any = false, seenPoint = false;
    for (;; ++s) {
        if (std::isdigit(static_cast<unsigned char>(*s))) {
            any = true;
            if (digits.empty() && *s == '0') {
                if (seenPoint) --point;
                continue;
            }
            digits += *s;
            if (!seenPoint) ++point;
        } else if (*s == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!any || digits.empty()) return 0;
    if (*s == 'e' || *s == 'E') {
        // An exponent counts only with a digit, as strtod reads it.
        const char* e = s + 1;
        const bool down = *e == '-';
        if (*e == '+' || *e == '-') ++e;
        const char* first = e;
        long exponent = 0;
        for (; std::isdigit(static_cast<unsigned char>(*e)); ++e)
            exponent = std::min(exponent * 10 + (*e - '0'), 1000L);
        if (e != first) point += down ? -exponent : exponent;
    }
    // Ten thousand yuan to fen: six places to the right, then rounded half away from zero.
    const long whole = point + 6;
    constexpr long long kMax = std::numeric_limits<long long>::max();
    long long fen = 0;
    for (long i = 0; i < whole; ++i) {
        const int d = i < static_cast<long>(digits.size()) ? digits[i] - '0' : 0;
        if (fen > (kMax - d) / 10) return negative ? -kMax : kMax;
        fen = fen * 10 + d;
    }
    if (whole >= 0 && whole < static_cast<long>(digits.size()) && digits[whole] >= '5') {
        if (fen == kMax) return negative ? -kMax : kMax;
        ++fen;
    }
    return negative ? -fen : fen;
}

long long FenOfTenThousandYuan(float tenThousandYuan) {
    if (!std::isfinite(tenThousandYuan)) return 0;
    // The shortest fixed-point text that reads back as the same value is the
    // amount as it was typed ("1234.57"); its digits are then shifted exactly.
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text - 1, tenThousandYuan, std::chars_format::fixed);
    *r.ptr = '\0';
    return AmountInFen(text);
}

int getPrjAtt(Conn& c, int projectId, std::string& builderUnit, std::string& name,
              std::string& number, double& charge, double& nocharge) {
    return getPrjAtt(c, projectId, builderUnit, name, number, charge, nocharge, PrjAttRules{});
}

int getPrjAtt(Conn& c, int projectId, std::string& builderUnit, std::string& name,
              std::string& number, double& charge, double& nocharge, const PrjAttRules& rules) {
    auto rows = stmt::Rows(
        c, "SELECT builderunit, name, prjnumber, charge, nocharge FROM projects WHERE id = ?",
        {projectId}, 5);
    if (!rows) return 0;
    if (rows->empty()) {
        if (rules.clearWhenMissing) {
            builderUnit.clear();
            name.clear();
            number.clear();
        }
        return 1;
    }
    auto cut = [&rules](const adodb::Variant& v) {
        std::string text = stmt::Text(v);
        return rules.textLimit ? win::gbkTruncate(text, rules.textLimit) : text;
    };
    const auto& r = (*rows)[0];
    builderUnit = cut(r[0]);
    name = cut(r[1]);
    number = cut(r[2]);
    charge = stmt::RealOf(r[3]);
    nocharge = stmt::RealOf(r[4]);
    return 1;
}

int getAccounts(Conn& c, int projectId, std::vector<std::string>& rows) {
    return getAccounts(c, projectId, rows, AccountsRules{});
}

int getAccounts(Conn& c, int projectId, std::vector<std::string>& rows, const AccountsRules& rules) {
    auto result = stmt::Rows(
        c, "SELECT id, dtime, money, userid FROM project_account WHERE pid = ? ORDER BY dtime",
        {projectId}, 4);
    if (!result) return 0;
    for (const auto& r : *result) {
        std::string first;
        if (rules.missingRecorderIsEmpty) {
            auto name = stmt::Rows(c, "SELECT firstname FROM users WHERE userid = ?",
                                   {stmt::IntOf(r[3])}, 1);
            if (!name) return 0;
            if (!name->empty()) first = stmt::Text((*name)[0][0]);
        } else {
            std::string login;
            if (GetNameOfUser(c, stmt::IntOf(r[3]), first, login) != 1) return 0;
        }
        std::string when;
        if (auto d = dateOf(r[1])) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%d年%d月%d日", d->year, d->month, d->day);
            when = buf;
        }
        char amount[64];
        std::snprintf(amount, sizeof amount, "%.*f", rules.amountDecimals, stmt::RealOf(r[2]) * 0.0001);
        rows.push_back(std::to_string(stmt::IntOf(r[0])) + "^" + amount + "^" + first + "^" +
                       when);
    }
    return 1;
}

int updateAccountTable(Conn& c, bool isNew, int& paymentId, int projectId,
                       const win::DateTime& date, const std::string& amount, int userId,
                       double /*charge*/, double /*nocharge*/) {
    if (!c.ok()) return 0;
    stmt::Transaction t(c);
    if (!t.begun()) return 0;
    const long long money = AmountInFen(amount);
    const win::DateTime day = dayOf(date);
    if (isNew) {
        // Payment ids count per project, but under the table's one allocation lock.
        if (!LockForAllocation(c, "project_account")) return 0;
        auto top = stmt::Rows(c, "SELECT MAX(id) AS maxid FROM project_account WHERE pid = ?",
                              {projectId}, 1);
        if (!top) return 0;
        const int id = (top->empty() ? 0 : stmt::IntOf((*top)[0][0])) + 1;
        if (!stmt::Run(c,
                       "INSERT INTO project_account (id, pid, dtime, money, userid) "
                       "VALUES (?, ?, ?, ?, ?)",
                       {id, projectId, day, stmt::FenValue(money), userId}))
            return 0;
        if (!moveTotals(c, projectId, money) || !t.commit()) return 0;
        paymentId = id;
        return 1;
    }
    auto old = storedMoney(c, projectId, paymentId);
    if (!old || old->empty()) return 0;
    const long long before = stmt::FenOf((*old)[0][0]);
    if (!stmt::Run(c, "UPDATE project_account SET dtime = ?, money = ? WHERE id = ? AND pid = ?",
                   {day, stmt::FenValue(money), paymentId, projectId}))
        return 0;
    if (!moveTotals(c, projectId, money - before)) return 0;
    return t.commit() ? 1 : 0;
}

int deleteAccountTable(Conn& c, int projectId, int paymentId, double /*charge*/,
                       double /*nocharge*/) {
    if (!c.ok()) return 0;
    stmt::Transaction t(c);
    if (!t.begun()) return 0;
    auto old = storedMoney(c, projectId, paymentId);
    if (!old) return 0;
    if (old->empty()) return t.commit() ? 1 : 0;
    const long long money = stmt::FenOf((*old)[0][0]);
    if (!stmt::Run(c, "DELETE FROM project_account WHERE id = ? AND pid = ?",
                   {paymentId, projectId}))
        return 0;
    if (!moveTotals(c, projectId, -money)) return 0;
    return t.commit() ? 1 : 0;
}

}  // namespace dbops
