#pragma once
// Drawing searches composed by the caller, turned into rows of title-block
// values with the date of each drawing's newest version, and the print-job
// rows of the plot statistics.
#include <optional>
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "dbops/sql/conn.h"
#include "win/datetime.h"

namespace dbops {

struct DrawingSearchHit {
    int fid = 0;
    int pid = 0;
    std::vector<std::string> values;  // one per requested column
    std::string lastVersionDate;      // "yyyy-mm-dd hh:mm:ss"
    std::string name;
};

// The inclusive range of creation days an archive search keeps.
struct CreationDays {
    win::DateTime from;
    win::DateTime to;
};

// Runs the caller's query with its bound values and appends one hit per
// record: the columns fid, pid, name and each named column (a column the query
// does not give reads empty). With days, a record whose create_date, taken as
// that day at 00:00:00, lies before from or after to is skipped. last holds the
// last hit appended. false when the query or a newest-version read failed
// (what was appended stays).
bool SearchDrawings(Conn& conn, const std::string& query, const adodb::Params& params,
                    const std::vector<std::string>& columns,
                    const std::optional<CreationDays>& days, DrawingSearchHit& last,
                    std::vector<DrawingSearchHit>& hits);

// One BatchPrnStat row dated by the server's clock. false when it fails.
bool SavePrintJob(Conn& conn, int fid, int paperCount, const std::string& paperSize,
                  const std::string& printerName, int uid);

}  // namespace dbops
