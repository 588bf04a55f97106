/*
 * Runs a caller's drawing query and turns its rows into hits, and logs print jobs. SearchDrawings
 * opens one recordset, drops rows outside the creation days when these are given, and asks
 * DrFileHistory for the newest version's date for each row it keeps. The query is expected to
 * return fid, pid and name besides the listed columns, and create_date as well when days are
 * given.
 */
#include "dbops/drawings/searches.h"

#include "adodb/error.h"
#include "adodb/sql.h"
#include "dataaccess/ado_wrapper.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace dbops {

namespace {

// A field that cannot be read comes back empty, so a missing fid or pid turns into 0 in the hit.
std::string textField(dataaccess::CAdoRecordset& rs, const std::string& name) {
    std::string v;
    if (!rs.GetFieldValue(name, v)) return {};
    TrimTrailingBlanks(v);
    return v;
}

}  // namespace

bool SearchDrawings(Conn& conn, const std::string& query, const adodb::Params& params,
                    const std::vector<std::string>& columns,
                    const std::optional<CreationDays>& days, DrawingSearchHit& last,
                    std::vector<DrawingSearchHit>& hits) {
    if (!conn.ok()) return false;
    // Built once before the loop, as the text is the same for each hit; both of its marks take the
    // fid.
    std::string newest;
    try {
        newest = "SELECT " + adodb::sql::DateText(conn.engine(), "ActDate", 120) +
                 " FROM DrFileHistory WHERE fid = ? AND version = "
                 "(SELECT MAX(version) FROM DrFileHistory WHERE fid = ?)";
    } catch (const adodb::ComError&) {
        return false;
    }
    dataaccess::CAdoRecordset rs;
    if (!rs.Open(conn.connection(), query, adodb::adOpenForwardOnly, adodb::adLockReadOnly,
                 adodb::adUseClient, params))
        return false;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        for (; !r->adoEOF(); r->MoveNext()) {
            if (days) {
                win::DateTime created;
                if (!rs.GetFieldValue("create_date", created)) continue;
                // Copying just year, month and day drops the time, so a drawing created at 17:30
                // on the last day is still in range when to holds a plain date.
                win::DateTime day;
                day.year = created.year;
                day.month = created.month;
                day.day = created.day;
                if (day < days->from || days->to < day) continue;
            }
            DrawingSearchHit hit;
            for (const std::string& column : columns) hit.values.push_back(textField(rs, column));
            hit.fid = std::atoi(textField(rs, "fid").c_str());
            hit.pid = std::atoi(textField(rs, "pid").c_str());
            hit.name = textField(rs, "name");
            adodb::Variant date;
            const int found = stmt::FirstValue(conn, newest, {hit.fid, hit.fid}, date);
            // Hits added before a failure stay in the vector although the call returns false.
            if (found < 0) return false;
            if (found == 1) hit.lastVersionDate = stmt::Text(date);
            // The copy has to go in before hit is moved into last.
            hits.push_back(hit);
            last = std::move(hit);
        }
    } catch (const adodb::ComError&) {
        return false;
    }
    return true;
}

bool SavePrintJob(Conn& conn, int fid, int paperCount, const std::string& paperSize,
                  const std::string& printerName, int uid) {
    return stmt::Run(conn,
                     "INSERT INTO BatchPrnStat (FID, UID, PaperCount, PaperSize, PrinterName, "
                     "PrintTime) VALUES (?, ?, ?, ?, ?, GETDATE())",
                     {fid, uid, paperCount, paperSize, printerName});
}

}  // namespace dbops
