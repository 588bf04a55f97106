#pragma once
// A project's design fee as the administration program shows it: amounts in
// ten thousand yuan, the totals and payments read and stored through the
// shared fee operations. Each call opens a connection of its own.
#include <string>
#include <vector>

#include "dbops/sql/row_guard.h"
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
// With loaded (the project's payments and totals as the fee dialog loaded
// them, PaymentsAsLoaded), a write first finds them unchanged, else writes
// nothing and gives kPaymentsChanged; a write that is stored leaves in loaded
// what it stored.
int updateAccountTable(bool isNew, int& paymentId, int projectId, const win::DateTime& date,
                       const std::string& amount, int userId, double charge, double nocharge,
                       dbops::LoadedRecord* loaded = nullptr);
int deleteAccountTable(int projectId, int paymentId, double charge, double nocharge,
                       dbops::LoadedRecord* loaded = nullptr);
inline constexpr int kPaymentsChanged = -2;
// The project's payments and fee totals, as a record the fee dialog shows
// (read before the dialog reads them); empty when they cannot be read.
dbops::LoadedRecord PaymentsAsLoaded(int projectId);

}  // namespace helm
