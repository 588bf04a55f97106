#pragma once
// The serial numbers printed as bar codes on new frames, handed out from the
// one code_rule row.
#include <string>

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

}  // namespace dbops
