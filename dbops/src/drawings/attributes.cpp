/*
 * Manages the user-defined attributes of drawings. Each attribute is a row in attributes plus a
 * column of drattributes named after its id, and columnId turns such a name back into the id. The
 * readers of drawing values take the column list from the table itself or check a name against it
 * before querying. AddAttribute and RemoveAttribute change the row and the column in one
 * transaction, so that the two stay in step.
 */
#include "dbops/drawings/attributes.h"

#include <algorithm>
#include <cctype>

#include "adodb/error.h"
#include "dataaccess/ado_wrapper.h"
#include "dbops/drawings/rows.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "win/gbk.h"

namespace dbops {

using stmt::IntOf;
using stmt::Text;

namespace {

// The id of an attribute column name "a<digits>" (any case); 0 for another.
int columnId(const std::string& name) {
    // "a12" and "A12" give 12, while "a", "fid" and "a1b" give 0.
    if (name.size() < 2 || (name[0] != 'a' && name[0] != 'A')) return 0;
    // Ten characters leave at most nine digits, so the sum below cannot overflow even a 32-bit
    // long.
    if (name.size() > 10) return 0;
    long id = 0;
    for (size_t i = 1; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
        id = id * 10 + (name[i] - '0');
    }
    return id > 0 && id <= 0x7fffffff ? static_cast<int>(id) : 0;
}

}  // namespace

// Definitions are appended; what defs already holds stays.
bool ReadAttributeDefs(Conn& c, std::vector<AttributeDef>& defs) {
    const auto rows = stmt::Rows(c, "SELECT id, name FROM attributes ORDER BY id", {}, 2);
    if (!rows) return false;
    for (const auto& r : *rows) defs.push_back({IntOf(r[0]), Text(r[1])});
    return true;
}

// An unknown attribute and a failed query both give -1.
int ReadAttributeRequired(Conn& c, int attributeId) {
    adodb::Variant v;
    if (stmt::FirstValue(c, "SELECT required FROM attributes WHERE id = ?", {attributeId}, v) != 1)
        return -1;
    return IntOf(v);
}

// The query matches no row on purpose: the field list comes back all the same. The ids are sorted
// because ReadDrawingAttribute searches them by bisection.
bool ReadAttributeColumnIds(Conn& c, std::vector<int>& ids) {
    if (!c.ok()) return false;
    dataaccess::CAdoRecordset rs;
    if (!rs.Open(c.connection(), "SELECT * FROM drattributes WHERE 1 = 0", adodb::adOpenForwardOnly,
                 adodb::adLockReadOnly, adodb::adUseClient))
        return false;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        // Columns that belong to no attribute, such as fid, give id 0 and are passed over.
        for (long i = 0; i < r->FieldCount(); ++i)
            if (const int id = columnId(r->Fields(i).Name())) ids.push_back(id);
    } catch (const adodb::ComError&) {
        return false;
    }
    std::sort(ids.begin(), ids.end());
    return true;
}

// The values come out as one flat list, row after row, in the order of ReadAttributeColumnIds.
// With three attribute columns and empty vectors at the start, the second drawing's values are at
// indexes 3 to 5.
bool ReadAllDrawingAttributes(Conn& c, std::vector<unsigned>& fids, std::vector<std::string>& values) {
    std::vector<int> ids;
    if (!ReadAttributeColumnIds(c, ids)) return false;
    // Column names come from the table's own columns.
    std::string sql = "SELECT fid";
    for (int id : ids) sql += ", " + AttributeColumn(id);
    sql += " FROM drattributes";
    const auto rows = stmt::Rows(c, sql, {}, 1 + static_cast<int>(ids.size()));
    if (!rows) return false;
    for (const auto& r : *rows) {
        fids.push_back(static_cast<unsigned>(IntOf(r[0])));
        for (size_t k = 1; k < r.size(); ++k) values.push_back(TrimWhiteSpace(Text(r[k])));
    }
    return true;
}

