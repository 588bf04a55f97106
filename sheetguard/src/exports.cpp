// The exported functions of Sheetguard.so. Each runs in the frame of the
// library: a database object for the call (the rights exports and the error
// report), the work, and nothing thrown across the boundary.
#include <algorithm>
#include <cstdlib>

#include "adodb/error.h"
#include "dataaccess/ado_wrapper.h"
#include "dbops/sql/conn.h"
#include "error_report_dlg.h"
#include "library.h"
#include "pop3_session.h"
#include "result_file.h"
#include "rights_store.h"
#include "security_dlg.h"
#include "sheetguard_exports.h"
#include "title_char_dlg.h"
#include "ui/app.h"
#include "ui/types.h"
#include "win/gbk.h"

using sheetguard::DrawingListBlock;
using sheetguard::FileRightsRecord;

namespace {

constexpr size_t kCadStringBytes = 511;

// Without withLimits the entry's timeLimits stay empty, which in a record means that no user has a
// limit.
sheetguard::RightsEntry entryOf(const FileRightsRecord& r, bool withLimits) {
    sheetguard::RightsEntry e;
    e.fid = r.fid;
    e.userIds = r.userIds;
    e.flags = r.flags;
    if (withLimits) e.timeLimits = r.timeLimits;
    return e;
}

// The text type of a template's title-block texts; false when the database
// could not be read.
bool readTextType(dbops::Conn& conn, const std::string& templateName, int& textType) {
    // Stays 0 when no template has that name; the second query then looks for rows with sfid 0,
    // and without such rows the text type is 0 too. Neither case counts as a failure.
    int sfid = 0;
    {
        // The inner block destroys this recordset before the second one opens on the same
        // connection.
        dataaccess::CAdoRecordset rs;
        if (!rs.Open(conn.connection(), "select sfid from STemplates where sname = ?",
                     adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adUseClient,
                     {templateName}))
            return false;
        if (!rs.GetRecordset()->adoEOF()) rs.GetFieldValue(short(0), sfid);
    }
    dataaccess::CAdoRecordset rs;
    if (!rs.Open(conn.connection(), "select distinct sttexttype from stConfig where sfid = ?",
                 adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adUseClient, {sfid}))
        return false;
    textType = 0;
    // Only the first distinct value is used, even if the template's rows hold several.
    if (!rs.GetRecordset()->adoEOF()) rs.GetFieldValue(short(0), textType);
    return true;
}

}  // namespace

// Returns 1 for a null block and after OK or cancel alike, so the result doesn't tell the caller
// whether anything was changed.
SHEETGUARD_EXPORT int setExistFidDwgRights(DrawingListBlock* drawings) {
    return sheetguard::Guard(1, [&] {
        sheetguard::LibraryDbScope db;
        if (!drawings) return 1;
        // Qt needs its application object before the first widget is made, so this call comes
        // before the dialog is constructed.
        ui::EnsureApplication();
        sheetguard::CDrawingSecurityDlg dlg;
        dlg.m_mode = 0;
        // The dialog receives the block's arrays by assignment, and nothing is written back to the
        // block afterwards.
        dlg.fids = drawings->fids;
        dlg.projectIds = drawings->projectIds;
        dlg.securities = drawings->securities;
        dlg.types = drawings->types;
        dlg.names = drawings->names;
        dlg.numbers = drawings->numbers;
        dlg.DoModal();
        return 1;
    });
}

