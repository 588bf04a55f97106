/*
 * Wraps one ADO recordset so that opening, updating and reading fields answer with a bool and a
 * dumped error instead of an exception. After Open, callers step through rows on m_pRecordset
 * itself, and the typed getters fetch the current row's field through readValue and convert it by
 * its variant type. The getters differ in the types they accept and in what they leave in the
 * caller's value. IsFieldNull and the two counts catch nothing, so their errors reach the caller.
 */
#include <cstdio>

#include "dataaccess/ado_wrapper.h"
#include "dataaccess/profile.h"
#include "module_state.h"

namespace dataaccess {

using adodb::ComError;
using adodb::Variant;

CAdoRecordset::CAdoRecordset() : m_pRecordset(adodb::Recordset::Create()) {}

// An exception leaving a destructor would end the program, so an ADO error from closing is dropped
// here, without the dump that Close makes.
CAdoRecordset::~CAdoRecordset() {
    try {
        if (IsOpen()) m_pRecordset->Close();
    } catch (const ComError&) {
    }
}

void CAdoRecordset::DumpComError(const ComError& e) { detail::DumpComErrorOf("CAdoRecordset", e); }

bool CAdoRecordset::Open(const adodb::ConnectionPtr& connection, const std::string& sql,
                         const adodb::Params& params) {
    // The object can be reused for another query, and ADO refuses to open a recordset that is
    // already open.
    Close();
    try {
        // Thrown to land in the catch below, so a null connection is dumped and answered with
        // false like a failed query.
        if (!connection) throw ComError(adodb::hr::ObjectClosed, "ADODB.Recordset", "No connection.");
        m_pRecordset->Open(sql, connection, adodb::adOpenDynamic, adodb::adLockBatchOptimistic,
                           adodb::adCmdText, params);
        return true;
    } catch (const ComError& e) {
        DumpComError(e);
        return false;
    }
}

bool CAdoRecordset::Open(const adodb::ConnectionPtr& connection, const std::string& sql,
                         long cursorType, long lockType, long cursorLocation,
                         const adodb::Params& params) {
    Close();
    try {
        if (!connection) throw ComError(adodb::hr::ObjectClosed, "ADODB.Recordset", "No connection.");
        // ADO takes the cursor location when the recordset opens, so it has to be set before Open.
        m_pRecordset->SetCursorLocation(cursorLocation);
        m_pRecordset->Open(sql, connection, cursorType, lockType, adodb::adCmdText, params);
        return true;
    } catch (const ComError& e) {
        DumpComError(e);
        return false;
    }
}

bool CAdoRecordset::IsOpen() const {
    return m_pRecordset && m_pRecordset->State() != adodb::adStateClosed;
}

void CAdoRecordset::Close() {
    try {
        if (IsOpen()) m_pRecordset->Close();
    } catch (const ComError& e) {
        DumpComError(e);
    }
}

long CAdoRecordset::GetFieldCount() const { return m_pRecordset->FieldCount(); }

// A count that ADO knows leaves the cursor where it is; the walk ends back on the first row, so a
// caller in the middle of reading loses its place.
long CAdoRecordset::GetRecordCount() {
    long count = m_pRecordset->RecordCount();
    if (count != -1) return count;
    // A server-side dynamic cursor does not know its size: walk it.
    count = 0;
    if (!m_pRecordset->adoEOF()) m_pRecordset->MoveFirst();
    while (!m_pRecordset->adoEOF()) {
        ++count;
        m_pRecordset->MoveNext();
    }
    if (count > 0) m_pRecordset->MoveFirst();
    return count;
}

namespace {

// Reads a field's value; a caught error leaves the caller's value as it was.
template <class Locate>
bool readValue(Locate&& locate, Variant& out) {
    try {
        out = locate().Value();
        return true;
    } catch (const ComError& e) {
        detail::DumpComErrorOf("CAdoRecordset", e);
        return false;
    }
}

// The integer getters' rule: 16-bit and boolean values sign-extended, 32-bit whole.
bool intOf(const Variant& v, int& value) {
    // VARIANT_TRUE is -1 in COM, so a true bit column reads as -1 and not 1. An unlisted type sets
    // 0 and gives false; VT_UI1 is one of them, though longOf reads it.
    switch (v.vt()) {
    case adodb::VT_EMPTY:
    case adodb::VT_NULL: value = 0; return true;
    case adodb::VT_I2: value = v.AsI2(); return true;
    case adodb::VT_I4: value = v.AsI4(); return true;
    case adodb::VT_BOOL: value = v.BoolRaw(); return true;
    default: value = 0; return false;
    }
}

// The long getters test no type; the columns read this way are integers, and
// anything else reads as 0.
long longOf(const Variant& v) {
    switch (v.vt()) {
    case adodb::VT_I2: return v.AsI2();
    case adodb::VT_I4: return v.AsI4();
    case adodb::VT_BOOL: return v.BoolRaw();
    case adodb::VT_UI1: return v.AsUI1();
    default: return 0;
    }
}

}  // namespace

// NULL and unlisted types, text included, give 0.0 with true; false means only that the field
// could not be read. A date becomes its OLE day number, so 1 January 1900 gives 2.0.
bool CAdoRecordset::GetFieldValue(const std::string& name, double& value) {
    Variant v;
    if (!readValue([&] { return m_pRecordset->Fields(name); }, v)) return false;
    switch (v.vt()) {
    case adodb::VT_NULL:
    case adodb::VT_EMPTY: value = 0.0; break;
    case adodb::VT_R8: value = v.AsR8(); break;
    case adodb::VT_DECIMAL: value = v.AsDec().ToDouble(); break;
    // Amount columns arrive as VT_R8 or VT_DECIMAL; an integer expression keeps its number.
    case adodb::VT_I2:
    case adodb::VT_I4:
    case adodb::VT_BOOL:
    case adodb::VT_UI1: value = static_cast<double>(longOf(v)); break;
    case adodb::VT_DATE: value = v.AsDate().ToOle(); break;
    default: value = 0.0; break;
    }
    return true;
}

bool CAdoRecordset::GetFieldValue(const std::string& name, long& value) {
    Variant v;
    if (!readValue([&] { return m_pRecordset->Fields(name); }, v)) return false;
    value = longOf(v);
    return true;
}

bool CAdoRecordset::GetFieldValue(short index, long& value) {
    Variant v;
    if (!readValue([&] { return m_pRecordset->Fields(long{index}); }, v)) return false;
    value = longOf(v);
    return true;
}

bool CAdoRecordset::GetFieldValue(const std::string& name, int& value) {
    Variant v;
    if (!readValue([&] { return m_pRecordset->Fields(name); }, v)) return false;
    return intOf(v, value);
}

bool CAdoRecordset::GetFieldValue(short index, int& value) {
    Variant v;
    if (!readValue([&] { return m_pRecordset->Fields(long{index}); }, v)) return false;
    return intOf(v, value);
}

// NULL leaves the caller's text as it was and gives true, so a string reused across rows keeps the
// previous row's text unless the caller clears it.
bool CAdoRecordset::GetFieldValue(const std::string& name, std::string& value) {
    Variant v;
    if (!readValue([&] { return m_pRecordset->Fields(name); }, v)) return false;
    switch (v.vt()) {
    case adodb::VT_EMPTY:
    case adodb::VT_NULL: return true;
    case adodb::VT_I4: value = std::to_string(v.AsI4()); return true;
    case adodb::VT_DATE:
        // 5 March 2024 becomes 2024年3月5日, without zero padding. With the profile flag off, a date
        // leaves the text as it was.
        if (CurrentProfile().chineseDateText) {
            const auto& d = v.AsDate();
            char buf[64];
            std::snprintf(buf, sizeof buf, "%d年%d月%d日", d.year, d.month, d.day);
            value = buf;
        }
        return true;
    case adodb::VT_BSTR: value = v.AsStr(); return true;
    default: value.clear(); return false;
    }
}

// Narrower than the getter by name: a 32-bit integer gives false instead of digits, a date is not
// formatted, and a refused type leaves the text alone instead of clearing it.
bool CAdoRecordset::GetFieldValue(short index, std::string& value) {
    Variant v;
    if (!readValue([&] { return m_pRecordset->Fields(long{index}); }, v)) return false;
    switch (v.vt()) {
    case adodb::VT_EMPTY:
    case adodb::VT_NULL:
    case adodb::VT_DATE: return true;
    case adodb::VT_BSTR: value = v.AsStr(); return true;
    default: return false;
    }
}

// Only a date is stored; NULL or another type leaves the value alone and still gives true.
bool CAdoRecordset::GetFieldValue(const std::string& name, win::DateTime& value) {
    Variant v;
    if (!readValue([&] { return m_pRecordset->Fields(name); }, v)) return false;
    if (v.vt() == adodb::VT_DATE) value = v.AsDate();
    return true;
}

// VT_EMPTY does not count as null here.
bool CAdoRecordset::IsFieldNull(const std::string& name) {
    return m_pRecordset->Fields(name).Value().vt() == adodb::VT_NULL;
}

bool CAdoRecordset::IsFieldNull(short index) {
    return m_pRecordset->Fields(long{index}).Value().vt() == adodb::VT_NULL;
}

bool CAdoRecordset::Update() {
    try {
        m_pRecordset->Update();
        return true;
    } catch (const ComError& e) {
        DumpComError(e);
        return false;
    }
}

}  // namespace dataaccess
