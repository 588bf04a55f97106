/*
 * Runs SQL text and script files on a connection and turns query results into plain strings and
 * ints, together with the trimming and number parsing that this takes. Writes go through
 * ExecuteSQL, which opens a transaction only when none is running, so it works alone and inside a
 * caller's transaction. A script file is first reduced to its statement lines and then sent as one
 * text. The readers open a recordset, walk it and turn ADO errors met on the way into a failed
 * return value. The link-server test chains several such reads and stops at the first that settles
 * the answer.
 */
#include "dbops/generic.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "dataaccess/connection_settings.h"
#include "dataaccess/variant_text.h"
#include "win/gbk.h"
#include "win/profile.h"

namespace dbops {

using dataaccess::CAdoRecordset;

namespace {

constexpr size_t kErrorTextBytes = 255;

bool isBlank(unsigned char c) { return std::isspace(c) != 0; }

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::string TrimRight(std::string s) {
    while (!s.empty() && isBlank(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

std::string Trim(const std::string& s) {
    size_t b = 0;
    while (b < s.size() && isBlank(static_cast<unsigned char>(s[b]))) ++b;
    return TrimRight(s.substr(b));
}

// Blanks and one sign may lead, and parsing ends at the first non-digit: "12abc" gives 12, " -7"
// gives -7, and "" or "abc" gives 0.
int AtoiLike(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && isBlank(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) break;  // atoi's overflow is undefined: clamp
    }
    // The loop leaves v at 21474836489 or less, which fits long long. "2147483648" therefore ends
    // as INT_MAX, and with a minus sign as INT_MIN.
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return static_cast<int>(v);
}

// True means the statement ran and, when the transaction was begun here, was also committed.
// errorText is written only when the statement itself fails; a bad connection, a failed begin or a
// failed commit leaves it as it was.
bool ExecuteSQL(Conn& conn, const std::string& sql, std::string* errorText,
                const adodb::Params& params) {
    if (!conn.ok()) return false;
    adodb::ConnectionPtr c = conn.connection();
    // Inside a caller's transaction nothing is begun, committed or rolled back here, so after a
    // failed statement the caller decides what happens to the earlier work.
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
                // A failed commit may already have ended the transaction, so the rollback is tried
                // only while one is still open.
                if (c->InTransaction()) c->RollbackTrans();
            } catch (const adodb::ComError&) {
            }
            return false;
        }
    }
    if (errorText) *errorText = win::gbkTruncate(error, kErrorTextBytes);
    if (own) {
        try {
            // A rollback error is swallowed: the caller gets false either way, and errorText keeps
            // the statement's own error.
            c->RollbackTrans();
        } catch (const adodb::ComError&) {
        }
    }
    return false;
}

bool ReadSqlScript(const std::string& path, std::string& script) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Cleared only after the file has opened, so a wrong path leaves the caller's text alone.
    script.clear();
    bool inBlock = false;
    std::string line;
    while (std::getline(in, line)) {
        // The stream is binary, so a CRLF file leaves '\r' at the end of the line; Trim takes it
        // off.
        const std::string t = Trim(line);
        if (inBlock) {
            // A line that closes the comment ends it and goes with it.
            if (t.find("*/") != std::string::npos) inBlock = false;
            continue;
        }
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

// Returns 1 on success and 0 otherwise. An unreadable file also gives 0 but leaves errorText
// unchanged.
int ExecSqlFile(Conn& conn, const std::string& path, std::string& errorText) {
    std::string script;
    if (!ReadSqlScript(path, script)) return 0;
    std::string error;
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
    return TrimRight(dataaccess::VariantToText(rs->Fields(index).Value()));
}

}  // namespace

// Collects the first column of each row. A query without rows succeeds with an empty list, and an
// error halfway empties the list so that no partial result is taken for a full one.
bool GetAFieldValue(Conn& conn, const std::string& sql, std::vector<std::string>& values,
                    const adodb::Params& params) {
    values.clear();
    CAdoRecordset rs;
    if (!openQuery(conn, rs, sql, params)) return false;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        while (!r->adoEOF()) {
            values.push_back(fieldText(r, 0));
            r->MoveNext();
        }
    } catch (const adodb::ComError&) {
        values.clear();
        return false;
    }
    return true;
}

// The rows are laid end to end: two columns with rows (a, b) and (c, d) give a, b, c, d, so column
// c of row r is at r * columns + c.
bool GetRecordsetValue(Conn& conn, int columns, const std::string& sql,
                       std::vector<std::string>& values, const adodb::Params& params) {
    values.clear();
    CAdoRecordset rs;
    if (!openQuery(conn, rs, sql, params)) return false;
    if (columns <= 0) return true;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        // Another column count than expected returns true with no values, so callers have to check
        // the size as well as the result.
        if (r->FieldCount() != columns) return true;
        while (!r->adoEOF()) {
            for (int c = 0; c < columns; ++c) values.push_back(fieldText(r, c));
            r->MoveNext();
        }
    } catch (const adodb::ComError&) {
        values.clear();
        return false;
    }
    return true;
}

