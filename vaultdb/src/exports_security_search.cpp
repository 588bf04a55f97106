// Rights on drawings, bar codes and drawing searches.
#include <chrono>
#include <thread>

#include "dbops/drawings/bar_codes.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/searches.h"
#include "dbops/rights/drawing_rights.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "dbops/users/login.h"
#include "dbops/users/users.h"
#include "library.h"
#include "ui/message_box.h"

using vaultdb::Guard;
using vaultdb::GuardVoid;
using vaultdb::Shared;

namespace {

constexpr int kPdfRight = 216;
constexpr const char* kRightExpiredText = "你的图纸使用权限已经到期！";

// Provisional bar codes run on from the stored serial for as long as the
// library stays loaded; one thread only, as the callers use it.
long long g_provisionalCodes = 0;

// Cuts the column list to the caller's count without reading past its end: with three columns, a
// count of 5 gives three, 2 gives the first two and -1 gives none. The negative case has to be
// caught before the cast, which would turn -1 into a huge size_t and let all columns through.
std::vector<std::string> firstColumns(int count, const std::vector<std::string>& columns) {
    const size_t n = count < 0 ? 0 : std::min(static_cast<size_t>(count), columns.size());
    return {columns.begin(), columns.begin() + static_cast<long>(n)};
}

// Does the work of both search exports below, which differ only in days. Hits are appended to
// rows, even when ok is false, and row ends up as the last of them. Without hits row keeps what
// the caller had in it.
bool search(int columnCount, const std::string& query, const vaultdb::SqlParams& params,
            const std::vector<std::string>& columns,
            const std::optional<dbops::CreationDays>& days, vaultdb::DrawingSearchRow& row,
            std::vector<vaultdb::DrawingSearchRow>& rows) {
    auto c = Shared();
    dbops::DrawingSearchHit last;
    std::vector<dbops::DrawingSearchHit> hits;
    const bool ok = dbops::SearchDrawings(c, query, vaultdb::ToParams(params),
                                          firstColumns(columnCount, columns), days, last, hits);
    for (const auto& h : hits) {
        vaultdb::DrawingSearchRow r;
        r.fid = h.fid;
        r.pid = h.pid;
        for (const auto& v : h.values) r.values.push_back({"", v, -1, -1});
        r.lastVersionDate = h.lastVersionDate;
        r.name = h.name;
        // The copy has to go in before the move, which may leave r's strings and values empty.
        rows.push_back(r);
        row = std::move(r);
    }
    return ok;
}

}  // namespace

// --- rights on drawings ------------------------------------------------------

VAULTDB_EXPORT int isUserHadRight(long fid, long userId, std::string& drawingName) {
    return Guard(0, [&] {
        if (fid < 0) return 0;
        auto c = Shared();
        win::DateTime now;
        // The moment handed to the rights check is the server's, not the workstation's. If it
        // cannot be read, the answer is 0.
        if (!c.ok() || dbops::GetServerTime(c, now) != 1) return 0;
        dbops::ResolvedRight r;
        if (!dbops::ResolveDrawingRight(c, static_cast<int>(fid), static_cast<int>(userId), now, false, r) ||
            r.right != 1)
            return 0;
        int nameId = 0;
        if (dbops::FindAttributeByRequired(c, 8, nameId) != 1) return 0;
        // A column name cannot be a bound parameter, so it is put into the text from the attribute
        // id just looked up, while fid is bound.
        const auto rows = dbops::stmt::Rows(
            c, "select " + dbops::AttributeColumn(nameId) + " from DrAttributes where fid = ?",
            {static_cast<int>(fid)}, 1);
        if (!rows) return 0;
        // A drawing without an attribute row does not lose the right: the name becomes empty and
        // the call still returns 1.
        drawingName = rows->empty() ? std::string()
                                    : dbops::TrimBlanksAndTabs(dbops::stmt::Text(rows->front()[0]));
        return 1;
    });
}

// The caller's fids go straight into the operation, while the other five columns are gathered in a
// and added behind what list already has, whatever r is.
VAULTDB_EXPORT int getPaperAtt(vaultdb::PaperAttList& list) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        dbops::PaperAttributes a;
        const int r = dbops::AppendPaperAttributes(c, list.fids, a);
        list.pids.insert(list.pids.end(), a.pids.begin(), a.pids.end());
        list.securities.insert(list.securities.end(), a.securities.begin(), a.securities.end());
        list.drawingTypes.insert(list.drawingTypes.end(), a.drawingTypes.begin(), a.drawingTypes.end());
        list.drawingNumbers.insert(list.drawingNumbers.end(), a.drawingNumbers.begin(),
                                   a.drawingNumbers.end());
        list.drawingNames.insert(list.drawingNames.end(), a.drawingNames.begin(), a.drawingNames.end());
        return r;
    });
}

