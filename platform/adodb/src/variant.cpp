/*
 * Pairs an OLE type tag, vt_, with a storage alternative, v_. The factories set both together,
 * while the readers look only at the alternative v_ holds and give zero, false or an empty value
 * when it is another one. Integers, booleans and bytes share one int64_t slot, so each of their
 * readers accepts a value made by the others.
 */
#include "adodb/variant.h"

#include <charconv>

namespace adodb {

double Decimal::ToDouble() const {
    // from_chars never looks at the locale, so "12.50" reads the same under
    // every regional setting.
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    // from_chars rejects a leading plus, so without this skip "+1.5" would read as 0.0.
    if (b < e && *b == '+') ++b;
    double v = 0.0;
    // Text after the number is ignored, and v stays 0.0 when no number can be read or it is out of
    // range.
    std::from_chars(b, e, v);
    return v;
}

Variant Variant::Null() {
    Variant v;
    v.vt_ = VT_NULL;
    return v;
}

Variant Variant::I2(int16_t x) {
    Variant v;
    v.vt_ = VT_I2;
    v.v_ = static_cast<int64_t>(x);
    return v;
}

Variant Variant::I4(int32_t x) {
    Variant v;
    v.vt_ = VT_I4;
    v.v_ = static_cast<int64_t>(x);
    return v;
}

Variant Variant::R8(double x) {
    Variant v;
    v.vt_ = VT_R8;
    v.v_ = x;
    return v;
}

Variant Variant::Bool(bool x) {
    Variant v;
    v.vt_ = VT_BOOL;
    // True is held as -1, the VARIANT_BOOL form that BoolRaw hands out.
    v.v_ = static_cast<int64_t>(x ? -1 : 0);
    return v;
}

Variant Variant::UI1(uint8_t x) {
    Variant v;
    v.vt_ = VT_UI1;
    v.v_ = static_cast<int64_t>(x);
    return v;
}

Variant Variant::Date(const win::DateTime& x) {
    Variant v;
    v.vt_ = VT_DATE;
    v.v_ = x;
    return v;
}

Variant Variant::Str(std::string x) {
    Variant v;
    v.vt_ = VT_BSTR;
    v.v_ = std::move(x);
    return v;
}

Variant Variant::Dec(Decimal x) {
    Variant v;
    v.vt_ = VT_DECIMAL;
    v.v_ = std::move(x);
    return v;
}

Variant Variant::Blob(Bytes x) {
    Variant v;
    v.vt_ = VT_ARRAY_UI1;
    v.v_ = std::move(x);
    return v;
}

namespace {
int64_t intOf(const auto& storage) {
    if (auto* p = std::get_if<int64_t>(&storage)) return *p;
    return 0;
}
}  // namespace

// Narrowing keeps the low bits: I4(70000) reads here as 4464.
int16_t Variant::AsI2() const { return static_cast<int16_t>(intOf(v_)); }
int32_t Variant::AsI4() const { return static_cast<int32_t>(intOf(v_)); }
bool Variant::AsBool() const { return intOf(v_) != 0; }
int16_t Variant::BoolRaw() const { return static_cast<int16_t>(intOf(v_)); }
uint8_t Variant::AsUI1() const { return static_cast<uint8_t>(intOf(v_)); }

double Variant::AsR8() const {
    if (auto* p = std::get_if<double>(&v_)) return *p;
    return 0.0;
}

const win::DateTime& Variant::AsDate() const {
    // Static, because the returned reference must outlive the call.
    static const win::DateTime none{};
    if (auto* p = std::get_if<win::DateTime>(&v_)) return *p;
    return none;
}

const std::string& Variant::AsStr() const {
    static const std::string none;
    if (auto* p = std::get_if<std::string>(&v_)) return *p;
    return none;
}

const Decimal& Variant::AsDec() const {
    static const Decimal none{};
    if (auto* p = std::get_if<Decimal>(&v_)) return *p;
    return none;
}

const Bytes& Variant::AsBytes() const {
    static const Bytes none;
    if (auto* p = std::get_if<Bytes>(&v_)) return *p;
    return none;
}

Bytes Variant::TakeBytes() {
    if (auto* p = std::get_if<Bytes>(&v_)) {
        Bytes out = std::move(*p);
        // A moved-from vector has unspecified contents; clearing leaves an empty blob that is
        // still tagged VT_ARRAY_UI1.
        p->clear();
        return out;
    }
    return {};
}

}  // namespace adodb
