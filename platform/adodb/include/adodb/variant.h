#pragma once
// The variant value of a field or a parameter, with the variant types that the
// data layer branches on.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "win/datetime.h"

namespace adodb {

enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_DECIMAL = 14,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
    VT_ARRAY_UI1 = VT_ARRAY | VT_UI1,  // a byte array (BLOB contents)
};

// A decimal number kept as its exact text ("-12.50"), as the server gave it.
struct Decimal {
    std::string text;
    double ToDouble() const;
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

using Bytes = std::vector<uint8_t>;

class Variant {
public:
    Variant() = default;  // VT_EMPTY
    static Variant Null();
    static Variant I2(int16_t v);
    static Variant I4(int32_t v);
    static Variant R8(double v);
    static Variant Bool(bool v);  // stored as -1 / 0
    static Variant UI1(uint8_t v);
    static Variant Date(const win::DateTime& v);
    static Variant Str(std::string v);
    static Variant Dec(Decimal v);
    static Variant Blob(Bytes v);

    // Convenience for parameter lists: Variant(5), Variant("text"), Variant(2.5).
    Variant(int v) : Variant(I4(v)) {}
    Variant(double v) : Variant(R8(v)) {}
    Variant(const char* v) : Variant(Str(v)) {}
    Variant(std::string v) : Variant(Str(std::move(v))) {}
    Variant(const win::DateTime& v) : Variant(Date(v)) {}

    VarType vt() const { return vt_; }
    bool IsNull() const { return vt_ == VT_NULL; }
    bool IsEmpty() const { return vt_ == VT_EMPTY; }

    // Raw accessors: each reads the member that the variant type uses, without
    // conversion (an I2 read by AsI4 gives the sign-extended value).
    int16_t AsI2() const;
    int32_t AsI4() const;
    double AsR8() const;
    bool AsBool() const;        // VT_BOOL value != 0
    int16_t BoolRaw() const;    // VT_BOOL as stored: -1 or 0
    uint8_t AsUI1() const;
    const win::DateTime& AsDate() const;
    const std::string& AsStr() const;
    const Decimal& AsDec() const;
    const Bytes& AsBytes() const;
    Bytes TakeBytes();  // moves the byte array out

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    using Storage = std::variant<std::monostate, int64_t, double, win::DateTime, std::string,
                                 Decimal, Bytes>;
    VarType vt_ = VT_EMPTY;
    Storage v_;
};

using Params = std::vector<Variant>;

}  // namespace adodb
