/*
 * Reads and writes the small name tables. The dictionary functions put their SQL together from a
 * DictionaryTable record and write one entry at a time. The drawing types take another path:
 * getFileStates reads them with a snapshot, and editFileState saves all marked changes together.
 * On both paths a rename goes through only if the row still holds what the list showed, and names
 * are looked up again inside the writing step, because an earlier look may be out of date.
 */
#include "reference/reference_data.h"

#include <algorithm>

#include "dbops/sql/conn.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "win/gbk.h"

namespace helm {

using dbops::Conn;
namespace stmt = dbops::stmt;

// A null alias column means no alias, and flag -1 a table that is not shared. The last field must
// be a query with a single ? that takes the entry's id.
const DictionaryTable kProjectTypes{"projecttype", "id", "name", nullptr, -1,
                                    "SELECT id FROM projects WHERE type = ?"};
const DictionaryTable kBaseTypes{"basetype", "id", "name", nullptr, -1,
                                 "SELECT id FROM projects WHERE basetype = ?"};
const DictionaryTable kStructTypes{"structtype", "id", "name", nullptr, -1,
                                   "SELECT id FROM projects WHERE structtype = ?"};
// filestate also holds the drawing types under flag 1; flag 0 keeps them out of this list, its
// duplicate checks and its writes.
const DictionaryTable kFileStates{"filestate", "filestateid", "fsname", "fsbz", 0,
                                  "SELECT fid FROM drfiles WHERE filestateid = ?"};

namespace {

// Turns the first piece into a std::string, since + does not join two char pointers.
std::string col(const char* c) { return c; }

// " AND flag = ?" with its value, for the tables shared by two dictionaries.
std::string flagTerm(const DictionaryTable& t, adodb::Params& params) {
    // The value goes to the end of params, so the values of all earlier ? must be in place before
    // the call.
    if (t.flag < 0) return {};
    params.push_back(t.flag);
    return " AND flag = ?";
}

}  // namespace

bool LoadDictionary(const DictionaryTable& t, std::vector<DictionaryEntry>& entries) {
    entries.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    adodb::Params params;
    // WHERE 1 = 1 gives the AND of flagTerm something to follow, and '' stands in for a missing
    // alias so that r[2] exists in each row.
    const std::string sql = "SELECT " + col(t.idColumn) + ", " + t.nameColumn + ", " +
                            (t.aliasColumn ? t.aliasColumn : "''") + " FROM " + t.table + " WHERE 1 = 1" +
                            flagTerm(t, params) + " ORDER BY " + t.idColumn;
    const auto rows = stmt::Rows(c, sql, params, 3);
    if (!rows) return false;
    for (const auto& r : *rows) entries.push_back({stmt::IntOf(r[0]), stmt::Text(r[1]), stmt::Text(r[2])});
    return true;
}

namespace {

// As FindDictionaryTexts, on c. Inside a writing transaction the texts are
// asked under the table's writer lock, so that no other workstation stores
// one of them between this check and the write.
int textsTaken(Conn& c, const DictionaryTable& t, const std::string& name, const std::string& alias, int exceptId) {
    // The entry's own row is no duplicate of itself, so changing one text of
    // an entry is never refused for the text it keeps.
    auto found = [&](const char* column, const std::string& text) {
        adodb::Params params{text, exceptId};
        const std::string sql = "SELECT " + col(t.idColumn) + " FROM " + t.table + " WHERE " + column +
                                " = ? AND " + t.idColumn + " <> ?" + flagTerm(t, params);
        return dbops::NameTakenForWriting(c, t.table, sql, params);
    };
    const int byName = found(t.nameColumn, name);
    const int byAlias = t.aliasColumn ? found(t.aliasColumn, alias) : 0;
    // Tested before combining, so that a failed look is not read as bits. A free name with a taken
    // alias gives 0 | 1 << 1 = 2.
    if (byName < 0 || byAlias < 0) return -1;
    return byName | (byAlias << 1);
}

}  // namespace

// Asked outside a transaction, so the answer can be stale by the time of the write; the insert and
// the update look again.
int FindDictionaryTexts(const DictionaryTable& t, const std::string& name, const std::string& alias,
                        int exceptId) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    return textsTaken(c, t, name, alias, exceptId);
}

