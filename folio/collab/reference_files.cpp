/*
 * Gathers the external references a drawing inserts and saves a copy of the drawing that refers to
 * the gathered files. CollectXrefPaths walks the spaces, CopyXrefOfInsert copies one reference at
 * a time and fills lists that stay in step by index, and RepointXrefs switches the block paths
 * just before the save and back after it. SaveDrawingForExchange puts a save of the drawing itself
 * behind that. The saves of drawings go through SaveDrawingAs, which treats the editor's own
 * database differently from any other.
 */
#include "collab/reference_files.h"

#include <filesystem>
#include <random>

#include "cad/database.h"
#include "cad/editor.h"
#include "cad/entities/insert.h"
#include "cad/tables.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/settings/registry.h"
#include "query/query_pattern.h"
#include "ui/message_box.h"
#include "win/files.h"
#include "win/paths.h"

namespace folio {

namespace {

namespace fs = std::filesystem;

// Callers join file names straight onto the result, so the folder must carry its own trailing
// separator.
std::string tempFolder() {
    std::string temp;
    GetZTempPath(260, temp);
    return temp;
}

// The error_code overload makes a failed lookup answer false instead of throwing. Only existence
// and kind are tested; the file is not opened.
bool readable(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

int randomNumber() {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 32767)(generator);
}

}  // namespace

// The address of db decides the branch, not its content: a clone of the working drawing counts as
// a side database.
bool SaveDrawingAs(cad::Database& db, const std::string& path, bool takeName) {
    auto* ed = cad::Editor::current();
    if (!ed) return false;
    // The working drawing keeps its name unless it is saved under it: a
    // copy elsewhere must not leave the document named for the copy.
    if (&db == ed->database()) {
        // Only a save of the working drawing is marked as the module's own;
        // a side database's leaves the SaveAs marker as it found it.
        dbops::SetSaveAsFlag(1);
        const auto* doc = ed->document();
        std::error_code ec;
        // Both sides are made canonical so that two spellings of one file compare equal; the
        // target need not exist yet. A drawing saved to its own path takes saveAs, one saved to a
        // temporary path takes saveCopy unless takeName is set.
        const bool own = doc && fs::weakly_canonical(doc->path(), ec) == fs::weakly_canonical(path, ec);
        return (own || takeName || !doc ? ed->saveAs(path) : ed->saveCopy(path)) == cad::RTNORM;
    }
    return ed->saveDatabase(db, path) == cad::RTNORM;
}

int GetDwgPathVars(std::string& path) {
    auto* ed = cad::Editor::current();
    if (!ed) return -1;
    const auto prefix = ed->sysvars().getString("DWGPREFIX");
    const auto name = ed->sysvars().getString("DWGNAME");
    if (!prefix || !name) return -1;
    path = (*prefix + *name).substr(0, 259);
    const auto titled = ed->sysvars().getInt("DWGTITLED");
    // A DWGTITLED that cannot be read counts as titled and gives 0.
    return titled && *titled == 0 ? 1 : 0;
}

// Every early return comes before the lists and running are touched, so a skipped entity uses up
// no number. A block inserted twice is handled twice and gets two entries.
void CopyXrefOfInsert(cad::Database& db, cad::ObjectId entity, std::vector<cad::ObjectId>& blocks,
                      std::vector<std::string>& sources, std::vector<std::string>& names, int ownerId, int third,
                      int& running, int form) {
    const auto* ref = db.get<cad::BlockReference>(entity);
    if (!ref || ref->erased || ref->className() != "AcDbBlockReference") return;
    cad::BlockTableRecord* block = db.block(ref->name);
    if (!block || !block->isXref()) return;
    const std::string& stored = block->xrefPath;
    const auto slash = stored.find_last_of("/\\");
    if (slash == std::string::npos) {
        ui::AfxMessageBox("您在插入外部参照时没有选择保留路径，外部参照" + stored +
                          "无法写入数据库\n下次浏览该图时将无法显示外部参照！");
        return;
    }
    // A stored path of "D:\ref\axis.dwg" has its last separator at 6, so "axis.dwg" goes in here
    // and the base becomes "axis".
    const std::string file = win::SafeFileName(stored.substr(slash + 1));
    std::string base = file;
    if (const auto dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
    if (base.empty()) return;
    std::string source = stored;
    // When the stored path does not lead to a file, the same base name with the drawing extension
    // is tried in the current drawing's folder.
    if (!readable(source)) {
        std::string folder;
        if (auto* ed = cad::Editor::current()) folder = ed->sysvars().getString("DWGPREFIX").value_or("");
        source = folder.empty() ? std::string() : folder + base + "." + dbops::kDrawingExt;
        if (!readable(source)) return;
    }
    // The catalog's one rule for copies' names: a drawing fetched with the
    // stamp module's copies and stored from here (or the other way round)
    // names them from the same source.
    const std::string name = dbops::SystematicCopyName(file, false, form == 1, ownerId, third, running);
    if (name.empty()) return;
    ++running;
    const std::string temp = tempFolder();
    if (const auto bytes = win::ReadRegularFile(source); bytes && !temp.empty()) win::ReplaceFile(temp + name, *bytes);
    blocks.push_back(block->id());
    sources.push_back(source);
    names.push_back(name);
}

// Pairs the lists by index up to the shorter one. A block that is gone or no longer a reference is
// passed over without shifting the others.
void RepointXrefs(cad::Database& db, const std::vector<cad::ObjectId>& blocks,
                  const std::vector<std::string>& namesOrPaths, bool restore) {
    const std::string temp = restore ? std::string() : tempFolder();
    for (size_t i = 0; i < blocks.size() && i < namesOrPaths.size(); ++i) {
        auto* block = dynamic_cast<cad::BlockTableRecord*>(db.object(blocks[i]));
        if (block && block->isXref()) block->xrefPath = restore ? namesOrPaths[i] : temp + namesOrPaths[i];
    }
}

bool CollectXrefPaths(cad::Database& db, std::vector<std::string>& names, const std::string& savePath,
                      int ownerId) {
    std::vector<cad::ObjectId> blocks;
    std::vector<std::string> sources, copies;
    int running = 0;
    for (const cad::BlockTableRecord* space : {db.modelSpace(), db.paperSpace()}) {
        if (!space) continue;
        const std::vector<cad::Handle> entities = space->entities;
        for (cad::Handle h : entities)
            if (const auto* e = db.get<cad::Entity>(h))
                CopyXrefOfInsert(db, e->id(), blocks, sources, copies, ownerId, 0, running, 1);
    }
    // The stored paths as they were, whatever source each copy came from.
    std::vector<std::string> stored;
    // This must be read before the blocks are repointed, or the temporary paths would be taken for
    // the originals. A block listed twice yields its original path twice, so restoring it twice is
    // harmless.
    for (cad::ObjectId id : blocks) stored.push_back(static_cast<cad::BlockTableRecord*>(db.object(id))->xrefPath);
    // A file left at the path by an earlier run must not pass for this copy.
    std::error_code ec;
    fs::remove(savePath, ec);
    RepointXrefs(db, blocks, copies, false);
    const bool saved = SaveDrawingAs(db, savePath) && readable(savePath);
    // Runs whether or not the save succeeded, so the open drawing is not left pointing at the
    // temporary copies.
    RepointXrefs(db, blocks, stored, true);
    names.insert(names.end(), copies.begin(), copies.end());
    return saved;
}

std::vector<std::string> XrefCopyPaths(const std::vector<std::string>& names) {
    const std::string temp = tempFolder();
    std::vector<std::string> paths;
    for (const std::string& n : names) paths.push_back(temp + n);
    return paths;
}

bool SaveDrawingForExchange(std::string& copyPath, std::vector<std::string>& names, int ownerId) {
    const std::string temp = tempFolder();
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database() || temp.empty()) return false;
    std::string own;
    const int never = GetDwgPathVars(own);
    copyPath = temp + std::to_string(randomNumber()) + "_inter." + dbops::kDrawingExt;
    const bool copied = CollectXrefPaths(*ed->database(), names, copyPath, ownerId);
    // An unreadable path (-1) leaves own empty and a drawing never saved gives 1; both get a
    // temporary name here.
    if (own.empty() || never != 0) own = temp + "drawing" + std::to_string(randomNumber()) + "." + dbops::kDrawingExt;
    // By now the references point at their sources again, so this file keeps them. Its result does
    // not count: only the exchange copy decides the return value.
    SaveDrawingAs(*ed->database(), own, true);
    return copied;
}

// The clone is not the editor's database, so SaveDrawingAs neither sets the SaveAs marker nor
// touches the document. path is filled in even when the save then fails.
bool SaveWorkingDrawingCopy(std::string& path) {
    const std::string temp = tempFolder();
    auto* ed = cad::Editor::current();
    std::unique_ptr<cad::Database> copy = ed && ed->database() ? ed->database()->clone() : nullptr;
    if (!copy || temp.empty()) return false;
    path = temp + std::to_string(randomNumber()) + "_inter." + dbops::kDrawingExt;
    return SaveDrawingAs(*copy, path);
}

}  // namespace folio
