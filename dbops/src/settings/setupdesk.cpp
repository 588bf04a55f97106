/*
 * Reads and writes the name and value pairs of the Setupdesk table. Single reads go through
 * readSetting, whose three results the callers narrow: ReadSetupdeskValue folds a missing row and
 * a failure into false, while GetSerIP keeps them apart. WriteSetupdesk reads first to choose
 * between no statement, an UPDATE and an INSERT.
 */
#include "dbops/settings/setupdesk.h"

#include "dbops/sql/column_widths.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/statements.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "win/gbk.h"

namespace dbops {

namespace {

// The one read of a setting: 1 with value set, 0 without a row, -1 when the
// query cannot be run.
int readSetting(Conn& conn, const std::string& name, std::string& value,
                const QueryErrorNotice& onError) {
    // onError is not called here, since there is no ComError to hand over.
    if (!conn.ok()) return -1;
    try {
        auto rs = adodb::Recordset::Create();
        rs->SetCursorLocation(adodb::adUseClient);
        rs->Open("select zusys_value from Setupdesk where zusys_name = ?", conn.connection(),
                 adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, {name});
        // value is not touched without a row, so a default set by the caller survives.
        if (rs->adoEOF()) return 0;
        value = stmt::Text(rs->Fields(0L).Value());
        return 1;
    } catch (const adodb::ComError& e) {
        if (onError) onError(e);
        return -1;
    }
}

}  // namespace

// WriteSetupdesk asks this before it runs a statement, so a text that does not fit is refused
// instead of sent.
bool SettingFitsColumns(const std::string& name, const std::string& value) {
    return FitsColumns("setupdesk", {{"zusys_name", name}, {"zusys_value", value}});
}

bool ReadSetupdeskValue(Conn& conn, const std::string& name, std::string& value,
                        const QueryErrorNotice& onError) {
    return readSetting(conn, name, value, onError) == 1;
}

// Reads several settings with one query. A name without a row has no entry in values, and after a
// failure the map is empty, so entries from an earlier call cannot be mistaken for current ones.
bool ReadSetupdeskValues(Conn& conn, const std::vector<std::string>& names,
                         std::map<std::string, std::string>& values, const QueryErrorNotice& onError) {
    values.clear();
    if (!conn.ok()) return false;
    // An empty list would produce "IN ()", which is not valid SQL.
    if (names.empty()) return true;
    std::string marks;
    adodb::Params params;
    for (const std::string& n : names) {
        // One placeholder for each name, in the order of params: three names give "?, ?, ?".
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(adodb::Variant::Str(n));
    }
    try {
        auto rs = adodb::Recordset::Create();
        rs->SetCursorLocation(adodb::adUseClient);
        rs->Open("SELECT zusys_name, zusys_value FROM setupdesk WHERE zusys_name IN (" + marks + ")",
                 conn.connection(), adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, params);
        for (; !rs->adoEOF(); rs->MoveNext()) {
            const std::string stored = stmt::Text(rs->Fields(0L).Value());
            // Names compare without case, as the column does; the first row
            // of a name is the one a single read would give.
            for (const std::string& n : names)
                if (win::textEqualsNoCase(n, stored)) values.try_emplace(n, stmt::Text(rs->Fields(1L).Value()));
        }
        return true;
    } catch (const adodb::ComError& e) {
        values.clear();
        if (onError) onError(e);
        return false;
    }
}

// A missing row and a failed read both give -1, so callers that compare with 1 treat either as
// switched off.
int ReadSetupdeskIntValue(Conn& conn, const std::string& name) {
    std::string value;
    if (!ReadSetupdeskValue(conn, name, value)) return -1;
    return AtoiLike(value);
}

bool WriteSetupdesk(Conn& c, const std::string& name, const std::string& value) {
    if (!c.ok()) return false;
    if (!SettingFitsColumns(name, value)) return false;
    std::string current;
    if (readSetting(c, name, current, {}) == 1) {
        // An equal value counts as written without touching the row.
        if (current == value) return true;
        return ExecuteSQL(c, "UPDATE Setupdesk SET zusys_value = ? WHERE zusys_name = ?", nullptr,
                          {value, name});
    }
    return ExecuteSQL(c, "INSERT INTO Setupdesk (zusys_name, zusys_value) VALUES (?, ?)", nullptr,
                      {name, value});
}

bool WriteSetupdeskLong(Conn& c, const std::string& name, long value) {
    return WriteSetupdesk(c, name, std::to_string(value));
}

// A missing row is a success with an empty ip; false means the setting could not be read, and ip
// then keeps its content.
bool GetSerIP(Conn& conn, std::string& ip) {
    std::string value;
    const int found = readSetting(conn, "ServerIP", value, {});
    if (found < 0) return false;
    ip = found == 1 ? TrimWhiteSpace(win::gbkTruncate(value, 511)) : std::string();
    return true;
}

// name stays as passed in when the setting is missing or cannot be read.
void getCompanyName(Conn& conn, std::string& name) { ReadSetupdeskValue(conn, "CompanyName", name); }

int IsDisPlayPaperSty(Conn& conn) { return ReadSetupdeskIntValue(conn, "ShowPaperSype") == 1 ? 1 : 0; }

int hasPrjChildNumber(Conn& c) { return ReadSetupdeskIntValue(c, "ProjChildNumber") == 1 ? 1 : 0; }

}  // namespace dbops
