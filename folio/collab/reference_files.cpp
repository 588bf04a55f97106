#include "collab/reference_files.h"

#include <filesystem>
#include <set>

#include "cad/database.h"
#include "cad/editor.h"
#include "cad/reference_uses.h"

namespace folio {

std::vector<std::string> CollectReferenceFiles(const cad::Database& db) {
    std::string folder;
    if (auto* ed = cad::Editor::current()) folder = ed->sysvars().getString("DWGPREFIX").value_or(std::string());
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (const cad::ReferenceUse& use : cad::CollectReferenceUses(db)) {
        if (use.isImage || use.storedPath.empty()) continue;
        std::filesystem::path p(use.storedPath);
        if (p.is_relative() && !folder.empty()) p = std::filesystem::path(folder) / p;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec)) continue;
        if (seen.insert(p.string()).second) paths.push_back(p.string());
    }
    return paths;
}

}  // namespace folio