int InsertDictionaryEntry(const DictionaryTable& t, const std::string& name, const std::string& alias) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    stmt::Transaction tr(c);
    if (!tr.begun()) return -1;
    // Another workstation may have stored the texts since the dialog looked.
    if (const int found = textsTaken(c, t, name, alias, -1); found != 0) return found < 0 ? -1 : kDictionaryTextsTaken;
    const int id = dbops::AllocateId(c, t.table, t.idColumn);
    if (id < 1) return -1;
    adodb::Params params{id, name};
    std::string columns = col(t.idColumn) + ", " + t.nameColumn, values = "?, ?";
    // Columns, placeholders and params must grow in step. With alias and flag there are four of
    // each: id, name, alias, flag.
    if (t.aliasColumn) {
        columns += std::string(", ") + t.aliasColumn;
        values += ", ?";
        params.push_back(alias);
    }
    if (t.flag >= 0) {
        columns += ", flag";
        values += ", ?";
        params.push_back(t.flag);
    }
    if (!stmt::Run(c, "INSERT INTO " + col(t.table) + " (" + columns + ") VALUES (" + values + ")", params) ||
        !tr.commit())
        return -1;
    return id;
}

// Gives 1 when stored, 0 when the row no longer holds the shown texts, kDictionaryTextsTaken for a
// duplicate and -1 for a failure.
int UpdateDictionaryEntry(const DictionaryTable& t, const DictionaryEntry& shown, const std::string& name,
                          const std::string& alias) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    adodb::Params params{name};
    std::string set = col(t.nameColumn) + " = ?";
    if (t.aliasColumn) {
        set += std::string(", ") + t.aliasColumn + " = ?";
        params.push_back(alias);
    }
    // The values follow the ? of the finished statement: name, alias if there is one, id, flag if
    // there is one.
    params.push_back(shown.id);
    const std::string where = " WHERE " + col(t.idColumn) + " = ?" + flagTerm(t, params);
    // The texts as the list read them (LoadDictionary).
    adodb::Params key{shown.id};
    const std::string keyFlag = flagTerm(t, key);
    const auto loaded = dbops::RowAsShown("SELECT " + col(t.nameColumn) + ", " + (t.aliasColumn ? t.aliasColumn : "''") +
                                              " FROM " + t.table + " WHERE " + t.idColumn + " = ?" + keyFlag,
                                          key, {shown.name, t.aliasColumn ? shown.alias : std::string()});
    // Kept outside the callback, because RowCheck::Failed alone does not tell a duplicate from a
    // failed statement.
    int found = 0;
    const dbops::RowCheck held = dbops::WriteIfUnchanged(c, {loaded}, [&](Conn& in) {
        found = textsTaken(in, t, name, alias, shown.id);
        return found == 0 && stmt::Run(in, "UPDATE " + col(t.table) + " SET " + set + where, params);
    });
    if (held == dbops::RowCheck::Failed && found > 0) return kDictionaryTextsTaken;
    return held == dbops::RowCheck::Unchanged ? 1 : held == dbops::RowCheck::Changed ? 0 : -1;
}

int IsDictionaryEntryUsed(const DictionaryTable& t, int id) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return -1;
    return stmt::AnyRow(c, t.usedBy, {id});
}

bool DeleteDictionaryEntry(const DictionaryTable& t, int id) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    adodb::Params params{id};
    const std::string where = " WHERE " + col(t.idColumn) + " = ?" + flagTerm(t, params);
    stmt::Transaction tr(c);
    if (!tr.begun()) return false;
    // A row another workstation removed first is no success of this delete.
    if (stmt::AnyRow(c, "SELECT " + col(t.idColumn) + " FROM " + t.table + where, params) != 1) return false;
    return stmt::Run(c, "DELETE FROM " + col(t.table) + where, params) && tr.commit();
}

namespace {
constexpr const char* kDrawingTypesRead =
    "SELECT filestateid, fsname, fsbz FROM filestate WHERE flag = 1 ORDER BY filestateid";
}  // namespace

// types gets trimmed names with mark 0, while loaded keeps the texts untrimmed: the save compares
// them with the stored row, where a trimmed text would look like a change.
int getFileStates(std::vector<Id2NameEntry>& types, dbops::LoadedRows* loaded) {
    types.clear();
    if (loaded) *loaded = dbops::RowsRead(kDrawingTypesRead, {}, 3);
    Conn c = Conn::PerCall();
    if (!c.ok()) return 0;
    // The list and the save's snapshot come from one read, so they agree.
    const auto rows = stmt::Rows(c, kDrawingTypesRead, {}, 3);
    if (!rows) return 0;
    for (const auto& r : *rows) {
        types.push_back({stmt::IntOf(r[0]), 0, dbops::TrimWhiteSpace(stmt::Text(r[1]))});
        if (loaded) loaded->rows.push_back({stmt::Text(r[0]), stmt::Text(r[1]), stmt::Text(r[2])});
    }
    if (loaded) loaded->loaded = true;
    return 1;
}