// Accepts ASCII letters, digits and underscores, not starting with a digit, with or without one
// pair of brackets: "id" and "[id]" pass, "[]", "1a" and "a b" do not.
bool IsPlainIdentifier(const std::string& name) {
    std::string n = name;
    if (n.size() >= 2 && n.front() == '[' && n.back() == ']') n = n.substr(1, n.size() - 2);
    if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) return false;
    for (unsigned char c : n)
        if (!(std::isalnum(c) || c == '_') || c >= 0x80) return false;
    return true;
}

int GetTableNewId(Conn& conn, const std::string& column, const std::string& table) {
    if (!conn.ok()) return -1;
    // Names cannot be bound as parameters and are joined into the statement below, so both must
    // pass this check first.
    if (!IsPlainIdentifier(column) || !IsPlainIdentifier(table)) return -1;
    CAdoRecordset rs;
    if (!rs.Open(conn.connection(), "Select max(" + column + ") as maxid from " + table,
                 adodb::adOpenDynamic, adodb::adLockReadOnly, adodb::adUseServer))
        return -1;
    int maxid = 0;
    if (!rs.GetFieldValue(std::string("maxid"), maxid)) return -1;
    return maxid + 1;
}

namespace {

// The first row's first column as text; nullopt-like: false when the query
// fails, found=false when it gives no row.
bool firstText(Conn& conn, const std::string& sql, const adodb::Params& params, bool& found,
               std::string& text) {
    found = false;
    CAdoRecordset rs;
    if (!rs.Open(conn.connection(), sql, adodb::adOpenForwardOnly, adodb::adLockReadOnly,
                 adodb::adUseClient, params))
        return false;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        if (r->adoEOF()) return true;
        found = true;
        text = dataaccess::VariantToText(r->Fields(0L).Value());
    } catch (const adodb::ComError&) {
        return false;
    }
    return true;
}

}  // namespace

// Tells with 1 that the project lives on a linked server. id is a project id when byProject is
// set, otherwise a file id that is first mapped to its project. A failed step gives 0, and server
// may already hold the project's db_sn even then.
int isdbLinkServer(Conn& conn, int id, std::string& server, bool byProject) {
    if (id < 0) return 0;
    if (!conn.ok()) return 0;
    bool found = false;
    std::string text;
    if (!firstText(conn, "select zusys_value from Setupdesk where zusys_name = 'dbLink'", {},
                   found, text) ||
        !found || AtoiLike(Trim(text)) != 1)
        return 0;

    int project = id;
    if (!byProject) {
        if (!firstText(conn, "select pid from DrFiles where FID = ?", {id}, found, text)) return 0;
        project = found ? AtoiLike(text) : 0;
    }

    int status = 0;
    {
        CAdoRecordset rs;
        if (!rs.Open(conn.connection(), "select db_status, db_sn from projects where id = ?",
                     adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adUseClient,
                     {project}))
            return 0;
        try {
            const adodb::RecordsetPtr r = rs.GetRecordset();
            if (!r->adoEOF()) {
                const adodb::Variant sn = r->Fields("db_sn").Value();
                if (!sn.IsNull() && !sn.IsEmpty()) server = dataaccess::VariantToText(sn);
                if (!rs.GetFieldValue(std::string("db_status"), status)) status = 0;
            }
        } catch (const adodb::ComError&) {
            return 0;
        }
    }
    if (status != 1) return 0;
    // For a file the project's status is enough; only a project is also compared with the main
    // server.
    if (!byProject) return 1;

    std::string dir;
    if (dataaccess::GetConfigDir(dir) == 0) return 0;
    std::string mainServer;
    if (dataaccess::ReadConfigServer(dir + "config.ini", mainServer, 50) == 0) return 0;
    // The configuration may name the main server by address or by name. The lookup turns either
    // into the address, the form that db_sn is compared in.
    if (!firstText(conn, "select serverip from dbconfig where serverip = ? or servername = ?",
                   {mainServer, mainServer}, found, text))
        return 0;
    // A main server not listed in dbconfig gives an empty address, which then equals only an empty
    // db_sn.
    std::string mainIp = found ? win::gbkTruncate(text, 49) : std::string();
    const std::string a = Trim(mainIp), b = Trim(server);
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return lower(a) == lower(b) ? 0 : 1;
}

}  // namespace dbops
