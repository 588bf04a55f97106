/*
 * Gathers column and value pairs and writes them as one UPDATE with a placeholder per column, so
 * columns not added stay out of the statement. Names and values lie in two parallel lists, which
 * Add keeps in step.
 */
#include "dbops/sql/changed_columns.h"

#include <algorithm>

#include "dbops/sql/generic.h"
#include "dbops/sql/statements.h"

namespace dbops {

void ChangedColumns::Add(const char* column, adodb::Variant value) {
    columns_.emplace_back(column);
    values_.push_back(std::move(value));
}

bool ChangedColumns::Changed(const char* column) const {
    return std::find(columns_.begin(), columns_.end(), column) != columns_.end();
}

bool ChangedColumns::Update(Conn& c, const char* table, const char* where, const adodb::Params& whereParams) const {
    if (columns_.empty()) return true;
    if (!IsPlainIdentifier(table)) return false;
    std::string sql = std::string("UPDATE ") + table + " SET ";
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (!IsPlainIdentifier(columns_[i])) return false;
        sql += (i ? ", " : "") + columns_[i] + " = ?";
    }
    sql += std::string(" WHERE ") + where;
    // Placeholders bind by position: the SET values come first, then those of the where text.
    adodb::Params params = values_;
    params.insert(params.end(), whereParams.begin(), whereParams.end());
    return stmt::Run(c, sql, params);
}

}  // namespace dbops