// Anything but a clear no counts as used: without a connection, or when the query fails, the
// result is 1.
int isPaperStyleUsed(int typeId) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return 1;
    return stmt::AnyRow(c, "SELECT fid FROM drfiles WHERE paperstyleid = ?", {typeId}) == 0 ? 0 : 1;
}

// Works by mark: 1 renames, 2 deletes, 3 adds, others are skipped. Gives 1 when stored,
// kFileStatesChanged or kFileStatesNameTaken when refused, else 0. types is const and gets no new
// ids, so the list must be read again before the next save.
int editFileState(const std::vector<Id2NameEntry>& types, const dbops::LoadedRows* loaded) {
    // The rows this save changes or deletes, each as it was read.
    dbops::LoadedRecord touched;
    if (loaded && loaded->loaded)
        for (const Id2NameEntry& e : types) {
            if ((e.mark != 1 && e.mark != 2) || e.id < 0) continue;
            const auto as = std::find_if(loaded->rows.begin(), loaded->rows.end(),
                                         [&](const std::vector<std::string>& r) { return r[0] == std::to_string(e.id); });
            // Come after the read: what it held when the dialog showed it is not known.
            if (as == loaded->rows.end()) return kFileStatesChanged;
            touched.push_back(dbops::RowAsShown("SELECT fsname, fsbz FROM filestate WHERE filestateid = ? AND flag = 1",
                                                {e.id}, {(*as)[1], (*as)[2]}));
        }
    Conn c = Conn::PerCall();
    if (!c.ok()) return 0;
    bool taken = false;
    // A name the entry is to get that another drawing type carries now, as the
    // dialog compares them; what this save wrote before counts too.
    auto nameTaken = [&](Conn& in, const Id2NameEntry& e) {
        // Read anew for each entry, so a name freed earlier in this save can be used: when a type
        // named A is deleted, a new A later in types is accepted.
        const auto rows = dbops::RowsForWriting(in, "filestate", "SELECT filestateid, fsname FROM filestate WHERE flag = 1", {}, 2);
        // This stops the save but leaves taken false, so the result is a failure and not a
        // duplicate.
        if (!rows) return true;
        const std::string wanted = dbops::TrimWhiteSpace(e.name);
        // The entry's own row is skipped, so a change of letter case alone passes.
        for (const auto& r : *rows)
            if (r[0] != std::to_string(e.id) && win::textEqualsNoCase(dbops::TrimWhiteSpace(r[1]), wanted)) taken = true;
        return taken;
    };
    const dbops::RowCheck held = dbops::WriteIfUnchanged(c, touched, [&](Conn& in) {
        for (const Id2NameEntry& e : types) {
            bool ok = true;
            if ((e.mark == 1 || (e.mark == 3 && !dbops::TrimWhiteSpace(e.name).empty())) && nameTaken(in, e)) return false;
            switch (e.mark) {
            case 1:
                // fsbz gets the name as well, so both columns change together, and the snapshot
                // check covers both.
                ok = stmt::Run(in, "UPDATE filestate SET fsname = ?, fsbz = ? WHERE filestateid = ? AND flag = 1",
                               {e.name, e.name, e.id});
                break;
            case 2:
                // An entry added and deleted again was never stored: nothing to delete.
                if (e.id >= 0) ok = stmt::Run(in, "DELETE FROM filestate WHERE filestateid = ? AND flag = 1", {e.id});
                break;
            case 3: {
                // A new row left blank is passed over and does not fail the save.
                if (dbops::TrimWhiteSpace(e.name).empty()) break;
                const int id = dbops::AllocateId(in, "filestate", "filestateid");
                ok = id > 0 && stmt::Run(in, "INSERT INTO filestate (filestateid, fsname, fsbz, flag) VALUES (?, ?, ?, 1)",
                                         {id, e.name, e.name});
                break;
            }
            default: break;
            }
            if (!ok) return false;
        }
        return true;
    });
    if (held == dbops::RowCheck::Failed && taken) return kFileStatesNameTaken;
    return held == dbops::RowCheck::Unchanged ? 1 : held == dbops::RowCheck::Changed ? kFileStatesChanged : 0;
}

}  // namespace helm