SHEETGUARD_EXPORT int setUnExistFidDwgRights(std::vector<FileRightsRecord*>* records) {
    return sheetguard::Guard(1, [&] {
        sheetguard::LibraryDbScope db;
        if (!records) return 1;
        ui::EnsureApplication();
        sheetguard::CDrawingSecurityDlg dlg;
        dlg.m_mode = 1;
        for (FileRightsRecord* r : *records) {
            // Null pointers are skipped in all the arrays at once, so element i of each one still
            // describes m_records[i].
            if (!r) continue;
            // A fid of -1 becomes 4294967295, and the lookup after the dialog uses the same cast.
            // Records sharing a fid share that key, so drawings that need separate rights need
            // different fids even before they are stored.
            dlg.fids.push_back(static_cast<unsigned>(r->fid));
            dlg.projectIds.push_back(static_cast<unsigned>(r->projectId));
            dlg.securities.push_back(static_cast<unsigned>(r->security));
            dlg.types.push_back(r->drawingType);
            dlg.names.push_back(r->drawingName);
            dlg.numbers.push_back(r->drawingNumber);
            dlg.m_records.push_back(r);
        }
        // Any result but OK leaves the caller's records as they were.
        if (dlg.DoModal() != ui::IDOK) return 1;
        for (FileRightsRecord* r : dlg.m_records) {
            const sheetguard::RightsEntry* e = dlg.FindEntry(static_cast<unsigned>(r->fid));
            // No entry means the drawing is public. The users, flags and limits already in the
            // record are not cleared, so readers have to look at security first.
            if (!e) {
                r->security = 0;
                continue;
            }
            r->security = 1;
            r->userIds = e->userIds;
            r->flags = e->flags;
            r->timeLimits = e->timeLimits;
        }
#ifdef SHEETGUARD_RESULT_FILE
        sheetguard::WriteRightsResultFile(*records);
#endif
        return 1;
    });
}

SHEETGUARD_EXPORT int getExistFidRight(FileRightsRecord* record) {
    return sheetguard::Guard(-1, [&] {
        sheetguard::LibraryDbScope db;
        if (!record) return -1;
        // The rights are read into locals, so the record changes only when the result is 1; any
        // other result goes back to the caller with the record untouched.
        int security = -1;
        std::vector<unsigned> users, flags;
        std::vector<std::string> limits;
        const int r = sheetguard::ReadStoredRights(record->fid, security, users, flags, &limits);
        if (r != 1) return r;
        record->security = security;
        record->userIds = std::move(users);
        record->flags = std::move(flags);
        // The limits come back with the users, so writing the record again keeps them.
        record->timeLimits = std::move(limits);
        return 1;
    });
}

SHEETGUARD_EXPORT int writeOneFidRightToDB(FileRightsRecord* record) {
    return sheetguard::Guard(0, [&] {
        sheetguard::LibraryDbScope db;
        if (!record) return 0;
        const std::vector<unsigned> fids{static_cast<unsigned>(record->fid)};
        // A record that isn't secret passes its fid with no entry, matching
        // setUnExistFidDwgRights, where a missing entry stands for public.
        sheetguard::RightsEntryArray entries;
        if (record->security == 1) entries.push_back(entryOf(*record, true));
        return sheetguard::SaveRightsWithTimeLimits(fids, entries) == 1 ? 1 : 0;
    });
}

SHEETGUARD_EXPORT int writeMultiFidRightToDB(std::vector<FileRightsRecord>* records) {
    return sheetguard::Guard(0, [&] {
        sheetguard::LibraryDbScope db;
        // No list means nothing to write and counts as success, unlike the null record in
        // writeOneFidRightToDB, which returns 0.
        if (!records) return 1;
        // Each record is saved by a call of its own and the first failure ends the loop. If the
        // second of three fails, the first has already gone through SaveRights and the third is
        // never tried.
        for (const FileRightsRecord& r : *records) {
            const std::vector<unsigned> fids{static_cast<unsigned>(r.fid)};
            sheetguard::RightsEntryArray entries;
            // The limits are left out here; writeOneFidRightToDB is the export that passes them
            // on.
            if (r.security == 1) entries.push_back(entryOf(r, false));
            if (sheetguard::SaveRights(fids, entries) != 1) return 0;
        }
        return 1;
    });
}

