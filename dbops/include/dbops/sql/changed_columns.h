#pragma once
// The columns of one row that a dialog writes back, each only when the user
// changed what the dialog showed: a value nobody touched, an unset one
// included, stays as it is stored instead of coming back as the dialog's
// reading of it (0 for an empty box, the first entry of a combo).
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "dbops/sql/conn.h"

namespace dbops {

class ChangedColumns {
public:
    // The column takes value when what the dialog holds now differs from
    // what it showed.
    template <class T>
    void Set(const char* column, const T& shown, const T& now, adodb::Variant value) {
        if (!(shown == now)) Add(column, std::move(value));
    }
    void Add(const char* column, adodb::Variant value);
    bool Changed(const char* column) const;
    // "UPDATE table SET <the changed columns> WHERE where" with the values and
    // then whereParams bound; nothing changed runs nothing. false when the
    // statement fails or a name is not a plain identifier.
    bool Update(Conn& c, const char* table, const char* where, const adodb::Params& whereParams) const;

private:
    std::vector<std::string> columns_;
    adodb::Params values_;
};

}  // namespace dbops
