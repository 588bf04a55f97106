/*
 * Creates projects and keeps the data around them: status, default rights, name checks and backup
 * state. A project is stored as two rows with the same id, one in projects and one in
 * project_levels, where ccode is the project and pcode its parent, 0 at the top. Functions that
 * write do so inside a stmt::Transaction, and returning before commit undoes their work.
 */
#include "dbops/project_create.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "dbops/base.h"
#include "dbops/generic.h"
#include "win/datetime.h"

namespace dbops {

namespace {

using stmt::IntOf;

// A real number as the statement text of the original writes it: "%f" of the
// single-precision value, six decimals.
double sixDecimals(float v) {
    // The trip through text drops the noise of single precision: 0.1f widened to double is
    // 0.10000000149, prints as "0.100000" and is read back as 0.1. The longest float takes 47
    // characters, so 64 is enough.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
    return std::strtod(text, nullptr);
}

std::string lowerAscii(std::string s) {
    // The cast keeps bytes above 0x7F from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

int addNewPrj(Conn& c, const NewProject& p) {
    if (!c.ok()) return -1;
    int dbStatus = 0;
    std::string dbSn;
    // With -1, or with an id that dbconfig does not list, the project is stored with status 0 and
    // an empty address. Only a failed read stops the creation.
    if (p.storageServer != -1) {
        auto rows = stmt::Rows(c, "SELECT serverip FROM dbconfig WHERE id = ?", {p.storageServer}, 1);
        if (!rows) return -1;
        if (!rows->empty()) {
            dbStatus = 1;
            dbSn = Trim(stmt::Text((*rows)[0][0]));
        }
    }
    // The date goes in as a date; an impossible one makes the insert fail.
    char dateText[48];
    // The parts are not padded: 2024, 3 and 5 give "2024-3-5".
    std::snprintf(dateText, sizeof dateText, "%d-%d-%d", p.year, p.month, p.day);
    auto begin = win::DateTime::Parse(dateText);
    const adodb::Variant beginTime =
        begin && begin->IsValid() ? adodb::Variant(*begin) : adodb::Variant();

    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    const int id = GetTableNewId(c, "id", "projects");
    if (id < 1 || beginTime.vt() == adodb::VT_EMPTY) return -1;  // rolled back

    // Columns, markers and params are matched by position: 22 columns stand against 21 markers and
    // the literal 0 for pstatus. A new column needs its place in all three.
    std::string columns =
        "id, name, prjnumber, pstatus, manager, begintime, builderunit, organizer, type, "
        "charge, nocharge, uplevels, downlevels, upfloor, downfloor, uparea, downarea, marks, "
        "basetype, structtype, db_status, db_sn";
    std::string markers = "?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
    // Both charges are multiplied by 10000 before rounding, so a charge of 1.5 is stored as 15000.
    adodb::Params params{id,
                         p.name,
                         p.prjNumber,
                         p.manager,
                         beginTime,
                         p.builderUnit,
                         p.organizer,
                         p.type,
                         sixDecimals(p.charge * 10000),
                         sixDecimals(p.noCharge * 10000),
                         p.upLevels,
                         p.downLevels,
                         sixDecimals(p.upFloor),
                         sixDecimals(p.downFloor),
                         sixDecimals(p.upArea),
                         sixDecimals(p.downArea),
                         p.marks,
                         p.baseType,
                         p.structType,
                         dbStatus,
                         dbSn};
    // The column is named only on request; otherwise the insert leaves it to the table's default.
    if (p.writeChildNumber) {
        columns += ", prjchildnumber";
        markers += ", ?";
        params.emplace_back(p.childNumber);
    }
    if (!stmt::Run(c, "INSERT INTO projects (" + columns + ") VALUES (" + markers + ")", params))
        return -1;
    // The second row places the project in the tree. It shares the transaction, so no project is
    // stored without its level.
    if (!stmt::Run(c, "INSERT INTO project_levels (ccode, pcode, name) VALUES (?, ?, ?)",
                   {id, p.isChild ? p.parentId : 0, p.name}))
        return -1;
    return t.commit() ? id : -1;
}

// Changes all the given projects or none of them. An empty list commits without a statement and
// returns 1.
int changePrjStates(Conn& c, const std::vector<unsigned>& ids, int state) {
    if (!c.ok()) return 0;
    stmt::Transaction t(c);
    if (!t.begun()) return 0;
    for (unsigned id : ids) {
        // An id that matches no row changes nothing; only a failing statement
        // undoes the others.
        if (!stmt::Run(c, "UPDATE projects SET pstatus = ? WHERE id = ?",
                       {state, static_cast<int>(id)}))
            return 0;
    }
    return t.commit() ? 1 : 0;
}

void setDefaultPrjRight(Conn& c, int projectId) {
    auto rows = stmt::Rows(c, "SELECT manager, organizer FROM projects WHERE id = ?", {projectId}, 2);
    if (!rows || rows->empty()) return;
    const int manager = IntOf((*rows)[0][0]);
    const int organizer = IntOf((*rows)[0][1]);
    stmt::Transaction t(c);
    if (!t.begun()) return;
    // The old rights go in the same transaction as the new ones, so a failing insert brings them
    // back.
    if (!stmt::Run(c, "DELETE FROM project_rights WHERE pid = ?", {projectId})) return;
    // The organizer holds every function without rows.
    if (manager != organizer) {
        for (int function : {72, 73, 74, 78, 180, 84})
            if (!stmt::Run(c, "INSERT INTO project_rights (pid, userid, funid) VALUES (?, ?, ?)",
                           {projectId, manager, function}))
                return;
    }
    t.commit();
}

// Returns 0 when the name is free under this parent and -1 when it is taken or the read fails.
// Case is ignored, and only the stored side is trimmed, so the name is expected without
// surrounding blanks.
int hasPrjExist(Conn& c, int parentId, const std::string& name) {
    auto rows = stmt::Rows(c, "SELECT name FROM project_levels WHERE pcode = ?", {parentId}, 1);
    if (!rows) return -1;
    const std::string wanted = lowerAscii(name);
    for (auto& r : *rows)
        if (lowerAscii(Trim(stmt::Text(r[0]))) == wanted) return -1;
    return 0;
}

// Returns the stored md_status, or -1 when the read fails. An unknown project gives 0 and leaves
// the serial untouched, while a NULL md_sn empties it.
int CheckProjectBackup(Conn& c, int projectId, std::string& serial) {
    auto rows = stmt::Rows(c, "SELECT md_status, md_sn FROM projects WHERE id = ?", {projectId}, 2);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    const auto& r = (*rows)[0];
    serial = r[1].IsNull() ? std::string() : stmt::Text(r[1]);
    return IntOf(r[0]);
}

// Tells whether the user is the project's manager or organizer; a failed read counts as no.
int hasStatPrj(Conn& c, int userId, int projectId) {
    auto rows = stmt::Rows(c,
                           "SELECT id FROM projects WHERE (manager = ? OR organizer = ?) AND id = ?",
                           {userId, userId, projectId}, 1);
    return rows && !rows->empty() ? 1 : 0;
}

}  // namespace dbops
