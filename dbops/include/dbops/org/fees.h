#pragma once
// A project's design fee: the totals received (charge) and outstanding
// (nocharge) in its projects row, in yuan exact to the fen, and its payments
// in project_account. Callers type amounts in units of ten thousand yuan.
#include <cstddef>
#include <string>
#include <vector>

#include "dbops/sql/conn.h"
#include "win/datetime.h"

namespace dbops {

// Client, name and number of the project and its two totals (NULL reads as 0).
// An unknown project gives 1 with empty texts and the totals untouched; 0 on
// failure with nothing written.
int getPrjAtt(Conn& c, int projectId, std::string& builderUnit, std::string& name,
              std::string& number, double& charge, double& nocharge);

// Where the administration program's reading differs from the library's.
struct PrjAttRules {
    // An unknown project empties the three texts (else leaves all five).
    bool clearWhenMissing = true;
    // Each text cut to this many GBK bytes; 0 keeps it whole.
    size_t textLimit = 127;
};
int getPrjAtt(Conn& c, int projectId, std::string& builderUnit, std::string& name,
              std::string& number, double& charge, double& nocharge, const PrjAttRules& rules);

// Appends "id^amount^recorder^date" per payment by date: the amount in ten
// thousand yuan ("%4.3f"), the date as "%d年%d月%d日". 1; 0 on failure or at the
// first payment whose recorder is not found.
int getAccounts(Conn& c, int projectId, std::vector<std::string>& rows);

struct AccountsRules {
    // Decimals of the amount in ten thousand yuan.
    int amountDecimals = 3;
    // A recorder without a users row shows an empty name; otherwise (the
    // library's rule) the listing stops there with 0. A failed lookup stops it
    // either way.
    bool missingRecorderIsEmpty = false;
};
int getAccounts(Conn& c, int projectId, std::vector<std::string>& rows, const AccountsRules& rules);

// Adds a payment (isNew; paymentId receives its id) or changes one, and moves
// the amount, or the change of it, from the stored outstanding total to the
// stored received total, all in one transaction. charge and nocharge are the
// totals the caller last read; the move is made on the stored ones, so a stale
// read loses nothing. Changing a payment that does not exist fails. 1 stored,
// 0 failed (nothing changed).
int updateAccountTable(Conn& c, bool isNew, int& paymentId, int projectId,
                       const win::DateTime& date, const std::string& amount, int userId,
                       double charge, double nocharge);

// Deletes the payment and moves its amount back to the outstanding total, in
// one transaction. A payment that does not exist changes nothing and gives 1.
int deleteAccountTable(Conn& c, int projectId, int paymentId, double charge, double nocharge);

// The amount text as typed (ten thousand yuan, its leading decimal number,
// exponent included; else 0) in whole fen, as the money columns store it:
// the digits are scaled exactly and rounded half away from zero at the fen.
// A number beyond 64 bits gives the largest magnitude of its sign.
long long AmountInFen(const std::string& amount);
// A fee of single precision in ten thousand yuan, as the exported add of a
// project takes it, in whole fen: the shortest fixed-point text that reads
// back as the value, converted as AmountInFen converts typed text (1234.57
// gives 1,234,570,000 fen). Not a finite number gives 0.
long long FenOfTenThousandYuan(float tenThousandYuan);
// The largest amount a money column (NUMERIC(18,2)) holds, in fen.
inline constexpr long long kMaxMoneyFen = 999999999999999999LL;

}  // namespace dbops
