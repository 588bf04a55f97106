/*
 * Holds the statement layer: scoped transactions and savepoints, statement runners, and
 * conversions between database values and C++ types. Reads go through Rows, which loads the whole
 * result into memory; TextRows, AnyRow and FirstValue build on it and pass its failure on. Run and
 * Rows both report error texts to NoteMovedOutRefusal, and a Transaction that really begins one
 * clears what was noted. Money is converted to whole hundredths by FenOf and back by FenValue.
 */
#include "dbops/sql/statements.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "adodb/error.h"
#include "dataaccess/variant_text.h"
#include "dbops/projects/moved_out.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "win/datetime.h"
#include "win/gbk.h"

namespace dbops {

using adodb::ComError;
using adodb::Variant;

adodb::Variant DateParam(const std::string& text) {
    if (const auto when = win::DateTime::Parse(TrimWhiteSpace(text))) return adodb::Variant(*when);
    // Text that does not parse as a date is bound unchanged, which leaves the decision to the
    // server.
    return adodb::Variant(text);
}

namespace stmt {

Transaction::Transaction(Conn& c) : conn_(c) {
    if (!c.ok()) return;
    try {
        // Inside an open transaction this object just joins it: own_ is false, yet begun_ still
        // becomes true, so nested code runs the same way.
        own_ = !c.connection()->InTransaction();
        if (own_) c.connection()->BeginTrans();
        // A refusal told of belongs to an earlier write.
        if (own_) ClearMovedOutRefusal();
        begun_ = true;
    } catch (const ComError&) {
        begun_ = false;
    }
}

Transaction::~Transaction() { rollback(); }

bool Transaction::commit() {
    if (!begun_) return false;
    if (!own_) {
        // A joined transaction is not committed here; success means that its owner may still
        // commit or undo the work.
        begun_ = false;
        return true;
    }
    try {
        conn_.connection()->CommitTrans();
        begun_ = false;
        return true;
    } catch (const ComError&) {
        // begun_ is still true at this point, which lets rollback() act after the failed commit.
        rollback();
        return false;
    }
}

void Transaction::rollback() {
    if (!begun_) return;
    // Cleared before the server call, so the destructor does nothing after an explicit rollback.
    begun_ = false;
    // Leaving a joined transaction undoes nothing; the owner has to roll back when the nested work
    // failed.
    if (!own_) return;
    try {
        conn_.connection()->RollbackTrans();
    } catch (const ComError&) {
        // Nothing more can be done; the server drops the transaction with the session.
    }
}

Savepoint::Savepoint(Conn& c, std::string name) : conn_(c), name_(std::move(name)) {
    // Without an open transaction no savepoint is set, and keep() then returns false.
    if (!c.ok() || !c.connection()->InTransaction()) return;
    try {
        c.connection()->Savepoint(name_);
        begun_ = true;
    } catch (const ComError&) {
        begun_ = false;
    }
}

Savepoint::~Savepoint() { rollback(); }

bool Savepoint::keep() {
    if (!begun_) return false;
    // Cleared before the release: if that fails, the destructor will not roll back to the
    // savepoint, and the caller learns of it from the false result.
    begun_ = false;
    try {
        conn_.connection()->ReleaseSavepoint(name_);
        return true;
    } catch (const ComError&) {
        return false;
    }
}

void Savepoint::rollback() {
    if (!begun_) return;
    begun_ = false;
    try {
        conn_.connection()->RollbackToSavepoint(name_);
    } catch (const ComError&) {
        // A lost session has taken the whole transaction with it.
    }
}

bool Run(Conn& c, const std::string& sql, const adodb::Params& params, std::string* errorText) {
    if (!c.ok()) return false;
    std::string error;
    if (c.db().Execute(sql, &error, params)) return true;
    NoteMovedOutRefusal(error);
    if (errorText) *errorText = error;
    return false;
}

std::optional<std::vector<Row>> Rows(Conn& c, const std::string& sql,
                                     const adodb::Params& params, int columns) {
    // Failure is nullopt and a query without rows is an empty vector; callers must tell the two
    // apart.
    if (!c.ok()) return std::nullopt;
    try {
        auto rs = adodb::Recordset::Create();
        rs->SetCursorLocation(adodb::adUseClient);
        rs->Open(sql, c.connection(), adodb::adOpenForwardOnly, adodb::adLockReadOnly,
                 adodb::adCmdText, params);
        // Too few columns is a failure, since the loop below reads by index; extra columns are
        // ignored.
        if (rs->FieldCount() < columns) return std::nullopt;
        std::vector<Row> rows;
        while (!rs->adoEOF()) {
            Row r;
            r.reserve(columns);
            for (int i = 0; i < columns; ++i) r.push_back(rs->Fields(long{i}).Value());
            rows.push_back(std::move(r));
            rs->MoveNext();
        }
        rs->Close();
        return rows;
    } catch (const ComError& e) {
        NoteMovedOutRefusal(e.Description());
        return std::nullopt;
    }
}

std::optional<std::vector<std::vector<std::string>>> TextRows(Conn& c, const std::string& sql,
                                                              const adodb::Params& params, int columns) {
    const auto rows = Rows(c, sql, params, columns);
    if (!rows) return std::nullopt;
    std::vector<std::vector<std::string>> out;
    out.reserve(rows->size());
    for (const Row& row : *rows) {
        std::vector<std::string> texts;
        texts.reserve(row.size());
        for (const auto& v : row) texts.push_back(Text(v));
        out.push_back(std::move(texts));
    }
    return out;
}

int AnyRow(Conn& c, const std::string& sql, const adodb::Params& params) {
    const auto rows = Rows(c, sql, params, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : 1;
}

int FirstValue(Conn& c, const std::string& sql, const adodb::Params& params, Variant& value) {
    const auto rows = Rows(c, sql, params, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    // Written just when a row was found. The value may still be null, so a result of 1 means a
    // row, not a filled column.
    value = (*rows)[0][0];
    return 1;
}

std::string IdList(const std::vector<int>& ids) {
    std::string list;
    // Ids 3, 7 and 9 give "3,7,9". No ids give an empty text, which SQL does not accept inside IN
    // (), so callers must handle that case first.
    for (int id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    return list;
}

std::string IdList(const std::vector<unsigned>& ids) { return IdList(std::vector<int>(ids.begin(), ids.end())); }

// Trailing blanks go, leading ones stay; texts that differ just in padding at the end therefore
// compare equal.
std::string Text(const Variant& v) { return TrimWhiteSpace(dataaccess::VariantToText(v), TrimEnds::Trailing); }

int IntOf(const Variant& v) {
    switch (v.vt()) {
    case adodb::VT_EMPTY:
    // A null reads as 0 and cannot be told from a stored 0, which suits MAX over an empty table.
    case adodb::VT_NULL: return 0;
    case adodb::VT_I2:
    case adodb::VT_I4:
    case adodb::VT_UI1: return v.AsI4();
    default: return AtoiLike(Text(v));
    }
}

double RealOf(const Variant& v) {
    switch (v.vt()) {
    case adodb::VT_EMPTY:
    case adodb::VT_NULL: return 0.0;
    case adodb::VT_R8: return v.AsR8();
    case adodb::VT_DECIMAL: return v.AsDec().ToDouble();
    case adodb::VT_I2:
    case adodb::VT_I4:
    case adodb::VT_UI1: return v.AsI4();
    default: return std::strtod(Text(v).c_str(), nullptr);
    }
}

long long FenOf(const Variant& v) {
    if (v.vt() == adodb::VT_DECIMAL) {
        // Both engines give the column's two places; read them as digits, so
        // no binary fraction comes between the stored amount and the sum.
        const std::string& t = v.AsDec().text;
        size_t i = 0;
        const bool negative = i < t.size() && t[i] == '-';
        // The sign is set aside and applied at the end, so "-0.50" keeps it although its whole
        // part is 0.
        if (negative || (i < t.size() && t[i] == '+')) ++i;
        long long whole = 0;
        for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i)
            whole = whole * 10 + (t[i] - '0');
        int cents = 0, places = 0;
        if (i < t.size() && t[i] == '.') {
            for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) {
                // A third decimal digit switches to rounding: "1.236" gives 124.
                if (places == 2) return std::llround(v.AsDec().ToDouble() * 100.0);
                cents = cents * 10 + (t[i] - '0');
                ++places;
            }
        }
        // Pads missing places: "-12.5" has whole 12 and cents 5, which becomes 50, so the result
        // is -(1200 + 50) = -1250.
        for (; places < 2; ++places) cents *= 10;
        const long long fen = whole * 100 + cents;
        return negative ? -fen : fen;
    }
    if (v.IsNull() || v.IsEmpty()) return 0;
    return std::llround(RealOf(v) * 100.0);
}

Variant FenValue(long long fen) {
    // The magnitude is taken in unsigned arithmetic, because negating the smallest long long would
    // overflow.
    const unsigned long long a = fen < 0 ? 0ULL - static_cast<unsigned long long>(fen)
                                         : static_cast<unsigned long long>(fen);
    char buf[32];
    // Built from integers, so no rounding occurs: -1250 gives "-12.50" and 5 gives "0.05".
    std::snprintf(buf, sizeof buf, "%s%llu.%02llu", fen < 0 ? "-" : "", a / 100, a % 100);
    return Variant::Dec({buf});
}

std::string StoredText(const Variant& v, size_t maxBytes) {
    if (v.IsNull() || v.IsEmpty()) return {};
    // A string value keeps its trailing blanks here, unlike in Text; other types go through Text.
    // Both are cut to maxBytes.
    return win::gbkTruncate(v.vt() == adodb::VT_BSTR ? v.AsStr() : Text(v), maxBytes);
}

}  // namespace stmt

}  // namespace dbops
