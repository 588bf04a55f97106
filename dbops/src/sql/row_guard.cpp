#include "dbops/sql/row_guard.h"

#include <utility>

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
    if (!c.ok()) return RowCheck::Failed;
    const bool pg = c.engine() == adodb::Engine::Postgres;
    std::vector<std::vector<std::string>> now;
    if (!readTexts(c, pg ? r.sql + " FOR UPDATE" : r.sql, r, now)) return RowCheck::Failed;
    return now == r.rows ? RowCheck::Unchanged : RowCheck::Changed;
}

RowCheck CheckRowsUnchanged(Conn& c, const LoadedRecord& record) {
    for (const LoadedRows& r : record)
        if (const RowCheck held = CheckRowsUnchanged(c, r); held != RowCheck::Unchanged) return held;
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
