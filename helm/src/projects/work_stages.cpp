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
constexpr const char* kStageRead = "SELECT name, attrid, isspecsmapping FROM wstage WHERE id = ?";
}  // namespace

int StoreWorkStage(RoleVariant variant, int id, const std::string& typed, const std::string& attrName,
                   int specsMapping, std::vector<std::string>* shown) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    dbops::LoadedRecord loaded;
    if (id >= 0 && shown && !shown->empty()) {
        loaded.push_back(dbops::RowAsShown(kStageRead, {id}, *shown));
        if (const dbops::RowCheck held = dbops::CheckRowsUnchanged(c, loaded); held != dbops::RowCheck::Unchanged)
            return held == dbops::RowCheck::Changed ? -3 : -1;
    }
    const std::string name = variant == RoleVariant::B ? dbops::TrimWhiteSpace(typed) : typed;
    int attrId = 0;
    if (variant != RoleVariant::A && !attrName.empty()) {
        adodb::Variant v;
        if (stmt::FirstValue(c, "SELECT id FROM attributes WHERE name = ?", {attrName}, v) != 1) return -1;
        attrId = stmt::IntOf(v);
    }
    if (variant == RoleVariant::B) {
        const int taken = stmt::AnyRow(c, "SELECT id FROM wstage WHERE name = ? AND id <> ?", {name, id});
        if (taken < 0) return -1;
        if (taken) return -2;
    }
    bool ok;
    if (id < 0) {
        id = dbops::AllocateId(c, "wstage", "id");
        if (id < 1) return -1;
        ok = variant == RoleVariant::A
                 ? stmt::Run(c, "INSERT INTO wstage (name, id, isspecsmapping) VALUES (?, ?, ?)",
                             {name, id, specsMapping})
                 : stmt::Run(c, "INSERT INTO wstage (name, id, attrid, isspecsmapping) VALUES (?, ?, ?, ?)",
                             {name, id, attrId, specsMapping});
    } else {
        ok = variant == RoleVariant::C
                 ? stmt::Run(c, "UPDATE wstage SET name = ?, attrid = ?, isspecsmapping = ? WHERE id = ?",
                             {name, attrId, specsMapping, id})
                 : stmt::Run(c, "UPDATE wstage SET name = ?, isspecsmapping = ? WHERE id = ?",
                             {name, specsMapping, id});
    }
    // The next change of the row starts from what this one stored.
    dbops::LoadedRows stored = dbops::RowsRead(kStageRead, {id}, 3);
    if (!ok || (shown && dbops::LoadRows(c, stored) != 1) || !t.commit()) return -1;
    if (shown && !stored.rows.empty()) *shown = stored.rows.front();
    return id;
}

namespace {

// A drawing waiting at the stage refers to it as much as an assignment does:
// a new role would take over the id.
int usedOn(Conn& c, int id) {
    const int assigned = stmt::AnyRow(c, "SELECT wid FROM assign WHERE wid = ?", {id});
    if (assigned != 0) return assigned;
    return stmt::AnyRow(c, "SELECT fid FROM drfiles WHERE wstage = ?", {id});
}

}  // namespace

int IsWorkStageUsed(int id) {
    return UsageOf([id](Conn& c) { return usedOn(c, id); });
}

int DeleteWorkStage(int id) {
    return DeleteUnlessUsed("wstage", "id", id, [id](Conn& c) { return usedOn(c, id); });
}

}  // namespace helm
