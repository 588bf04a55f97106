#include "dbops/sql/row_guard.h"

#include <algorithm>
#include <utility>

#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"

namespace dbops {

namespace {

// The rows as texts; false when the read fails.
bool readTexts(Conn& c, const std::string& sql, const LoadedRows& r,
               std::vector<std::vector<std::string>>& out) {
    out.clear();
    auto rows = stmt::TextRows(c, sql, r.params, r.columns);
    if (!rows) return false;
    out = std::move(*rows);
    return true;
}

// What identifies the list a snapshot holds: its read and the read's values.
std::string listName(const LoadedRows& r) {
    std::string name = r.sql;
    for (const adodb::Variant& v : r.params) name += '\x1f' + stmt::Text(v);
    return name;
}

// FOR UPDATE holds only rows that exist: two writers of a list that is empty,
// or that one of them only adds to, would both find it as loaded. Each list
// is locked by its name first, in one order for every writer, so the second
// writer reads the list only once the first has committed.
bool lockLists(Conn& c, const std::vector<const LoadedRows*>& lists) {
    if (c.engine() != adodb::Engine::Postgres || !c.inTransaction()) return true;
    std::vector<std::string> names;
    for (const LoadedRows* r : lists)
        if (r->loaded) names.push_back(listName(*r));
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names)
        if (!LockListForWriters(c, name)) return false;
    return true;
}

RowCheck checkLocked(Conn& c, const LoadedRows& r) {
    if (!r.loaded) return RowCheck::Unchanged;
    const bool pg = c.engine() == adodb::Engine::Postgres;
    std::vector<std::vector<std::string>> now;
    if (!readTexts(c, pg ? r.sql + " FOR UPDATE" : r.sql, r, now)) return RowCheck::Failed;
    return now == r.rows ? RowCheck::Unchanged : RowCheck::Changed;
}

}  // namespace

LoadedRows RowsRead(std::string sql, adodb::Params params, int columns) {
    LoadedRows r;
    r.sql = std::move(sql);
    r.params = std::move(params);
    r.columns = columns;
    return r;
}

int LoadRows(Conn& c, LoadedRows& r) {
    r.loaded = false;
    if (!c.ok() || !readTexts(c, r.sql, r, r.rows)) return -1;
    r.loaded = true;
    return 1;
}

int LoadRecord(Conn& c, LoadedRecord& record) {
    int result = 1;
    for (LoadedRows& r : record)
        if (LoadRows(c, r) != 1) result = -1;
    return result;
}

LoadedRecord RecordAsLoaded(Conn& c, LoadedRecord reads) {
    if (LoadRecord(c, reads) != 1) reads.clear();
    return reads;
}

LoadedRows RowAsShown(std::string sql, adodb::Params params, std::vector<std::string> values) {
    LoadedRows r = RowsRead(std::move(sql), std::move(params), static_cast<int>(values.size()));
    r.rows.push_back(std::move(values));
    r.loaded = true;
    return r;
}

RowCheck CheckRowsUnchanged(Conn& c, const LoadedRows& r) {
    if (!r.loaded) return RowCheck::Unchanged;
    if (!c.ok() || !lockLists(c, {&r})) return RowCheck::Failed;
    return checkLocked(c, r);
}

RowCheck CheckRowsUnchanged(Conn& c, const LoadedRecord& record) {
    std::vector<const LoadedRows*> lists;
    for (const LoadedRows& r : record)
        if (r.loaded) lists.push_back(&r);
    if (!lists.empty() && (!c.ok() || !lockLists(c, lists))) return RowCheck::Failed;
    for (const LoadedRows& r : record)
        if (const RowCheck held = checkLocked(c, r); held != RowCheck::Unchanged) return held;
    return RowCheck::Unchanged;
}

RowCheck WriteIfUnchanged(Conn& c, const LoadedRecord& record, const std::function<bool(Conn&)>& write) {
    if (!c.ok()) return RowCheck::Failed;
    stmt::Transaction t(c);
    if (!t.begun()) return RowCheck::Failed;
    if (const RowCheck held = CheckRowsUnchanged(c, record); held != RowCheck::Unchanged) return held;
    return write(c) && t.commit() ? RowCheck::Unchanged : RowCheck::Failed;
}

RowCheck WriteAndAdvance(Conn& c, LoadedRecord& record, const std::function<bool(Conn&)>& write) {
    LoadedRecord fresh = record;
    const RowCheck held =
        WriteIfUnchanged(c, record, [&](Conn& in) { return write(in) && LoadRecord(in, fresh) == 1; });
    if (held == RowCheck::Unchanged) record = std::move(fresh);
    return held;
}

}  // namespace dbops
