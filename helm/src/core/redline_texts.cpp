/*
 * Keeps the redline categories in mcontenttype and their texts in modifycontent, where contenttype
 * holds the id of the text's category. Each call opens its own connection and reports failure if
 * that is not usable. Additions check for duplicates, allocate an id and insert inside one
 * transaction, and deletions likewise run as one transaction.
 */
#include "helm/redline_texts.h"

#include "dbops/sql/conn.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"

namespace helm {

using dbops::Conn;
namespace stmt = dbops::stmt;

namespace {

constexpr const char* kNoRemark = "无备注";

// out is emptied first, so a failure leaves it empty and not with old entries. The statement has
// to select the id first and the text second.
bool load(const std::string& sql, const adodb::Params& params, std::vector<RedlineEntry>& out) {
    out.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    const auto rows = stmt::Rows(c, sql, params, 2);
    if (!rows) return false;
    for (const auto& r : *rows) out.push_back({stmt::IntOf(r[0]), stmt::Text(r[1])});
    return true;
}

// The direction applies to names alone: by id the order is always ascending, whatever ascending
// says. So ("typename", true, false) gives " ORDER BY typename DESC" and ("typename", false,
// false) gives " ORDER BY id ASC". The column is pasted into the SQL and has to be a fixed name
// from the code.
std::string order(const char* column, bool byName, bool ascending) {
    return std::string(" ORDER BY ") + (byName ? column : "id") + (byName && !ascending ? " DESC" : " ASC");
}

// Runs the statement once per id inside one transaction.
bool forEachId(const std::vector<std::string>& statements, const std::vector<int>& ids) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    stmt::Transaction t(c);
    if (!t.begun()) return false;
    // A statement runs for all ids before the next one starts. A failure returns before the
    // commit, and an empty id list just commits nothing.
    for (const std::string& sql : statements)
        for (int id : ids)
            if (!stmt::Run(c, sql, {id})) return false;
    return t.commit();
}

}  // namespace

bool LoadRedlineCategories(bool byName, bool ascending, std::vector<RedlineEntry>& out) {
    return load("SELECT id, typename FROM mcontenttype" + order("typename", byName, ascending), {}, out);
}

bool LoadRedlineTexts(int category, bool byName, bool ascending, std::vector<RedlineEntry>& out) {
    return load("SELECT id, contents FROM modifycontent WHERE contenttype = ?" +
                    order("contents", byName, ascending),
                {category}, out);
}

// A negative category asks for a new category's name, any other for a text's name within that
// category. Returns an empty string when the database fails.
std::string DefaultRedlineName(int category) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return {};
    const std::string prefix = category < 0 ? "批注类别" : "批注名称";
    // The first free number wins: if the names with 1 and 3 are taken, the result ends in 2.
    // Nothing is reserved, so the add functions check for duplicates again.
    for (int n = 1;; ++n) {
        const std::string name = prefix + std::to_string(n);
        const int found = category < 0
                              ? stmt::AnyRow(c, "SELECT id FROM mcontenttype WHERE typename = ?", {name})
                              : stmt::AnyRow(c, "SELECT id FROM modifycontent WHERE contents = ? AND contenttype = ?",
                                             {name, category});
        if (found < 0) return {};
        if (found == 0) return name;
    }
}

RedlineWrite AddRedlineCategory(const std::string& name, int* id) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return RedlineWrite::Failed;
    stmt::Transaction t(c);
    if (!t.begun()) return RedlineWrite::Failed;
    const int used = stmt::AnyRow(c, "SELECT id FROM mcontenttype WHERE typename = ?", {name});
    // AnyRow answers below 0 for a failed query, 0 for no row and above 0 for a match, so the two
    // refusals can be told apart.
    if (used != 0) return used < 0 ? RedlineWrite::Failed : RedlineWrite::Duplicate;
    const int newId = dbops::AllocateId(c, "mcontenttype", "id");
    if (newId < 1 ||
        !stmt::Run(c, "INSERT INTO mcontenttype (id, typename, remark) VALUES (?, ?, ?)", {newId, name, kNoRemark}) ||
        !t.commit())
        return RedlineWrite::Failed;
    // Written after the commit, so the caller never receives the id of a row that was not stored.
    // A null pointer means the caller does not need it.
    if (id) *id = newId;
    return RedlineWrite::Done;
}

RedlineWrite AddRedlineText(int category, const std::string& name, int* id) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return RedlineWrite::Failed;
    stmt::Transaction t(c);
    if (!t.begun()) return RedlineWrite::Failed;
    // A text is never stored under a category that is not there.
    const int exists = stmt::AnyRow(c, "SELECT id FROM mcontenttype WHERE id = ?", {category});
    if (exists != 1) return exists < 0 ? RedlineWrite::Failed : RedlineWrite::NoCategory;
    const int used =
        stmt::AnyRow(c, "SELECT id FROM modifycontent WHERE contents = ? AND contenttype = ?", {name, category});
    // The same text may exist under another category, because the query compares both the text and
    // the category.
    if (used != 0) return used < 0 ? RedlineWrite::Failed : RedlineWrite::Duplicate;
    const int newId = dbops::AllocateId(c, "modifycontent", "id");
    if (newId < 1 ||
        !stmt::Run(c, "INSERT INTO modifycontent (id, contents, contenttype, remark) VALUES (?, ?, ?, ?)",
                   {newId, name, category, kNoRemark}) ||
        !t.commit())
        return RedlineWrite::Failed;
    if (id) *id = newId;
    return RedlineWrite::Done;
}

// The parameters follow the question marks, so the new name comes before the id although the
// function takes them the other way round.
bool RenameRedlineCategory(int id, const std::string& name) {
    Conn c = Conn::PerCall();
    return c.ok() && stmt::Run(c, "UPDATE mcontenttype SET typename = ? WHERE id = ?", {name, id});
}

bool RenameRedlineText(int id, const std::string& name) {
    Conn c = Conn::PerCall();
    return c.ok() && stmt::Run(c, "UPDATE modifycontent SET contents = ? WHERE id = ?", {name, id});
}

bool DeleteRedlineCategories(const std::vector<int>& ids) {
    // The texts go before their categories, so no step leaves a text whose category is gone; the
    // shared transaction makes both deletions take effect together.
    return forEachId({"DELETE FROM modifycontent WHERE contenttype = ?", "DELETE FROM mcontenttype WHERE id = ?"},
                     ids);
}

bool DeleteRedlineTexts(const std::vector<int>& ids) {
    return forEachId({"DELETE FROM modifycontent WHERE id = ?"}, ids);
}

}  // namespace helm
