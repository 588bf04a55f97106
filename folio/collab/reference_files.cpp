#include "collab/reference_files.h"

#include <filesystem>
#include <random>
#include <set>

#include "cad/database.h"
#include "cad/editor.h"
#include "cad/dxf.h"
#include "cad/reference_uses.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/settings/registry.h"
#include "query/query_pattern.h"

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

bool SaveWorkingDrawingCopy(std::string& path, std::vector<std::string>* references) {
    std::string temp;
    GetZTempPath(260, temp);
    auto* ed = cad::Editor::current();
    std::unique_ptr<cad::Database> copy = ed && ed->database() ? ed->database()->clone() : nullptr;
    if (!copy || temp.empty()) return false;
    std::random_device seed;
    path = temp + std::to_string(std::uniform_int_distribution<int>(0, 32767)(seed)) + "_inter." +
           dbops::kDrawingExt;
    if (references) *references = CollectReferenceFiles(*copy);
    dbops::SetSaveAsFlag(1);
    try {
        cad::writeDxfFile(*copy, path);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace folio
