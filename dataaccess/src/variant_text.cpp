/*
 * Turns database values into text in two styles. PlatformVariantText chooses by the variant's type
 * and hands dates and decimals to functions of their own; VariantToText handles a few types itself
 * and passes the rest on to it. The styles part on doubles: 0.5 is "0.5" in the first and
 * "0.500000" in the second.
 */
#include "dataaccess/variant_text.h"

#include <cstdio>
#include <cstdlib>

namespace dataaccess {

namespace {
std::string printed(const char* fmt, auto value) {
    // The largest double under "%f" takes 309 digits, a point, six decimals and perhaps a sign,
    // which fits.
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}
}  // namespace

std::string PlatformDateText(const win::DateTime& d) {
    char buf[64];
    // 30 December 1899 is day zero of the platform's dates, so such a value prints as a bare time,
    // "0:00:00" at midnight.
    const bool dayZero = d.year == 1899 && d.month == 12 && d.day == 30;
    const bool midnight = d.hour == 0 && d.minute == 0 && d.second == 0;
    if (dayZero)
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d", d.hour, d.minute, d.second);
    else if (midnight)
        std::snprintf(buf, sizeof buf, "%d-%d-%d", d.year, d.month, d.day);
    else
        std::snprintf(buf, sizeof buf, "%d-%d-%d %d:%02d:%02d", d.year, d.month, d.day, d.hour,
                      d.minute, d.second);
    return buf;
}

std::string PlatformDecimalText(const std::string& decimalText) {
    std::string s;
    for (char c : decimalText)
        if (c != ' ' && c != '\t') s += c;
    // An exponent sends the text through a double: "1.5E3" becomes "1500", and digits past the
    // fifteenth are rounded away.
    if (s.find_first_of("eE") != std::string::npos)
        return PlatformVariantText(adodb::Variant::R8(std::strtod(s.c_str(), nullptr)));
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    auto dot = s.find('.');
    // Zeros are cut only behind a point: "1.500" gives "1.5" and "2.00" gives "2", while "100"
    // stays.
    if (dot != std::string::npos) {
        while (s.size() > dot + 1 && s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    size_t lead = 0;  // "007.5" as "7.5", ".5" as "0.5"
    while (lead + 1 < s.size() && s[lead] == '0' && s[lead + 1] != '.') ++lead;
    s.erase(0, lead);
    if (s.empty() || s[0] == '.') s = "0" + s;
    // "-0.00" has shrunk to "0" by now and must not get its sign back.
    if (s == "0") negative = false;
    if (negative) s.insert(s.begin(), '-');
    return s;
}

std::string PlatformVariantText(const adodb::Variant& v) {
    switch (v.vt()) {
    case adodb::VT_EMPTY:
    case adodb::VT_NULL: return "";
    case adodb::VT_I2: return std::to_string(v.AsI2());
    case adodb::VT_I4: return std::to_string(v.AsI4());
    case adodb::VT_UI1: return std::to_string(v.AsUI1());
    case adodb::VT_R8: return printed("%.15G", v.AsR8());
    case adodb::VT_BOOL: return v.BoolRaw() ? "-1" : "0";
    case adodb::VT_DATE: return PlatformDateText(v.AsDate());
    case adodb::VT_BSTR: return v.AsStr();
    case adodb::VT_DECIMAL: return PlatformDecimalText(v.AsDec().text);
    default: return "";  // byte arrays
    }
}

std::string VariantToText(const adodb::Variant& v) {
    switch (v.vt()) {
    case adodb::VT_EMPTY:
    case adodb::VT_NULL: return "";
    case adodb::VT_I4: return printed("%d", v.AsI4());
    case adodb::VT_UI1: return printed("%d", static_cast<int>(v.AsUI1()));
    case adodb::VT_R8: return printed("%f", v.AsR8());
    case adodb::VT_BSTR: return v.AsStr();
    default: return PlatformVariantText(v);
    }
}

}  // namespace dataaccess
