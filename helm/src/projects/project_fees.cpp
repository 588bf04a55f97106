#include "projects/project_fees.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

PaymentCheck CheckPayment(const std::string& amount, double oldYuan, double nocharge) {
    if (amount.empty()) return PaymentCheck::Empty;
    std::string digits = amount;
    if (const size_t dot = digits.find('.'); dot != std::string::npos) digits.erase(dot, 1);
    for (char c : digits)
        if (c < '0' || c > '9') return PaymentCheck::NotANumber;
    const long long typed = dbops::AmountInFen(amount);
    if (typed - fen(oldYuan) > fen(nocharge)) return PaymentCheck::OverOutstanding;
    if (typed <= 0) return PaymentCheck::NotPositive;
    return PaymentCheck::Ok;
}

int updateAccountTable(bool isNew, int& paymentId, int projectId, const win::DateTime& date,
                       const std::string& amount, int userId, double charge, double nocharge) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return 0;
    return dbops::updateAccountTable(c, isNew, paymentId, projectId, date, amount, userId, charge,
                                     nocharge);
}

int deleteAccountTable(int projectId, int paymentId, double charge, double nocharge) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return 0;
    return dbops::deleteAccountTable(c, projectId, paymentId, charge, nocharge);
}

}  // namespace helm
