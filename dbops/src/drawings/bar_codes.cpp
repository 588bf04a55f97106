#include "dbops/drawings/bar_codes.h"

#include <cctype>
#include <cstdio>

#include "dbops/sql/statements.h"
#include "dbops/sql/id_allocation.h"

namespace dbops {

std::string NextBarCodeValue(const std::string& text) {
    unsigned long long n = 0;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    for (unsigned char ch : text.substr(i)) {
        if (!std::isdigit(ch)) break;
        n = n * 10 + (ch - '0');
    }
    char out[32];
    std::snprintf(out, sizeof out, "%010llu", n + 1);
    return out;
}

bool TakeNextBarCode(Conn& conn, std::string& code) {
    if (!conn.ok()) return false;
    stmt::Transaction tx(conn);
    if (!tx.begun() || !LockForAllocation(conn, "code_rule")) return false;
    const auto rows = stmt::Rows(conn, "SELECT id, newvalue FROM code_rule ORDER BY id", {}, 2);
    if (!rows || rows->empty()) return false;
    const std::string current = stmt::Text((*rows)[0][1]);
    if (!stmt::Run(conn, "UPDATE code_rule SET newvalue = ? WHERE id = ?",
                   {NextBarCodeValue(current), stmt::IntOf((*rows)[0][0])}))
        return false;
    if (!tx.commit()) return false;
    code = current;
    return true;
}

}  // namespace dbops
