/*
 * Makes independent copies of drawing frames and strips review references from a database. A copy
 * goes through a DXF file: the source block's entities are cloned into a side database, written,
 * read back and inserted as a block under a fresh name, after which a reference and a frame record
 * are added. The command splits the selection into list indexes for frames and ids for other
 * objects, then moves both by the same offset. The frame list and the serial counter are shared
 * with the rest of the program, and the record joins the list as the last step. Removing review
 * references is separate work that touches neither.
 */
#include "frame_copy.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/operations.h"
#include "cad/references.h"
#include "drawing_ops.h"
#include "frame_edit.h"
#include "frames.h"
#include "stamp_command.h"
#include "module.h"
#include "drawing_store.h"
#include "messages.h"
#include "template_files.h"
#include "ui/message_box.h"
#include "ui/wnd.h"
#include "workstation.h"

namespace sigil {

// Works by underscore positions, not by the parsed numbers. With serial 40, a name shaped like
// a_b_c_12_d becomes a_b_c_40_d, so it needs four underscores even after the parser accepts it.
// sourceName receives the whole source name, unchanged.
bool MakeCopyFrameName(const std::string& sourceBlockName, std::string& sourceName, std::string& newName) {
    if (!ParseFrameBlockName(sourceBlockName, nullptr, nullptr, nullptr, nullptr)) return false;
    // Everything before the third underscore and from the fourth on stays.
    size_t cut[4] = {};
    size_t pos = 0;
    for (size_t& c : cut) {
        pos = sourceBlockName.find('_', pos);
        if (pos == std::string::npos) return false;
        // The position is stored before pos steps past the underscore; without that step the next
        // search would find the same one again.
        c = pos++;
    }
    // A reference to the shared counter, so the increment below is what reserves the number. It
    // comes after both early returns, and a rejected name uses up no serial.
    long& serial = NextFrameSerial();
    sourceName = sourceBlockName;
    newName = sourceBlockName.substr(0, cut[2]) + "_" + std::to_string(serial) + sourceBlockName.substr(cut[3]);
    ++serial;
    return true;
}

namespace {

// The source block's entities into the copy file. The copy keeps the source
// block's base point: the builder puts it on a corner of the outer border,
// and a copy based at the origin would land that far from where it was asked.
bool writeFrameCopyFile(cad::Database& db, const cad::BlockTableRecord& block, const std::string& path) {
    cad::Database side;
    side.setInsertionBase(block.basePoint);
    for (cad::Handle h : block.entities) {
        auto* e = db.get<cad::Entity>(h);
        if (!e || e->erased) continue;
        // The side database takes ownership of what is appended, so it gets a clone and the
        // working drawing keeps its own entity.
        std::unique_ptr<cad::DbObject> object = e->clone();
        auto* entity = dynamic_cast<cad::Entity*>(object.get());
        if (!entity) continue;
        // Ownership is released only once the cast has succeeded. A clone that is no entity is
        // still freed by the unique_ptr, and one that is has a single owner again on the next
        // line.
        object.release();
        side.appendEntity(std::unique_ptr<cad::Entity>(entity));
    }
    // A side file is no save of the working drawing: the SaveAs marker,
    // which only the working drawing's saves spend, is left as it is.
    try {
        cad::writeDxfFile(side, path);
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace

// A box 594 wide and 841 high is turned, one 841 by 594 is not. For size code 40 with vertical 1
// the test flips: 210 by 297 stays and 297 by 210 is turned. A square box is turned only in that
// second case.
bool CopyNeedsTurn(const ExtentsBox& box, int sizeCode, int vertical) {
    const double width = box.maxX - box.minX, height = box.maxY - box.minY;
    // An A4-0 sheet drawn upright is turned when it lies.
    if (sizeCode == 40 && vertical == 1) return width >= height;
    return height > width;
}

int CopyFrame(int index, double dx, double dy) {
    auto* ed = cad::Editor::current();
    cad::Database* db = ed ? ed->database() : nullptr;
    if (!db || index < 0 || index >= static_cast<int>(FrameList().size())) return -1;
    // Taken by value, so the source's values do not depend on the frame list staying unchanged
    // while the copy is made.
    const FrameRecord source = FrameList()[static_cast<size_t>(index)];
    auto* sourceRef = db->get<cad::BlockReference>(source.blockRefId);
    const cad::BlockTableRecord* block = sourceRef ? db->block(sourceRef->name) : nullptr;
    if (!block) return -1;
    ExtentsBox extents;
    // True means failure here.
    if (GetFrameExtentsById(extents, source.blockRefId)) return -1;
    const bool turn = CopyNeedsTurn(extents, source.sizeCode, source.vertical);
    const std::string path = TemplateFilePath("CopyBlock.dxf");
    if (path.empty() || !writeFrameCopyFile(*db, *block, path)) return -1;
    std::unique_ptr<cad::Database> side;
    try {
        side = cad::readDxfFile(path);
    } catch (...) {
        // A read that throws ends like one that returns nothing, so both reach the one message
        // below.
        side.reset();
    }
    if (!side) {
        ShowResMessage(nullptr, 17, 16);
        return -1;
    }
    std::string sourceName, newName;
    // The name comes first, and nothing is inserted when it cannot be made. Either failure ends
    // the whole command rather than just this frame.
    if (!MakeCopyFrameName(sourceRef->name, sourceName, newName) || !cad::insertAsBlock(*db, *side, newName)) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return kCopyEndsCommand;
    }
    auto ref = std::make_unique<cad::BlockReference>();
    ref->name = newName;
    ref->position = {sourceRef->position.x + dx, sourceRef->position.y + dy, sourceRef->position.z};
    ref->scale = sourceRef->scale;
    ref->rotation = turn ? -cad::kPi / 2 : 0;
    auto* added = static_cast<cad::BlockReference*>(db->appendEntity(db->modelSpace(), std::move(ref)));
    if (!added) return -1;

    // The copy's record: the source's values, a frame not yet checked in.
    FrameRecord record = PrepareFrameRecord(source.templateIndex, true);
    // The loop stops at the shorter of the two lists. An empty source value leaves the prepared
    // record's own value and text settings in place, and the four arrays are copied in step
    // because they share one index.
    for (size_t i = 0; i < record.values.size() && i < source.values.size(); ++i) {
        if (source.values[i].empty()) continue;
        record.values[i] = source.values[i];
        record.textHeights[i] = source.textHeights[i];
        record.lineSpacings[i] = source.lineSpacings[i];
        record.widths[i] = source.widths[i];
    }
    // A copy is a new sheet.
    GiveNewBarCode(record);
    record.sizeCode = source.sizeCode;
    record.vertical = source.vertical;
    record.blockRefId = added->id();
    record.flags = 0;
    record.fid = 0;
    // The box is taken from the new reference, since the source's box does not fit a copy that was
    // moved or turned.
    FrameBoxFromBlock(record.box, *added);
    WriteFrameAttributesNoPaperStyle(*added, record, source.vertical);
    if (!GrabFrameTexts(*added, record, false)) {
        ShowTextMessage(nullptr, "加入图签信息失败,请修复后重新复制图框。", 16);
        return -1;
    }
    // Must precede the append, which moves the record away.
    WriteFrameTextValues(record);
    AppendFrameRecord(std::move(record));
    return static_cast<int>(FrameList().size()) - 1;
}

void CopyFramesAndObjects() {
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    // Pruning comes before any index is taken, because the positions gathered below are used later
    // to address the list.
    PruneFrameArray();
    LayerStates layers;
    // From here on, each return path restores the layers first; a new early return has to do the
    // same.
    SaveLayerStates(layers);
    std::vector<int> frames;
    std::vector<cad::ObjectId> others;
    ed->setStatusText(LoadResString(45));
    cad::SelectionSet picked;
    // Objects selected before the command are taken through "I"; otherwise the user is asked. A
    // result other than RTNORM leaves both lists empty and the command ends quietly.
    const int rc = ed->ssget(ed->impliedSelection().empty() ? "" : "I", nullptr, nullptr, nullptr, picked);
    ed->setStatusText("");
    if (rc == cad::RTNORM) {
        for (cad::ObjectId id : picked) {
            const int index = FindFrameByBlockRef(id);
            if (index >= 0) frames.push_back(index);
            else others.push_back(id);
        }
    }
    cad::Point3d base, to;
    if (frames.empty() && others.empty()) {
        RestoreLayerStates(layers);
        return;
    }
    int answer = ed->getPoint("\n请选择基点:", nullptr, base);
    if (answer == cad::RTNORM) answer = ed->getPoint("\n请选择插入点:", &base, to);
    if (answer != cad::RTNORM) {
        if (answer == cad::RTCAN || answer == cad::RTNONE) ed->print("操作取消\n");
        RestoreLayerStates(layers);
        return;
    }
    // From base (100, 50) to (400, 50) the offset is 300, 0. Only x and y move the frames.
    const double dx = to.x - base.x, dy = to.y - base.y;
    {
        // Capture and wait cursor last until the closing brace, so both are gone before the
        // attribute editing below.
        ui::MouseCapture capture(HostMainWindow());
        ui::WaitCursor wait;
        // A frame that returns -1 is passed over and the loop goes on. Only kCopyEndsCommand stops
        // it, and then the other objects are not copied either.
        for (int index : frames)
            if (CopyFrame(index, dx, dy) == kCopyEndsCommand) {
                RestoreLayerStates(layers);
                return;
            }
        if (!others.empty())
            ed->command({cad::InputItem::text_("_.COPY"), cad::InputItem::selection(others), cad::InputItem::enter(),
                         cad::InputItem::point_(base), cad::InputItem::point_(to)});
    }
    if (frames.size() == 1) {
        ed->command({"_.REGEN"});
        EditFrameAttributes(true);
    }
    RestoreLayerStates(layers);
}

int RemoveReviewReferenceBlocks(cad::Database& db) {
    static constexpr std::string_view kPrefix = "_Strakvel_";
    auto* blocks = db.table(cad::TableKind::BlockRecord);
    if (!blocks) return 0;
    std::vector<cad::Handle> doomed;
    std::vector<std::string> references;
    for (cad::Handle b : blocks->records) {
        auto* space = db.get<cad::BlockTableRecord>(b);
        // Only layout spaces are searched; a reference nested in an ordinary block definition is
        // left alone.
        if (!space || !space->isLayout()) continue;
        for (cad::Handle h : space->entities) {
            auto* ref = db.get<cad::BlockReference>(h);
            if (ref && !ref->erased && ref->name.compare(0, kPrefix.size(), kPrefix) == 0) {
                doomed.push_back(h);
                // Several references may share a block, so each name is kept once and its
                // definition is detached once.
                if (std::find(references.begin(), references.end(), ref->name) == references.end())
                    references.push_back(ref->name);
            }
        }
    }
    // Erasing waits until the walk is over, so no entity list changes while it is being iterated.
    for (cad::Handle h : doomed) db.erase(h);
    // A review reference leaves no definition behind: neither its own nor
    // those its drawing brought along.
    for (const std::string& name : references)
        if (auto* block = db.block(name); block && block->isXref()) cad::detachXref(db, name);
    // The found block's name is compared again, so only the exact spelling is erased.
    if (auto* block = db.block(kPrefix); block && block->name == kPrefix) db.erase(block->handle);
    return static_cast<int>(doomed.size());
}

}  // namespace sigil