// Returns 1 with a value, 0 when the column or the drawing is not there, and -1 on a failed read.
// The caller's column text never reaches the SQL: it is reduced to a number and the name is built
// anew.
int ReadDrawingAttribute(Conn& c, int fid, const std::string& column, std::string& value,
                         bool keepOnNull) {
    const int id = columnId(column);
    if (id == 0) return 0;
    std::vector<int> ids;
    if (!ReadAttributeColumnIds(c, ids)) return -1;
    if (!std::binary_search(ids.begin(), ids.end(), id)) return 0;
    const auto rows = stmt::Rows(c, "SELECT " + AttributeColumn(id) + " FROM drattributes WHERE fid = ?",
                                 {fid}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    const adodb::Variant& v = rows->front()[0];
    // value keeps what the caller put there, for instance a default.
    if (keepOnNull && (v.IsNull() || v.IsEmpty())) return 0;
    value = Text(v);
    return 1;
}

// Returns the number of distinct values; 0 also stands for a failed query. With byUser the
// drawings are limited to projects assigned to that user.
int ReadShelfAttributeValues(Conn& c, int shelfType, int attributeId, std::vector<std::string>& values,
                             bool byUser, int userId) {
    values.clear();
    if (attributeId < 1) return 0;
    const std::string column = "d." + AttributeColumn(attributeId);
    std::string sql = "SELECT DISTINCT " + column +
                      " FROM drattributes d JOIN drfiles f ON f.fid = d.fid WHERE f.shelftype = ?";
    // The parameters follow the order of the question marks: shelf type first, then the user.
    adodb::Params params{shelfType};
    if (byUser) {
        sql += " AND d.pid IN (SELECT pid FROM assign WHERE userid = ?)";
        params.push_back(userId);
    }
    sql += " ORDER BY " + column;
    const auto rows = stmt::Rows(c, sql, params, 1);
    if (!rows) return 0;
    for (const auto& r : *rows) values.push_back(Text(r[0]));
    // Sorted here so both engines give one order (NULL, read as empty, first).
    std::sort(values.begin(), values.end(),
              [](const std::string& a, const std::string& b) { return win::gbkCompare(a, b) < 0; });
    // NULL and an empty text are distinct to the database but read alike, so duplicates can
    // remain; unique needs the sort above to bring them together.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return static_cast<int>(values.size());
}

// Returns the new id or -1. A column length of 0 or less falls back to the attribute's length, and
// neither may exceed 4000.
int AddAttribute(Conn& c, const NewAttribute& a) {
    const int columnLength = a.columnLength > 0 ? a.columnLength : a.length;
    if (!c.ok() || a.length < 1 || a.length > 4000 || columnLength > 4000) return -1;
    stmt::Transaction tx(c);
    if (!tx.begun()) return -1;
    const int id = AllocateId(c, "attributes", "id");
    const std::string column = AttributeColumn(id);
    // The name must convert back to the same id, or the readers would overlook the column. An id
    // of 1000000000 would make the name too long for columnId.
    if (id < 1 || columnId(column) != id) return -1;
    if (!stmt::Run(c,
                   "INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (?, ?, ?, ?, ?, ?)",
                   {id, a.name, a.defaultValue, a.type, a.required, a.length}))
        return -1;
    // A column definition takes no query parameters, so the text is built, from numbers alone.
    if (!stmt::Run(c, "ALTER TABLE drattributes ADD " + column + " VARCHAR(" + std::to_string(columnLength) + ")"))
        return -1;
    return tx.commit() ? id : -1;
}

// Where several attributes share the name the lowest id wins. id is left alone unless 1 is
// returned.
int FindAttributeByName(Conn& c, const std::string& name, int& id) {
    if (!c.ok()) return -1;
    const auto rows = stmt::Rows(c, "SELECT id FROM attributes WHERE name = ? ORDER BY id", {name}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    id = IntOf((*rows)[0][0]);
    return 1;
}

// Returns 1 when removed, 0 when a drawing still holds a value, and -1 on failure.
int RemoveAttribute(Conn& c, int attributeId) {
    const std::string column = AttributeColumn(attributeId);
    if (!c.ok() || columnId(column) != attributeId) return -1;
    stmt::Transaction tx(c);
    if (!tx.begun()) return -1;
    // A check-in keeps one blank for an empty value: blanks alone are no use.
    const int used = stmt::AnyRow(
        c, "SELECT fid FROM drattributes WHERE " + column + " IS NOT NULL AND TRIM(" + column + ") <> ''", {});
    // Checked inside the transaction and before the column is dropped, since the drop takes the
    // values with it.
    if (used != 0) return used < 0 ? -1 : 0;
    if (!stmt::Run(c, "ALTER TABLE drattributes DROP COLUMN " + column)) return -1;
    if (!stmt::Run(c, "DELETE FROM attributes WHERE id = ?", {attributeId})) return -1;
    return tx.commit() ? 1 : -1;
}

}  // namespace dbops
