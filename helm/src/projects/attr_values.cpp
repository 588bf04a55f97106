/*
 * Reads, compares and replaces the stored values of one attribute. The functions share no state: a
 * caller that wants its save checked takes AttrValuesAsLoaded, then ReadAttrValues, and hands the
 * record to SaveAttrValues, which deletes the old rows and inserts the new ones in one guarded
 * write.
 */
#include "projects/attr_values.h"

#include "dbops/sql/conn.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/statements.h"

namespace helm {

using dbops::Conn;
namespace stmt = dbops::stmt;

bool ReadAttrValues(int specialty, int aid, std::vector<AttrValue>& values) {
    values.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    const auto rows = stmt::Rows(c,
                                 "SELECT name, flag FROM specialty_details WHERE specialty = ? AND aid = ? "
                                 "ORDER BY id",
                                 {specialty, aid}, 2);
    if (!rows) return false;
    for (const auto& r : *rows) values.push_back({stmt::Text(r[0]), stmt::Text(r[1]) == "1"});
    return true;
}

int OtherSideHasDefault(int specialty, int aid) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    // Only aid is bound; which side is searched lies in the statement text.
    return stmt::AnyRow(c,
                        specialty != 0
                            ? "SELECT name FROM specialty_details WHERE aid = ? AND specialty = 0 AND flag = 1"
                            : "SELECT name FROM specialty_details WHERE aid = ? AND specialty <> 0 AND flag = 1",
                        {aid});
}

dbops::LoadedRecord AttrValuesAsLoaded(int specialty, int aid) {
    Conn c = Conn::PerCall();
    // The same columns, condition and order as in ReadAttrValues, so the comparison covers what
    // the dialog shows.
    return dbops::RecordAsLoaded(c, {dbops::RowsRead(
        "SELECT name, flag FROM specialty_details WHERE specialty = ? AND aid = ? ORDER BY id", {specialty, aid}, 2)});
}

int SaveAttrValues(int specialty, int aid, const std::vector<AttrValue>& values, dbops::LoadedRecord* loaded) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return 0;
    dbops::LoadedRecord none;
    const dbops::RowCheck held = dbops::WriteAndAdvance(c, loaded ? *loaded : none, [&](Conn& in) {
        if (!stmt::Run(in, "DELETE FROM specialty_details WHERE specialty = ? AND aid = ?", {specialty, aid}))
            return false;
        // An empty list is stored as no rows, so the delete is the whole write and no ids are
        // taken.
        if (values.empty()) return true;
        // One block of ids for all rows: with first 41, three values get 41, 42 and 43, and
        // reading by id gives back their order.
        const int first = dbops::AllocateId(in, "specialty_details", "id", false, int(values.size()));
        if (first < 1) return false;
        for (size_t i = 0; i < values.size(); ++i)
            if (!stmt::Run(in,
                           "INSERT INTO specialty_details (id, specialty, aid, name, flag) VALUES (?, ?, ?, ?, ?)",
                           {first + int(i), specialty, aid, values[i].name, values[i].isDefault ? 1 : 0}))
                return false;
        return true;
    });
    if (held == dbops::RowCheck::Changed) return kAttrValuesChanged;
    return held == dbops::RowCheck::Unchanged ? 1 : 0;
}

}  // namespace helm
