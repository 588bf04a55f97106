/*
 * Walks the result of one SQL statement through ADO-style cursor moves and field access. Open
 * either starts a row stream, for a server-side forward-only read-only cursor, or reads the whole
 * result into rows at once; hints taken from the SQL text then adjust column types and cell
 * values. A streaming Impl registers itself in the connection's walk_, so that the connection can
 * make it read its remaining rows, and unregisters when the stream ends. Field objects reach the
 * cell at the current position through the recordset, and SetValue marks the columns that Update
 * turns into an UPDATE statement.
 */
#include <optional>

#include "adodb/sql.h"
#include "common.h"
#include "dialect.h"
#include "driver.h"

namespace adodb {

using detail::kRecordsetSource;

// The rows of a server-side forward-only read-only cursor are read as the
// caller walks them: rows holds the current one (and the rest, once another
// statement on the connection made it read them all), the rows before it are
// gone. Every other cursor holds the whole result.
struct Recordset::Impl final : detail::Walk {
    ConnectionPtr connection;
    std::string sql;  // as the caller wrote it, for Update
    // Kept after Open because MoveFirst may run the statement again and Update appends them to its
    // own parameters.
    Params params;
    long cursorType = adOpenForwardOnly;
    long lockType = adLockReadOnly;
    std::vector<ColumnInfo> columns;
    std::vector<VarType> hints;
    std::vector<std::vector<Variant>> rows;
    // One flag per column, set by Field::SetValue and cleared once Update has succeeded.
    std::vector<bool> changed;
    long pos = 0;   // -1 before the first row, rows.size() after the last
    long base = 0;  // the place of rows[0] in the result
    long seen = 0;  // rows read so far
    std::unique_ptr<RowStream> stream;  // while rows are still to come
    std::optional<ComError> failed;     // met while reading the rest for another statement

    // The connection's walk_ is a raw pointer to this object, so it has to be cleared before the
    // object goes.
    ~Impl() { endStream(); }

    bool eof() const { return pos >= static_cast<long>(rows.size()); }
    // seen covers the empty result: pos is 0 there, yet both bof() and eof() must be true.
    bool bof() const { return pos < 0 || seen == 0; }

    // Hints come from the statement text and cells from the engine, so the two counts may differ;
    // what has no partner by position is left alone.
    void applyHints(std::vector<Variant>& row) const {
        for (size_t c = 0; c < row.size() && c < hints.size(); ++c)
            if (hints[c] != VT_EMPTY) row[c] = ApplyHint(row[c], hints[c]);
    }

    // May be called again after the stream has ended: walk_ no longer equals this, so the session
    // is released once per registration.
    void endStream() {
        stream.reset();
        if (connection && connection->walk_ == this) {
            connection->walk_ = nullptr;
            connection->ReleaseReadOnlySession();
        }
    }

    // One more row at the end of rows; false when the result has no more.
    bool fetch() {
        std::vector<Variant> row;
        bool got = false;
        try {
            got = connection->FetchRow(stream, row);
        } catch (...) {
            endStream();
            throw;
        }
        if (!got) {
            endStream();
            return false;
        }
        applyHints(row);
        rows.push_back(std::move(row));
        ++seen;
        return true;
    }

    // Runs the statement and reads its first row.
    void startStream() {
        stream = connection->QueryStream(sql, params);
        columns = stream->columns;
        for (size_t c = 0; c < columns.size() && c < hints.size(); ++c)
            if (hints[c] != VT_EMPTY) columns[c].vt = hints[c];
        rows.clear();
        pos = base = seen = 0;
        failed.reset();
        // Registered before the first fetch: if the result is empty, fetch() ends the stream at
        // once, and endStream() releases the session only when walk_ is this.
        connection->walk_ = this;
        fetch();
    }

