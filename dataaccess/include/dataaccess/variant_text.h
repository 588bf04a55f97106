#pragma once
// Field values as text, with the conversions of the platform the system was
// first written for (Chinese regional settings):
//
//   VT_EMPTY, VT_NULL   ""
//   VT_I2, VT_I4, VT_UI1 "%d"
//   VT_R8               "%f"
//   VT_BSTR             the text
//   VT_BOOL             "-1" / "0"
//   VT_DATE             "yyyy-M-d H:mm:ss"; a date at midnight as "yyyy-M-d";
//                       a time on day 0 (1899-12-30) as "H:mm:ss"
//   VT_DECIMAL          the number with '.', no trailing zeros ("12.5", "3", "-0.25")
//   byte arrays         ""
//
// Every dialog or report that shows a field value goes through these.
#include <string>

#include "adodb/variant.h"
#include "win/datetime.h"

namespace dataaccess {

std::string VariantToText(const adodb::Variant& v);

// The platform's own conversion of a variant to text (what the table above
// leaves to the platform: dates, booleans, decimals, 16-bit integers); VT_R8
// here has up to 15 significant digits ("2.5").
std::string PlatformVariantText(const adodb::Variant& v);
// A date-time by the regional rule above.
std::string PlatformDateText(const win::DateTime& d);
// A decimal's exact text by the regional rule above.
std::string PlatformDecimalText(const std::string& decimalText);

}  // namespace dataaccess