// Adds one right per fid, in the order of fids, behind what rights already holds. A failure part
// way returns 0 but leaves the rights pushed so far, so after a 0 the two vectors no longer pair
// up.
VAULTDB_EXPORT int writePapersForCurUser(long userId, const std::vector<unsigned>& fids,
                                         std::vector<unsigned>& rights) {
    return Guard(0, [&] {
        win::DateTime now;
        {
            // The scope lets go of shared before the call opens its own connection. The time is
            // read once, so the whole list is judged at the same moment.
            auto shared = Shared();
            if (!shared.ok() || dbops::GetServerTime(shared, now) != 1) return 0;
        }
        auto c = dbops::Conn::PerCall();
        if (!c.ok()) return 0;
        const int user = static_cast<int>(userId);
        for (unsigned fid : fids) {
            dbops::ResolvedRight r;
            if (!dbops::ResolveDrawingRight(c, static_cast<int>(fid), user, now, true, r)) return 0;
            rights.push_back(static_cast<unsigned>(r.right));
            if (r.expired) {
                ui::MessageBox(nullptr, kRightExpiredText, "", ui::MB_OK);
                dbops::DeleteUserDrawingRight(c, static_cast<int>(fid), user, r.flag);
            }
        }
        return 1;
    });
}

// The answer of HoldsRightOrManages for kPdfRight is returned as it is, not negated as the name
// may suggest.
VAULTDB_EXPORT int IsNotUserUseDWGToPDF(long userId) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::HoldsRightOrManages(c, static_cast<int>(userId), kPdfRight);
    });
}

// Grants a system manager any drawing and other users only those they created. Both checks take
// nothing but a 1 as yes, so an error result refuses. A negative user id is turned away before
// either check.
VAULTDB_EXPORT bool checkSettingPermission(long fid) {
    return Guard(false, [&] {
        auto c = Shared();
        if (!c.ok()) return false;
        const int user = dbops::ReadUID(c);
        if (user < 0) return false;
        if (dbops::IsSysManager(c, user) == 1) return true;
        return dbops::IsFileCreator(c, user, static_cast<int>(fid)) == 1;
    });
}

// --- bar codes -----------------------------------------------------------------

VAULTDB_EXPORT void GetBarCodeString(int kind, bool advance, std::string& code) {
    GuardVoid([&] {
        // The counter is taken on a connection of its own, so its lock never
        // waits on what the shared connection holds.
        auto own = dbops::Conn::PerCall();
        if (!own.ok()) return;
        const auto day = win::DateTime::Parse(dbops::GetServerDateText(own));
        std::string made;
        // A trial composition with serial 0: if the kind or the day cannot make a code, the call
        // ends before a serial is taken, and code stays as it was.
        if (!day || !dbops::ComposeBarCode(kind, *day, 0, made)) return;
        int serial = 0;
        bool taken = false;
        // Each failed try is followed by a 50 ms pause, the third included, so a complete failure
        // sleeps 150 ms before the message. A code is then still composed, on serial 0.
        for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
            taken = dbops::TakeBarCodeSerial(own, advance, serial);
            if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!taken) {
            ui::MessageBox(nullptr, "获取流水号失败", "提示信息", ui::MB_OK);
            serial = 0;
        }
        long long value = serial;
        // Keeps successive provisional codes apart: if the serial read stays at 41, the first
        // three calls without advance use 41, 42 and 43. The counter moves only for such calls,
        // and a call with advance does not reset it.
        if (!advance) value += g_provisionalCodes++;
        dbops::ComposeBarCode(kind, *day, value, code);
    });
}

VAULTDB_EXPORT int IsBarCodeAvailabi(std::string& code) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::FindFreeBarCode(c, code);
    });
}

VAULTDB_EXPORT int GetBarCodeLength() {
    // -1 marks a missing connection, a value that no length can have.
    return Guard(-1, [] {
        auto c = Shared();
        if (!c.ok()) return -1;
        return dbops::GetBarCodeLength(c);
    });
}

// --- searches --------------------------------------------------------------------

VAULTDB_EXPORT bool GetAttsForWorkingDataSearch(int columnCount, const std::string& query,
                                                const vaultdb::SqlParams& params,
                                                const std::vector<std::string>& columns,
                                                vaultdb::DrawingSearchRow& row,
                                                std::vector<vaultdb::DrawingSearchRow>& rows) {
    return Guard(false, [&] { return search(columnCount, query, params, columns, std::nullopt, row, rows); });
}

VAULTDB_EXPORT bool GetAttsForArchiveDataSearch(int columnCount, const std::string& query,
                                                const vaultdb::SqlParams& params,
                                                const std::vector<std::string>& columns,
                                                vaultdb::DrawingSearchRow& row,
                                                std::vector<vaultdb::DrawingSearchRow>& rows,
                                                win::DateTime from, win::DateTime to) {
    return Guard(false, [&] {
        // The two dates travel as CreationDays, where the working search passes nullopt and so
        // gives no range of days.
        return search(columnCount, query, params, columns, dbops::CreationDays{from, to}, row, rows);
    });
}

VAULTDB_EXPORT int SaveFileBatchPrnInfo(int fid, short paperCount, const std::string& paperSize,
                                        const std::string& printerName, int uid) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::SavePrintJob(c, fid, paperCount, paperSize, printerName, uid) ? 1 : 0;
    });
}
