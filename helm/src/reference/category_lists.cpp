#include "reference/category_lists.h"

#include "adodb/sql.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/row_guard.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"

namespace helm {

using dbops::Conn;
namespace stmt = dbops::stmt;

const CategoryTables kRedlineTexts{"mcontenttype", "typename", "modifycontent", "contents", "contenttype",
                                   nullptr, 0, "批注类别", "批注名称", false};
const CategoryTables kStandardLayers{"xr_layertype", "name", "xr_layermanager", "layername", "layertype",
                                     "layercolor", 7, "图层类别", "图层名称", true};

namespace {

constexpr const char* kNoRemark = "无备注";

std::string s(const char* text) { return text; }

// Names in GBK byte order, as the lists have always sorted them.
std::string order(Conn& c, const char* column, bool byName, bool ascending) {
    return " ORDER BY " + (byName ? adodb::sql::GbkOrder(c.engine(), column) : s("id")) +
           (byName && !ascending ? " DESC" : " ASC");
}

bool load(const std::string& select, const char* orderColumn, bool byName, bool ascending,
          const adodb::Params& params, std::vector<CategoryEntry>& out) {
    out.clear();
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    const auto rows = stmt::Rows(c, select + order(c, orderColumn, byName, ascending), params, 3);
    if (!rows) return false;
    for (const auto& r : *rows) out.push_back({stmt::IntOf(r[0]), stmt::Text(r[1]), stmt::IntOf(r[2])});
    return true;
}


// 1 when a category (category < 0) or an entry of the category other than
// exceptId has the name, 0 when none, -1 when that cannot be read. Inside a
// writing transaction it is asked under the table's writer lock, so that no
// other workstation stores the name between this check and the write.
int nameTaken(Conn& c, const CategoryTables& t, int category, const std::string& name, int exceptId) {
    const std::string table = category < 0 ? t.categoryTable : t.itemTable;
    const std::string sql =
        category < 0 ? "SELECT id FROM " + table + " WHERE " + t.categoryName + " = ? AND id <> ?"
                     : "SELECT id FROM " + table + " WHERE " + t.itemName + " = ? AND " + t.itemCategory + " = ? AND id <> ?";
    const adodb::Params params = category < 0 ? adodb::Params{name, exceptId} : adodb::Params{name, category, exceptId};
    return dbops::NameTakenForWriting(c, table, sql, params);
}

// Runs each statement once per id inside one transaction, with lockTable's
// writer lock held from the start when one is named.
bool forEachId(const std::vector<std::string>& statements, const std::vector<int>& ids,
               const char* lockTable = nullptr) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return false;
    stmt::Transaction tr(c);
    if (!tr.begun() || (lockTable && !dbops::LockForAllocation(c, lockTable))) return false;
    for (const std::string& sql : statements)
        for (int id : ids)
            if (!stmt::Run(c, sql, {id})) return false;
    return tr.commit();
}

// Checks the name and inserts under a new id, in one transaction.
CategoryWrite add(const CategoryTables& t, int category, const std::string& name, int* id) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return CategoryWrite::Failed;
    stmt::Transaction tr(c);
    if (!tr.begun()) return CategoryWrite::Failed;
    // The name's check takes the writer lock that a deletion of categories
    // takes too, so the category found below stays until this commits.
    const int taken = nameTaken(c, t, category, name, -1);
    if (taken != 0) return taken < 0 ? CategoryWrite::Failed : CategoryWrite::Duplicate;
    if (category >= 0) {
        // An entry is never stored under a category that is not there.
        const int exists = stmt::AnyRow(c, "SELECT id FROM " + s(t.categoryTable) + " WHERE id = ?", {category});
        if (exists != 1) return exists < 0 ? CategoryWrite::Failed : CategoryWrite::NoCategory;
    }
    const char* table = category < 0 ? t.categoryTable : t.itemTable;
    const int newId = dbops::AllocateId(c, table, "id");
    if (newId < 1) return CategoryWrite::Failed;
    std::string sql;
    adodb::Params params{newId, name};
    if (category < 0) {
        sql = "INSERT INTO " + s(table) + " (id, " + t.categoryName + ", remark) VALUES (?, ?, ?)";
    } else {
        params.push_back(category);
        sql = "INSERT INTO " + s(table) + " (id, " + t.itemName + ", " + t.itemCategory;
        if (t.itemExtra) {
            sql += s(", ") + t.itemExtra;
            params.push_back(t.itemExtraDefault);
        }
        sql += t.itemExtra ? ", remark) VALUES (?, ?, ?, ?, ?)" : ", remark) VALUES (?, ?, ?, ?)";
    }
    params.push_back(kNoRemark);
    if (!stmt::Run(c, sql, params) || !tr.commit()) return CategoryWrite::Failed;
    if (id) *id = newId;
    return CategoryWrite::Done;
}

