/*
 * Runs free-form SQL and script files, and reads query results as plain texts. ExecuteSQL is the
 * writing path: it brings its own transaction unless the caller has one open, and ExecSqlFile
 * feeds it a script stripped by ReadSqlScript. The readers open a recordset through openQuery and
 * clear their output on a read error, so a failure leaves no partial rows. IsPlainIdentifier
 * screens names that have to be spliced into SQL text.
 */
#include "dbops/sql/generic.h"

#include <cctype>
#include <sstream>

#include "dataaccess/variant_text.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "win/files.h"
#include "win/gbk.h"

namespace dbops {

using dataaccess::CAdoRecordset;

namespace {

constexpr size_t kErrorTextBytes = 255;

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool ExecuteSQL(Conn& conn, const std::string& sql, std::string* errorText,
                const adodb::Params& params) {
    if (!conn.ok()) return false;
    adodb::ConnectionPtr c = conn.connection();
    // A transaction already open belongs to the caller: it is neither committed nor rolled back
    // here, even when the statement fails.
    const bool own = !c->InTransaction();
    try {
        if (own) c->BeginTrans();
    } catch (const adodb::ComError&) {
        return false;
    }
    std::string error;
    if (conn.db().Execute(sql, &error, params)) {
        if (!own) return true;
        try {
            c->CommitTrans();
            return true;
        } catch (const adodb::ComError&) {
            try {
                // A failed commit may or may not have ended the transaction, so its state is asked
                // before rolling back.
                if (c->InTransaction()) c->RollbackTrans();
            } catch (const adodb::ComError&) {
            }
            return false;
        }
    }
    // Text is handed out for a failed statement; a failed begin or commit returns false and leaves
    // errorText as it was.
    if (errorText) *errorText = win::gbkTruncate(error, kErrorTextBytes);
    if (own) {
        try {
            c->RollbackTrans();
        } catch (const adodb::ComError&) {
        }
    }
    return false;
}

bool ReadSqlScript(const std::string& path, std::string& script) {
    const auto text = win::ReadRegularFile(path);
    if (!text) return false;
    std::istringstream in(*text);
    script.clear();
    bool inBlock = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = TrimWhiteSpace(line);
        if (inBlock) {
            // A line that closes the comment ends it and goes with it.
            if (t.find("*/") != std::string::npos) inBlock = false;
            continue;
        }
        // Works line by line: a comment that follows SQL on the same line is kept.
        if (t.empty() || startsWith(t, "--")) continue;
        if (startsWith(t, "/*")) {
            if (t.find("*/", 2) == std::string::npos) inBlock = true;
            continue;
        }
        if (startsWith(t, "*/")) continue;
        script += t;
        script += '\n';
    }
    return true;
}

int ExecSqlFile(Conn& conn, const std::string& path, std::string& errorText) {
    std::string script;
    if (!ReadSqlScript(path, script)) return 0;
    std::string error;
    // The whole script goes out as one statement text, in a single transaction. An unreadable file
    // returned 0 above without touching errorText.
    if (ExecuteSQL(conn, script, &error)) return 1;
    errorText = error;
    return 0;
}

namespace {

// Opens sql for the generic readers; rows are read by the caller.
bool openQuery(Conn& conn, CAdoRecordset& rs, const std::string& sql, const adodb::Params& params) {
    if (!conn.ok()) return false;
    return rs.Open(conn.connection(), sql, params);
}

std::string fieldText(const adodb::RecordsetPtr& rs, long index) {
    return stmt::Text(rs->Fields(index).Value());
}

}  // namespace

bool GetAFieldValue(Conn& conn, const std::string& sql, std::vector<std::string>& values,
                    const adodb::Params& params) {
    values.clear();
    CAdoRecordset rs;
    if (!openQuery(conn, rs, sql, params)) return false;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        while (!r->adoEOF()) {
            // Takes the first column of each row; further columns are ignored.
            values.push_back(fieldText(r, 0));
            r->MoveNext();
        }
    } catch (const adodb::ComError&) {
        values.clear();
        return false;
    }
    return true;
}

bool GetRecordsetValue(Conn& conn, int columns, const std::string& sql,
                       std::vector<std::string>& values, const adodb::Params& params) {
    values.clear();
    CAdoRecordset rs;
    if (!openQuery(conn, rs, sql, params)) return false;
    if (columns <= 0) return true;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        // A query with another number of columns counts as success with no values, so an empty
        // result does not prove that there were no rows.
        if (r->FieldCount() != columns) return true;
        while (!r->adoEOF()) {
            // Rows are laid end to end: with 2 columns, the second column of the third row is
            // values[2 * 2 + 1] = values[5].
            for (int c = 0; c < columns; ++c) values.push_back(fieldText(r, c));
            r->MoveNext();
        }
    } catch (const adodb::ComError&) {
        values.clear();
        return false;
    }
    return true;
}

bool IsPlainIdentifier(const std::string& name) {
    std::string n = name;
    // One surrounding pair of brackets is allowed: "[Order]" and "tbl_1" pass, while "[]", "1a",
    // "a b" and "dbo.t" fail.
    if (n.size() >= 2 && n.front() == '[' && n.back() == ']') n = n.substr(1, n.size() - 2);
    if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) return false;
    // Bytes from 0x80 up are refused by number, because isalnum depends on the locale.
    for (unsigned char c : n)
        if (!(std::isalnum(c) || c == '_') || c >= 0x80) return false;
    return true;
}

int GetTableNewId(Conn& conn, const std::string& column, const std::string& table) {
    if (!conn.ok()) return -1;
    if (!IsPlainIdentifier(column) || !IsPlainIdentifier(table)) return -1;
    // Inside a caller's transaction the id is held for it until that ends.
    if (conn.inTransaction()) return AllocateId(conn, table, column);
    CAdoRecordset rs;
    // Outside a transaction the next number is merely read, not held for the caller.
    if (!rs.Open(conn.connection(), "Select max(" + column + ") as maxid from " + table,
                 adodb::adOpenDynamic, adodb::adLockReadOnly, adodb::adUseServer))
        return -1;
    int maxid = 0;
    if (!rs.GetFieldValue(std::string("maxid"), maxid)) return -1;
    return maxid + 1;
}

}  // namespace dbops
