/*
 * Turns fee amounts into box text, checks a typed payment, and stores or deletes payments. The two
 * writes go through checkedWrite, which opens the connection and, given a loaded record, lets the
 * write through only while those rows are unchanged. PaymentsAsLoaded makes that record, so it has
 * to be taken before the user starts editing.
 */
#include "projects/project_fees.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "dbops/org/fees.h"
#include "dbops/sql/conn.h"

namespace helm {

using dbops::Conn;

namespace {

long long fen(double yuan) { return std::llround(yuan * 100.0); }

}  // namespace

std::string FeeText(double tenThousandYuan) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", tenThousandYuan);
    std::string s = buf;
    // "%f" writes six decimals: 1.5 becomes "1.500000" and then "1.5", 100 becomes "100." and then
    // "100". Without a point the zeros would belong to the whole number, so they stay.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

PaymentCheck CheckPayment(const std::string& amount, double oldYuan, double nocharge) {
    if (amount.empty()) return PaymentCheck::Empty;
    std::string digits = amount;
    // Only the first point is removed; a second one, a sign or a blank then fails the digit test.
    if (const size_t dot = digits.find('.'); dot != std::string::npos) digits.erase(dot, 1);
    for (char c : digits)
        if (c < '0' || c > '9') return PaymentCheck::NotANumber;
    const long long typed = dbops::AmountInFen(amount);
    // The old amount counts as available again. Changing 1 to "1.5" with 5000 yuan outstanding
    // compares 1500000 - 1000000 with 500000 fen and passes.
    if (typed - fen(oldYuan) > fen(nocharge)) return PaymentCheck::OverOutstanding;
    if (typed <= 0) return PaymentCheck::NotPositive;
    return PaymentCheck::Ok;
}

namespace {

// The write under the check of what the dialog loaded; with nothing loaded, as it stands.
int checkedWrite(dbops::LoadedRecord* loaded, const std::function<int(Conn&)>& write) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return 0;
    if (!loaded) return write(c);
    // Only a result of 1 counts as stored here; without a loaded record the caller gets the
    // write's own result.
    switch (dbops::WriteAndAdvance(c, *loaded, [&](Conn& in) { return write(in) == 1; })) {
    case dbops::RowCheck::Unchanged: return 1;
    case dbops::RowCheck::Changed: return kPaymentsChanged;
    case dbops::RowCheck::Failed: break;
    }
    return 0;
}

}  // namespace

int updateAccountTable(bool isNew, int& paymentId, int projectId, const win::DateTime& date,
                       const std::string& amount, int userId, double charge, double nocharge,
                       dbops::LoadedRecord* loaded) {
    return checkedWrite(loaded, [&](Conn& c) {
        return dbops::updateAccountTable(c, isNew, paymentId, projectId, date, amount, userId, charge, nocharge);
    });
}

int deleteAccountTable(int projectId, int paymentId, double charge, double nocharge, dbops::LoadedRecord* loaded) {
    return checkedWrite(loaded,
                        [&](Conn& c) { return dbops::deleteAccountTable(c, projectId, paymentId, charge, nocharge); });
}

dbops::LoadedRecord PaymentsAsLoaded(int projectId) {
    Conn c = Conn::PerCall();
    // The fixed order by id lets two reads of the same payments compare equal, and 3 and 2 match
    // the selected columns.
    return dbops::RecordAsLoaded(c, {
        dbops::RowsRead("SELECT id, dtime, money FROM project_account WHERE pid = ? ORDER BY id", {projectId}, 3),
        dbops::RowsRead("SELECT charge, nocharge FROM projects WHERE id = ?", {projectId}, 2)});
}

}  // namespace helm
