/*
 * Lists, stores and deletes the work stages in wstage, and lists the attributes a stage can refer
 * to. The texts ReadWorkStages keeps of a row can come back to StoreWorkStage as shown, where they
 * are compared with the stored row before it is overwritten. What is stored, and whether names
 * must be unique, depends on the RoleVariant. The usage query and the delete share one test,
 * usedOn, so they go by the same rule.
 */
#include "projects/work_stages.h"

#include "admin/guarded_delete.h"

#include "dbops/sql/conn.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace helm {

using dbops::Conn;
namespace stmt = dbops::stmt;

bool ReadWorkStages(std::vector<WorkStageRow>& rows) {
    rows.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    const auto read = stmt::Rows(c, "SELECT id, name, attrid, isspecsmapping FROM wstage ORDER BY id", {}, 4);
    if (!read) return false;
    // A mapping flag never set counts as 1. The three texts at the end hold the columns as read,
    // without that default, in the order of kStageRead; a default put there would look like a
    // change made elsewhere.
    for (const auto& r : *read)
        rows.push_back({stmt::IntOf(r[0]), stmt::Text(r[1]), stmt::IntOf(r[2]),
                        r[3].IsNull() || r[3].IsEmpty() ? 1 : stmt::IntOf(r[3]),
                        {stmt::Text(r[1]), stmt::Text(r[2]), stmt::Text(r[3])}});
    return true;
}

bool ReadAttributeNames(std::vector<dbops::IdNameItem>& items) {
    items.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    const auto read = stmt::Rows(c, "SELECT id, name FROM attributes ORDER BY id", {}, 2);
    if (!read) return false;
    for (const auto& r : *read) items.push_back({stmt::IntOf(r[0]), stmt::Text(r[1])});
    return true;
}

namespace {
// The column order must match the texts ReadWorkStages collects, since they are compared by
// position.
constexpr const char* kStageRead = "SELECT name, attrid, isspecsmapping FROM wstage WHERE id = ?";
}  // namespace

// A negative id adds a stage, any other changes that one. Returns the stage's id, -1 on failure,
// -2 when variant B finds the name taken, and -3 when the row is no longer as shown. Without
// shown, no comparison is made.
int StoreWorkStage(RoleVariant variant, int id, const std::string& typed, const std::string& attrName,
                   int specsMapping, std::vector<std::string>* shown) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    // A new row's id is taken first, in the same transaction, so that its read
    // can leave in shown what was stored.
    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    const bool adding = id < 0;
    if (adding && (id = dbops::AllocateId(c, "wstage", "id")) < 1) return -1;
    // Only a row as shown is checked; shown then holds what was stored.
    dbops::LoadedRecord record;
    if (shown)
        record.push_back(adding || shown->empty() ? dbops::RowsRead(kStageRead, {id}, 3)
                                                  : dbops::RowAsShown(kStageRead, {id}, *shown));
    // The callback can only answer true or false, so it leaves the reason here: -1 stands unless
    // the name turns out to be taken.
    int refused = -1;
    const dbops::RowCheck held = dbops::WriteAndAdvance(c, record, [&](Conn& in) {
        const std::string name = variant == RoleVariant::B ? dbops::TrimWhiteSpace(typed) : typed;
        int attrId = 0;
        if (variant != RoleVariant::A && !attrName.empty()) {
            adodb::Variant v;
            // An attribute name that is not found ends the store, while an empty one passes and
            // leaves attrId 0.
            if (stmt::FirstValue(in, "SELECT id FROM attributes WHERE name = ?", {attrName}, v) != 1) return false;
            attrId = stmt::IntOf(v);
        }
        if (variant == RoleVariant::B) {
            // Excludes the stage's own id, so saving it under an unchanged name is not refused.
            const int taken = dbops::NameTakenForWriting(in, "wstage", "SELECT id FROM wstage WHERE name = ? AND id <> ?", {name, id});
            if (taken == 1) refused = -2;
            if (taken != 0) return false;
        }
        if (adding)
            return variant == RoleVariant::A
                       ? stmt::Run(in, "INSERT INTO wstage (name, id, isspecsmapping) VALUES (?, ?, ?)",
                                   {name, id, specsMapping})
                       : stmt::Run(in, "INSERT INTO wstage (name, id, attrid, isspecsmapping) VALUES (?, ?, ?, ?)",
                                   {name, id, attrId, specsMapping});
        // Only variant C writes attrid on a change; A and B leave the stored value as it is.
        return variant == RoleVariant::C
                   ? stmt::Run(in, "UPDATE wstage SET name = ?, attrid = ?, isspecsmapping = ? WHERE id = ?",
                               {name, attrId, specsMapping, id})
                   : stmt::Run(in, "UPDATE wstage SET name = ?, isspecsmapping = ? WHERE id = ?",
                               {name, specsMapping, id});
    });
    if (held == dbops::RowCheck::Changed) return -3;
    if (held == dbops::RowCheck::Failed) return refused;
    if (!t.commit()) return -1;
    // shown is touched only after the commit, so a failed store leaves the caller's texts as they
    // were. The record has an entry only when shown was given, hence the order of the tests.
    if (shown && !record.front().rows.empty()) *shown = record.front().rows.front();
    return id;
}

namespace {

// A drawing waiting at the stage refers to it as much as an assignment does:
// a new role would take over the id.
int usedOn(Conn& c, int id) {
    const int assigned = stmt::AnyRow(c, "SELECT wid FROM assign WHERE wid = ?", {id});
    // Passes on a failure (negative) as well as a hit; only a clear 0 goes on to the drawings, so
    // a failed query is never taken for "unused".
    if (assigned != 0) return assigned;
    return stmt::AnyRow(c, "SELECT fid FROM drfiles WHERE wstage = ?", {id});
}

}  // namespace

int IsWorkStageUsed(int id) {
    return UsageOf([id](Conn& c) { return usedOn(c, id); });
}

int DeleteWorkStage(int id) {
    // Hands over the test itself and not an earlier answer from IsWorkStageUsed, which may be out
    // of date by the time of the delete.
    return DeleteUnlessUsed("wstage", "id", id, [id](Conn& c) { return usedOn(c, id); });
}

}  // namespace helm