CategoryWrite rename(const CategoryTables& t, int id, int category, const std::string& name, const std::string& shownName) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return CategoryWrite::Failed;
    stmt::Transaction tr(c);
    // The writer lock of the name's check before the row's: a deletion of
    // categories takes that lock first and then the rows it deletes.
    if (!tr.begun() || !dbops::LockForAllocation(c, category < 0 ? t.categoryTable : t.itemTable))
        return CategoryWrite::Failed;
    const auto shown = dbops::RowAsShown(category < 0 ? "SELECT " + s(t.categoryName) + " FROM " + t.categoryTable + " WHERE id = ?"
                                                      : "SELECT " + s(t.itemName) + " FROM " + t.itemTable + " WHERE id = ?",
                                         {id}, {shownName});
    if (const dbops::RowCheck held = dbops::CheckRowsUnchanged(c, shown); held != dbops::RowCheck::Unchanged)
        return held == dbops::RowCheck::Changed ? CategoryWrite::Changed : CategoryWrite::Failed;
    if (t.checkRename) {
        const int taken = nameTaken(c, t, category, name, id);
        if (taken != 0) return taken < 0 ? CategoryWrite::Failed : CategoryWrite::Duplicate;
    }
    const std::string sql = category < 0 ? "UPDATE " + s(t.categoryTable) + " SET " + t.categoryName + " = ? WHERE id = ?"
                                         : "UPDATE " + s(t.itemTable) + " SET " + t.itemName + " = ? WHERE id = ?";
    return stmt::Run(c, sql, {name, id}) && tr.commit() ? CategoryWrite::Done : CategoryWrite::Failed;
}

}  // namespace

bool LoadCategories(const CategoryTables& t, bool byName, bool ascending, std::vector<CategoryEntry>& out) {
    return load("SELECT id, " + s(t.categoryName) + ", 0 FROM " + t.categoryTable, t.categoryName, byName,
                ascending, {}, out);
}

bool LoadCategoryItems(const CategoryTables& t, int category, bool byName, bool ascending,
                       std::vector<CategoryEntry>& out) {
    return load("SELECT id, " + s(t.itemName) + ", " + (t.itemExtra ? t.itemExtra : "0") + " FROM " + t.itemTable +
                    " WHERE " + t.itemCategory + " = ?",
                t.itemName, byName, ascending, {category}, out);
}

std::string DefaultCategoryName(const CategoryTables& t, int category) {
    Conn c = Conn::PerCall();
    if (!c.ok()) return {};
    const std::string prefix = category < 0 ? t.categoryPrefix : t.itemPrefix;
    for (int n = 1;; ++n) {
        const std::string name = prefix + std::to_string(n);
        const int taken = nameTaken(c, t, category, name, -1);
        if (taken < 0) return {};
        if (taken == 0) return name;
    }
}

CategoryWrite AddCategory(const CategoryTables& t, const std::string& name, int* id) { return add(t, -1, name, id); }

CategoryWrite AddCategoryItem(const CategoryTables& t, int category, const std::string& name, int* id) {
    return category < 0 ? CategoryWrite::NoCategory : add(t, category, name, id);
}

CategoryWrite RenameCategory(const CategoryTables& t, int id, const std::string& name, const std::string& shownName) {
    return rename(t, id, -1, name, shownName);
}

CategoryWrite RenameCategoryItem(const CategoryTables& t, int id, int category, const std::string& name,
                                 const std::string& shownName) {
    return rename(t, id, category < 0 ? 0 : category, name, shownName);
}

CategoryWrite SetCategoryItemExtra(const CategoryTables& t, int id, int value, int shownValue) {
    if (!t.itemExtra) return CategoryWrite::Failed;
    Conn c = Conn::PerCall();
    if (!c.ok()) return CategoryWrite::Failed;
    // The entry must still be there with the value the user saw: a value
    // another workstation stored meanwhile is not written over, and an entry
    // it deleted takes nothing.
    const auto shown = dbops::RowAsShown("SELECT ISNULL(" + s(t.itemExtra) + ", 0) FROM " + t.itemTable + " WHERE id = ?",
                                         {id}, {std::to_string(shownValue)});
    const dbops::RowCheck held = dbops::WriteIfUnchanged(c, {shown}, [&](Conn& in) {
        return stmt::Run(in, "UPDATE " + s(t.itemTable) + " SET " + t.itemExtra + " = ? WHERE id = ?", {value, id});
    });
    if (held == dbops::RowCheck::Changed) return CategoryWrite::Changed;
    return held == dbops::RowCheck::Unchanged ? CategoryWrite::Done : CategoryWrite::Failed;
}

bool DeleteCategories(const CategoryTables& t, const std::vector<int>& ids) {
    return forEachId({"DELETE FROM " + s(t.itemTable) + " WHERE " + t.itemCategory + " = ?",
                      "DELETE FROM " + s(t.categoryTable) + " WHERE id = ?"},
                     ids, t.itemTable);
}

bool DeleteCategoryItems(const CategoryTables& t, const std::vector<int>& ids) {
    return forEachId({"DELETE FROM " + s(t.itemTable) + " WHERE id = ?"}, ids);
}

}  // namespace helm
