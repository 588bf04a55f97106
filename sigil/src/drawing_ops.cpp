/*
 * Gives the commands their access to the current drawing: its path and mother id, the extents of
 * entities and frames, the frame references in its spaces, the active tab and saving. Most
 * functions fetch the editor and its database afresh on each call and have a fixed answer for when
 * there is none. Return values don't share one meaning: some functions return true for success,
 * others true for failure, so check each before using it in a condition.
 */
#include "drawing_ops.h"

#include <set>

#include "cad/database.h"
#include "cad/editor.h"
#include "cad/entities/insert.h"
#include "cad/operations.h"
#include "frames.h"
#include "framekit/source_record.h"
#include "messages.h"
#include "workstation.h"

namespace sigil {

namespace {

cad::Database* workingDb() {
    auto* ed = cad::Editor::current();
    return ed ? ed->database() : nullptr;
}

// The block references of a space, in the order the space holds them.
template <class F>
void forEachReference(const cad::Database& db, const cad::BlockTableRecord& space, F&& fn) {
    // Handles that resolve to nothing and erased entities are skipped. The class name check is
    // what makes the static_cast below valid.
    for (cad::Handle h : space.entities) {
        auto* e = db.get<cad::Entity>(h);
        if (!e || e->erased || !cad::sameName(e->className(), "AcDbBlockReference")) continue;
        fn(*static_cast<cad::BlockReference*>(e));
    }
}

}  // namespace

int ReadMotherId(const cad::Database& db) { return framekit::ReadMotherId(db); }

int ReadMotherId() {
    auto* db = workingDb();
    return db ? ReadMotherId(*db) : -1;
}

void WriteMotherId(cad::Database& db, int id) { framekit::WriteMotherId(db, id); }

// Returns 0 for a drawing with a name of its own, 1 for one never saved (DWGTITLED is 0) and -1
// when the path can't be read. On -1 the caller's path is untouched; otherwise it is cut to 259
// bytes.
int GetDwgPathVars(std::string& path) {
    auto* ed = cad::Editor::current();
    if (!ed) return -1;
    auto prefix = ed->sysvars().getString("DWGPREFIX");
    auto name = ed->sysvars().getString("DWGNAME");
    if (!prefix || !name) return -1;
    path = (*prefix + *name).substr(0, 259);
    auto titled = ed->sysvars().getInt("DWGTITLED");
    return titled && *titled == 0 ? 1 : 0;
}

// With first set, the box is replaced whatever it held; otherwise it only grows. On failure it is
// left as it was and the user is told.
bool MergeEntityExtents(ExtentsBox& box, const cad::Entity& entity, bool first) {
    auto* db = entity.database();
    auto ext = db ? cad::geometricExtents(*db, entity) : std::nullopt;
    if (!ext || !ext->valid()) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return false;
    }
    if (first) {
        box = {ext->min.x, ext->max.x, ext->min.y, ext->max.y};
        return true;
    }
    box.minX = std::min(box.minX, ext->min.x);
    box.maxX = std::max(box.maxX, ext->max.x);
    box.minY = std::min(box.minY, ext->min.y);
    box.maxY = std::max(box.maxY, ext->max.y);
    return true;
}

// Returns true on failure, the reverse of MergeEntityExtents. A false return doesn't prove that
// the box was set: an empty model space leaves it untouched.
bool GetModelSpaceExtents(const cad::Database& db, ExtentsBox& box) {
    auto* model = db.modelSpace();
    if (!db.table(cad::TableKind::BlockRecord) || !model) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return true;
    }
    bool first = true;
    for (cad::Handle h : model->entities) {
        auto* e = db.get<cad::Entity>(h);
        if (!e || e->erased) continue;
        // An entity without extents is told and passed over.
        if (MergeEntityExtents(box, *e, first)) first = false;
    }
    return false;
}

void FindForeignFrames(std::vector<cad::ObjectId>& list) {
    auto* ed = cad::Editor::current();
    auto* db = workingDb();
    auto* model = db ? db->modelSpace() : nullptr;
    auto* paper = db ? db->paperSpace() : nullptr;
    if (!model || !paper) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return;
    }
    // One set serves both spaces, so a frame name in model space counts as met when it appears
    // again in paper space.
    std::set<std::string> met;
    for (auto* space : {model, paper}) {
        forEachReference(*db, *space, [&](cad::BlockReference& ref) {
            ed->highlight(ref.id(), true);
            auto* block = db->block(ref.name);
            const std::string name = block ? block->name : ref.name;
            if (!ParseFrameBlockName(name, nullptr, nullptr, nullptr, nullptr)) {
                ed->highlight(ref.id(), false);
                return;
            }
            // The first reference with a frame name passes and loses its highlight. Each later one
            // with that name stays highlighted for the user to see, and its block's id goes into
            // the list, so one id can appear twice.
            if (!met.insert(name).second) {
                list.push_back(block ? block->id() : ref.id());
                return;
            }
            ed->highlight(ref.id(), false);
        });
    }
}

// Without a working drawing no reference can be found, and the whole list is emptied.
void PruneFrameArray() {
    auto* db = workingDb();
    auto& frames = FrameList();
    std::erase_if(frames, [db](const FrameRecord& r) {
        auto* ref = db ? db->get<cad::BlockReference>(r.blockRefId) : nullptr;
        return !ref || ref->erased;
    });
}

// Returns true only when the reference can't be found. A false return also covers a block that is
// no frame.
bool GetFrameExtentsById(ExtentsBox& box, cad::ObjectId blockRefId) {
    auto* db = workingDb();
    auto* ref = db ? db->get<cad::BlockReference>(blockRefId) : nullptr;
    if (!ref) return true;
    ExtentsBox computed = box;
    // A block that is no frame leaves the box as it was.
    if (!FrameBoxFromBlock(computed, *ref)) box = computed;
    return false;
}

void GetActiveLayoutName(std::string& name) {
    auto* ed = cad::Editor::current();
    auto tab = ed ? ed->sysvars().getString("CTAB") : std::nullopt;
    name = tab ? tab->substr(0, 259) : std::string("Model");
}

// CMDECHO is switched off so that the command isn't echoed, then put back; 1 is assumed when it
// can't be read.
void SetCurrentTab(const std::string& name) {
    auto* ed = cad::Editor::current();
    if (!ed) return;
    const int echo = ed->sysvars().getInt("CMDECHO").value_or(1);
    ed->sysvars().set("CMDECHO", 0);
    ed->command({"ctab", name});
    ed->sysvars().set("CMDECHO", echo);
}

bool SaveWorkingDrawingAs(const std::string& path) {
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return false;
    SetSaveAsFlag(1);
    return ed->saveAs(path) == cad::RTNORM;
}

bool IsValidObjectId(cad::ObjectId id) { return !id.isNull(); }

}  // namespace sigil