SHEETGUARD_EXPORT int getWriteDwgRight(int fid, int userId) {
    return sheetguard::Guard(-1, [&] {
        sheetguard::LibraryDbScope db;
        return sheetguard::QueryWriteRight(fid, userId);
    });
}

SHEETGUARD_EXPORT void ShowErrorRptDlg() {
    sheetguard::GuardVoid([] {
        // Declared before dlg and therefore destroyed after it, so the database object outlasts
        // the dialog that reads its data.
        sheetguard::LibraryDbScope db;
        ui::EnsureApplication();
        sheetguard::CErrorReportDlg dlg;
        dlg.DoModal();
    });
}

SHEETGUARD_EXPORT void GetCADString(std::string& text, const std::string& templateName) {
    sheetguard::GuardVoid([&] {
        ui::EnsureApplication();
        sheetguard::CTitleCharDlg dlg;
        // A connection of its own, not the library's.
        dbops::Conn conn = dbops::Conn::PerCall();
        // Both early returns come before the dialog is shown and leave the caller's text
        // untouched.
        if (!conn.ok()) return;
        int textType = 0;
        if (!readTextType(conn, templateName, textType)) return;
        dlg.m_textType = textType;
        if (dlg.DoModal() == ui::IDOK) text = win::gbkTruncate(dlg.m_text, kCadStringBytes);
    });
}

SHEETGUARD_EXPORT void GetIntersectionRect(const int32_t* a, const int32_t* b, int32_t* result) {
    if (!a || !b || !result) return;
    struct R {
        int32_t left, top, right, bottom;
    };
    // Reorders left, right, bottom, top into the struct and swaps reversed edges, so that left <=
    // right and top <= bottom hold for the comparisons below. Afterwards top is the smaller y,
    // whichever way up the input was.
    auto make = [](const int32_t* v) {
        R r{v[0], v[3], v[1], v[2]};
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        return r;
    };
    const R ra = make(a), rb = make(b);
    R out{0, 0, 0, 0};
    // An a without width or height could never pass the strict overlap test, so it takes the other
    // branch, which yields a whole or zeros. Only a is treated this way: a b without area gives
    // zeros against an a that has one.
    if (ra.right - ra.left != 0 && ra.bottom - ra.top != 0) {
        R i{std::max(ra.left, rb.left), std::max(ra.top, rb.top), std::min(ra.right, rb.right),
            std::min(ra.bottom, rb.bottom)};
        // An empty overlap is all zeros, as the platform's intersection gives it.
        if (i.left < i.right && i.top < i.bottom) out = i;
    } else if ((ra.bottom > rb.top && ra.bottom < rb.bottom) ||
               (ra.left > rb.left && ra.left < rb.right)) {
        out = ra;
    }
    result[0] = out.left;
    // The output returns to the callers' order, with the larger y third: a = 0, 10, 0, 10 and b =
    // 5, 20, 5, 20 overlap in x from 5 to 10 and y from 5 to 10, which is written as 5, 10, 10, 5.
    result[1] = out.right;
    result[2] = out.bottom;
    result[3] = out.top;
}

SHEETGUARD_EXPORT int setExistusers(std::string userName, std::string password, std::string server,
                                    std::string port) {
    return sheetguard::Guard(-1, [&] {
        // Refused before any connection: a line break would end the command
        // early and smuggle in another one.
        if (!sheetguard::Pop3ArgumentFits("user", userName) || !sheetguard::Pop3ArgumentFits("pass", password))
            return -1;
        sheetguard::CPop3Session session;
        // atoi yields 0 for text that doesn't start with a number, so a bad port isn't singled out
        // before Connect.
        if (!session.Connect(server, std::atoi(port.c_str()))) {
            session.Disconnect();
            return 0;
        }
        // The false argument chooses USER and PASS over APOP, which is why the two checks above
        // are made for "user" and "pass".
        if (!session.Login(userName, password, false)) {
            session.Disconnect();
            return -1;
        }
        session.Disconnect();
        return 1;
    });
}
