#pragma once
// A project's design fee as the administration program shows it: amounts in
// ten thousand yuan, the totals and payments read and stored through the
// shared fee operations. Each call opens a connection of its own.
#include <string>
#include <vector>

#include "win/datetime.h"

namespace helm {

// "%f" without its trailing '0' characters and then a trailing '.'.
std::string FeeText(double tenThousandYuan);

// Why a typed payment is refused, checked in the dialog's order.
enum class PaymentCheck { Ok, Empty, NotANumber, OverOutstanding, NotPositive };
// amount as typed (ten thousand yuan); oldYuan the payment's amount before a
// change (0 when adding); nocharge the outstanding total in yuan. Compared in
// whole fen so that an amount equal to what is outstanding is accepted.
PaymentCheck CheckPayment(const std::string& amount, double oldYuan, double nocharge);

// The project's totals and payments are read by getPrjAtt and getAccounts
// (helm/project_records.h).
int updateAccountTable(bool isNew, int& paymentId, int projectId, const win::DateTime& date,
                       const std::string& amount, int userId, double charge, double nocharge);
int deleteAccountTable(int projectId, int paymentId, double charge, double nocharge);

}  // namespace helm