    void finishWalk() override {
        try {
            while (stream && fetch()) {
            }
        } catch (const ComError& e) {
            // The statement that forced the reading is not the one that failed, so the error waits
            // here until MoveNext runs past the rows that did arrive.
            failed = e;
        }
    }
};

namespace {

[[noreturn]] void noCurrentRecord() { detail::throwNoCurrentRecord(); }

[[noreturn]] void notUpdatable() {
    throw ComError(hr::NotSupported, kRecordsetSource,
                   "Current Recordset does not support updating. This may be a limitation of the "
                   "provider, or of the selected locktype.");
}

[[noreturn]] void itemNotFound() {
    throw ComError(hr::ItemNotFound, kRecordsetSource,
                   "Item cannot be found in the collection corresponding to the requested name or "
                   "ordinal.");
}

}  // namespace

std::shared_ptr<Recordset> Recordset::Create() {
    return std::shared_ptr<Recordset>(new Recordset());
}

Recordset::Recordset() = default;
// Defined after Impl because destroying impl_ runs ~Impl, which ends a stream still open.
Recordset::~Recordset() = default;

void Recordset::RequireOpen() const {
    if (!impl_) detail::throwObjectClosed(kRecordsetSource);
}

void Recordset::RequireRow() const {
    RequireOpen();
    if (impl_->bof() || impl_->eof()) noCurrentRecord();
}

void Recordset::Open(const std::string& sql, const ConnectionPtr& connection, long cursorType,
                     long lockType, long /*options*/, const Params& params) {
    if (impl_) detail::throwObjectOpen(kRecordsetSource);
    if (!connection || connection->State() != adStateOpen)
        throw ComError(hr::ObjectClosed, kRecordsetSource,
                       "The connection cannot be used to perform this operation. It is either "
                       "closed or invalid in this context.");
    auto impl = std::make_unique<Impl>();
    impl->connection = connection;
    impl->sql = sql;
    impl->params = params;
    // With both arguments unspecified the cursor is forward-only and read-only, so unless it is a
    // client cursor it streams.
    impl->cursorType = cursorType == adOpenUnspecified ? adOpenForwardOnly : cursorType;
    impl->lockType = lockType == adLockUnspecified ? adLockReadOnly : lockType;
    impl->hints = SelectListHints(sql);
    if (cursorLocation_ != adUseClient && impl->cursorType == adOpenForwardOnly &&
        impl->lockType == adLockReadOnly) {
        impl->startStream();  // a failure leaves the recordset closed
    } else {
        ResultSet rs = connection->Query(sql, params);
        for (size_t c = 0; c < rs.columns.size() && c < impl->hints.size(); ++c)
            if (impl->hints[c] != VT_EMPTY) rs.columns[c].vt = impl->hints[c];
        for (auto& row : rs.rows) impl->applyHints(row);
        impl->columns = std::move(rs.columns);
        impl->rows = std::move(rs.rows);
        impl->seen = static_cast<long>(impl->rows.size());
    }
    impl->changed.assign(impl->columns.size(), false);
    impl->pos = 0;
    // Moving the pointer leaves the Impl at its address, so the walk_ registration made in
    // startStream() stays valid.
    impl_ = std::move(impl);
}

void Recordset::Close() {
    RequireOpen();
    impl_.reset();
}

long Recordset::State() const { return impl_ ? adStateOpen : adStateClosed; }

bool Recordset::adoEOF() const {
    RequireOpen();
    return impl_->eof();
}

bool Recordset::adoBOF() const {
    RequireOpen();
    return impl_->bof();
}

void Recordset::MoveFirst() {
    RequireOpen();
    Impl& m = *impl_;
    if (m.seen == 0) noCurrentRecord();
    // While base is 0, rows[0] is still the first row of the result and moving pos is enough.
    if (m.base > 0) {
        // The first rows are gone: read from the start again, as a server
        // cursor that cannot scroll does.
        m.endStream();
        m.startStream();
    }
    m.pos = 0;
}

// While streaming at place 4 of the result, rows holds one row and pos is 0: pos becomes 1,
// fetch() appends place 5, the old row is erased, base becomes 5 and pos returns to 0. When no row
// is left, pos stays at rows.size(), which is EOF.
void Recordset::MoveNext() {
    RequireOpen();
    Impl& m = *impl_;
    if (m.eof()) noCurrentRecord();
    ++m.pos;
    if (m.pos < static_cast<long>(m.rows.size())) return;
    // Reported once, at the place where the next row would have been.
    if (m.failed) {
        const ComError e = *m.failed;
        m.failed.reset();
        throw e;
    }
    if (!m.stream || !m.fetch()) return;
    // Only the current row is kept.
    m.rows.erase(m.rows.begin(), m.rows.begin() + m.pos);
    m.base += m.pos;
    m.pos = 0;
}

void Recordset::MovePrevious() {
    RequireOpen();
    // A client cursor is always static, whatever type was asked for.
    if (cursorLocation_ != adUseClient && impl_->cursorType == adOpenForwardOnly)
        throw ComError(hr::NotSupported, kRecordsetSource,
                       "Rowset does not support fetching backward.");
    if (impl_->bof()) noCurrentRecord();
    // From the first row this gives -1, which is BOF; from EOF it gives the last row.
    --impl_->pos;
}

void Recordset::MoveLast() {
    RequireOpen();
    Impl& m = *impl_;
    // Nothing is erased here, so the rows from the current one to the last all stay in memory.
    while (m.stream && m.fetch()) {
    }
    if (m.rows.empty()) noCurrentRecord();
    m.pos = static_cast<long>(m.rows.size()) - 1;
}

// Forward-only and dynamic server cursors answer -1, even when their rows were all read at Open.
long Recordset::RecordCount() const {
    RequireOpen();
    if (cursorLocation_ == adUseClient || impl_->cursorType == adOpenKeyset ||
        impl_->cursorType == adOpenStatic)
        return static_cast<long>(impl_->rows.size());
    return -1;
}

long Recordset::FieldCount() const {
    RequireOpen();
    return static_cast<long>(impl_->columns.size());
}

Field Recordset::Fields(const std::string& name) {
    RequireOpen();
    // Names compare without regard to case, and the first of several equal names wins.
    for (size_t i = 0; i < impl_->columns.size(); ++i)
        if (detail::equalsCi(impl_->columns[i].name, name)) return Field(this, i);
    itemNotFound();
}

Field Recordset::Fields(long index) {
    RequireOpen();
    if (index < 0 || index >= static_cast<long>(impl_->columns.size())) itemNotFound();
    return Field(this, static_cast<size_t>(index));
}

// Builds the statement from the original SELECT. With SELECT a, b FROM T WHERE id = ? and b
// changed, it runs UPDATE T SET [b] = ? WHERE id = ?, with the new b first and the SELECT's
// parameters after it.
void Recordset::Update() {
    RequireOpen();
    if (impl_->lockType == adLockReadOnly) notUpdatable();
    bool any = false;
    for (bool c : impl_->changed) any = any || c;
    if (!any) return;
    RequireRow();
    detail::SimpleSelect shape;
    if (!detail::ParseSimpleSelect(impl_->sql, shape)) notUpdatable();
    std::string stmt = "UPDATE " + shape.table + " SET ";
    Params params;
    std::vector<size_t> moved;
    auto& row = impl_->rows[impl_->pos];
    for (size_t i = 0; i < impl_->columns.size(); ++i) {
        if (!impl_->changed[i]) continue;
        if (!moved.empty()) stmt += ", ";
        stmt += "[" + impl_->columns[i].name + "] = ?";
        // Lent to the statement and given back afterwards: a BLOB cell may be large.
        params.push_back(std::move(row[i]));
        moved.push_back(i);
    }
    stmt += " WHERE " + shape.condition;
    params.insert(params.end(), impl_->params.begin(), impl_->params.end());
    // Being a destructor, this also returns the cells when Execute throws. params[k] belongs to
    // moved[k] because the SET values were pushed before the SELECT's parameters.
    struct GiveBack {
        Params& params;
        std::vector<Variant>& row;
        const std::vector<size_t>& moved;
        ~GiveBack() {
            for (size_t k = 0; k < moved.size(); ++k) row[moved[k]] = std::move(params[k]);
        }
    } giveBack{params, row, moved};
    long n = impl_->connection->Execute(stmt, params);
    if (n == 0)
        throw ComError(hr::SqlError, detail::kProviderSource,
                       "Row cannot be located for updating. Some values may have been changed "
                       "since it was last read.");
    // Reached only on success; after an error the flags stay set and the next Update sends the
    // same columns again.
    impl_->changed.assign(impl_->columns.size(), false);
}

const std::string& Field::Name() const {
    rs_->RequireOpen();
    return rs_->impl_->columns[index_].name;
}

// For a column without a known type the answer depends on the rows held: a streaming cursor looks
// at the current row, so a NULL there gives VT_EMPTY.
VarType Field::Type() const {
    rs_->RequireOpen();
    const auto& impl = *rs_->impl_;
    VarType vt = impl.columns[index_].vt;
    if (vt != VT_EMPTY) return vt;
    // An expression column: the type its values arrive with.
    for (const auto& row : impl.rows)
        if (!row[index_].IsNull() && !row[index_].IsEmpty()) return row[index_].vt();
    return VT_EMPTY;
}

Variant Field::Value() const {
    rs_->RequireRow();
    const Variant& v = rs_->impl_->rows[rs_->impl_->pos][index_];
    if (v.vt() == VT_ARRAY_UI1) return Variant::Blob(detail::CopyBytes(v.AsBytes().data(), v.AsBytes().size()));
    return v;
}

// Moves the cell out of the row, so it suits a value that is read once; Value() leaves the cell in
// place.
Variant Field::TakeValue() {
    rs_->RequireRow();
    return std::move(rs_->impl_->rows[rs_->impl_->pos][index_]);
}

void Field::SetValue(Variant v) {
    rs_->RequireOpen();
    if (rs_->impl_->lockType == adLockReadOnly) notUpdatable();
    rs_->RequireRow();
    rs_->impl_->rows[rs_->impl_->pos][index_] = std::move(v);
    rs_->impl_->changed[index_] = true;
}

// Text, binary and decimal cells give the length of what is stored, a decimal counting the
// characters of its text; the others give a fixed width by type.
long Field::ActualSize() const {
    rs_->RequireRow();
    const Variant& v = rs_->impl_->rows[rs_->impl_->pos][index_];
    switch (v.vt()) {
    case VT_NULL:
    case VT_EMPTY: return 0;
    case VT_BSTR: return static_cast<long>(v.AsStr().size());
    case VT_ARRAY_UI1: return static_cast<long>(v.AsBytes().size());
    case VT_DECIMAL: return static_cast<long>(v.AsDec().text.size());
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_UI1: return 1;
    case VT_I4: return 4;
    default: return 8;
    }
}

}  // namespace adodb
