/*
 * Splits the text a catalog query returns into rows at line ends and cells at bars, or takes its
 * first cell alone.
 */
#pragma once
// Rows of a query as the engine's own client prints them, split into cells.
#include <sstream>
#include <string>
#include <vector>

#include "testing/system_catalog.h"

namespace tt {

using Rows = std::vector<std::vector<std::string>>;

inline Rows QueryRows(const zt::SystemCatalog& catalog, const std::string& sql) {
    Rows out;
    std::istringstream in(catalog.clientQuery(sql));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        size_t at = 0;
        for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1)
            cells.push_back(line.substr(at, bar - at));
        // A line "a|" gives two cells, the second one empty.
        cells.push_back(line.substr(at));
        out.push_back(cells);
    }
    return out;
}

inline std::string QueryScalar(const zt::SystemCatalog& catalog, const std::string& sql) {
    const Rows r = QueryRows(catalog, sql);
    // No rows reads the same as an empty first cell.
    return r.empty() || r[0].empty() ? std::string() : r[0][0];
}

}  // namespace tt
