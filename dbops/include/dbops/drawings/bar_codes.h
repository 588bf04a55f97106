#pragma once
// The serial numbers printed as bar codes on new frames, handed out from the
// one code_rule row.
#include <string>

#include "win/datetime.h"

#include "dbops/sql/conn.h"

namespace dbops {

// The number stored after text was handed out: text read as a decimal number
// (up to its first non-digit; none counts 0) plus one, zero-padded to ten
// characters, longer numbers in full.
std::string NextBarCodeValue(const std::string& text);

// Hands out newvalue of code_rule and stores the next one, in a transaction of
// its own under the allocation lock of code_rule, so that no two takers get one
// number. false without a row, without a connection or when the update fails.
bool TakeNextBarCode(Conn& conn, std::string& code);

// The serial of a title-block bar code, 0 to 9999: hands out the stored value
// (10000 or more counts as 0) and, when advance is set, stores the next one
// (9999 is followed by 0), under the same lock as TakeNextBarCode. false
// without a row, without a connection or when the update fails.
bool TakeBarCodeSerial(Conn& conn, bool advance, int& serial);

// The check digit of the first twelve characters of a code, computed on their
// character codes: three times the odd places plus the even places, topped up
// to a multiple of ten.
char BarCodeCheckDigit(const std::string& code);

// The 13-digit bar code of a kind (0 to 5), a day and a serial: kind prefix,
// day of the year, two-digit year, the serial modulo 10000 in four digits and
// the check digit. false for any other kind.
bool ComposeBarCode(int kind, const win::DateTime& day, long long serial, std::string& code);

// Looks for a free variant of a 13-digit code: the first ten characters stay,
// the two digits after them run from the code's own up to 99, each followed by
// its check digit; a variant is free when no drawing holds it in the bar-code
// attribute (Required 90). 1 with code set to the first free one, 0 when none
// is free, the code is not 13 digits, there is no bar-code attribute or a query
// fails (code untouched).
int FindFreeBarCode(Conn& conn, std::string& code);

// The number of characters of the stored counter text; -1 without a row or
// when the query fails.
int GetBarCodeLength(Conn& conn);

}  // namespace dbops
