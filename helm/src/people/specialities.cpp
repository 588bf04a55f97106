/*
 * Stores, checks and deletes the rows of the specialities table. A save runs its row check, its
 * name check and its write in one transaction and answers with the id or a negative code. The
 * in-use check and the delete both go through usedOn, so they judge a speciality by the same four
 * references.
 */
#include "people/specialities.h"

#include "admin/guarded_delete.h"

#include "dbops/sql/conn.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace helm {

using dbops::Conn;
namespace stmt = dbops::stmt;

namespace {

// The first query that does not answer 0 ends the search, so a failed one comes back as a negative
// value and is not taken for "not in use".
int usedOn(Conn& c, int id) {
    for (const char* sql : {"SELECT userid FROM user_specialities WHERE specialty = ?",
                            "SELECT pid FROM assign WHERE specialty = ?",
                            "SELECT id FROM specialty_details WHERE specialty = ?",
                            "SELECT fid FROM drfiles WHERE spec = ?"}) {
        const int found = stmt::AnyRow(c, sql, {id});
        if (found != 0) return found;
    }
    return 0;
}

}  // namespace

int StoreSpeciality(int id, const std::string& typed, const std::string& shownName) {
    const std::string name = dbops::TrimWhiteSpace(typed);
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    if (id >= 0) {
        const auto shown = dbops::RowAsShown("SELECT name FROM specialities WHERE id = ?", {id}, {shownName});
        if (const dbops::RowCheck held = dbops::CheckRowsUnchanged(c, shown); held != dbops::RowCheck::Unchanged)
            return held == dbops::RowCheck::Changed ? -3 : -1;
    }
    // The id <> ? keeps the row itself from counting as a clash, so a rename to its own present
    // name passes.
    const int taken = dbops::NameTakenForWriting(c, "specialities", "SELECT id FROM specialities WHERE name = ? AND id <> ?", {name, id});
    if (taken < 0) return -1;
    if (taken) return -2;
    bool ok;
    if (id < 0) {
        // The allocated id replaces the negative one, so the return below hands the caller the new
        // id.
        id = dbops::AllocateId(c, "specialities", "id");
        ok = id > 0 && stmt::Run(c, "INSERT INTO specialities (name, id) VALUES (?, ?)", {name, id});
    } else {
        ok = stmt::Run(c, "UPDATE specialities SET name = ? WHERE id = ?", {name, id});
    }
    return ok && t.commit() ? id : -1;
}

int IsSpecialityUsed(int id) {
    return UsageOf([id](Conn& c) { return usedOn(c, id); });
}

int DeleteSpeciality(int id) {
    return DeleteUnlessUsed("specialities", "id", id, [id](Conn& c) { return usedOn(c, id); });
}

}  // namespace helm
