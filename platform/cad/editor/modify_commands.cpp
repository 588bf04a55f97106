// MOVE, and undo: U and UNDO take back whole commands. Every command typed at
// the command line leaves the drawing as it found it on the undo list when it
// changed it; undo puts that drawing back in the document.
#include <algorithm>
#include <unordered_map>

#include "cad/editor.h"
#include "cad/operations.h"
#include "editor_detail.h"

namespace cad {

void Editor::keepUndoStep(std::unique_ptr<Database> before, const std::string& command, std::uint64_t documentBefore,
                          std::uint64_t changesBefore, bool always) {
    // A command that opened another drawing left this one's steps behind.
    if (!doc_ || documents_ != documentBefore) return;
    if (!always && changes_ == changesBefore) return;
    // Each step is a whole drawing: a bounded list keeps memory in check.
    constexpr size_t kSteps = 50;
    undo_.push_back({std::move(before), command});
    if (undo_.size() > kSteps) undo_.erase(undo_.begin());
}

int Editor::undo(int steps) {
    if (!doc_) return 0;
    int done = 0;
    std::vector<Handle> previous;
    for (ObjectId id : previous_) previous.push_back(doc_->database().handleOf(id));
    while (done < steps && !undo_.empty()) {
        UndoStep step = std::move(undo_.back());
        undo_.pop_back();
        // Back into the drawing's own database: every object keeps its id,
        // which the modules hold on to.
        doc_->database().restore(*step.before);
        print(step.command + "\n");
        ++done;
    }
    if (!done) return 0;
    // What the editor keeps by id is kept where its object came back.
    Database& db = doc_->database();
    previous_.clear();
    for (Handle h : previous)
        if (auto* e = db.get<Entity>(h); e && !e->erased) previous_.push_back(e->id());
    implied_.clear();
    oops_.clear();
    // What a module drew over the drawing goes with the step taken back.
    clearScreenGraphics();
    if (!highlighted_.empty()) {
        highlighted_.clear();
        if (onHighlightChanged) onHighlightChanged();
    }
    markModified();
    if (onRedraw) onRedraw();
    return done;
}

namespace detail {

void registerModifyCommands(Editor& ed) {
    addDraftCommand(ed, "MOVE", [&ed]() {
        SelectionSet s;
        int r = ed.ssget(ed.impliedSelection().empty() ? "" : "I", nullptr, nullptr, nullptr, s);
        if (r == RTERROR) return RTNORM;  // nothing selected: nothing to do
        if (r != RTNORM) return r;
        Point3d base, second;
        Vector3d d;
        ed.initGet(0, "Displacement");
        r = ed.getPoint("Specify base point or [Displacement] <Displacement>:", nullptr, base);
        if (r == RTNONE || r == RTKWORD) {
            r = ed.getPoint("Specify displacement <0,0,0>:", nullptr, base);
            if (r == RTNONE) base = {};
            else if (r != RTNORM) return required(r);
            d = ed.ucs().toWorld(base) - ed.ucs().toWorld(Point3d{});
        } else if (r != RTNORM) {
            return r;
        } else {
            r = ed.getPoint("Specify second point or <use first point as displacement>:", &base, second);
            if (r == RTNONE) d = ed.ucs().toWorld(base) - ed.ucs().toWorld(Point3d{});
            else if (r == RTNORM) d = ed.ucs().toWorld(second) - ed.ucs().toWorld(base);
            else return required(r);
        }
        Database* db = ed.database();
        for (ObjectId id : s) transformEntity(*db, id, Matrix3d::translation(d));
        ed.markModified();
        return RTNORM;
    }, ACRX_CMD_USEPICKSET);
    addDraftAlias(ed, "M", "MOVE");

    addDraftCommand(ed, "SCALE", [&ed]() {
        SelectionSet s;
        int r = ed.ssget(ed.impliedSelection().empty() ? "" : "I", nullptr, nullptr, nullptr, s);
        if (r == RTERROR) return RTNORM;  // nothing selected: nothing to do
        if (r != RTNORM) return r;
        Point3d base;
        r = ed.getPoint("Specify base point:", nullptr, base);
        if (r != RTNORM) return required(r);
        double factor = 1;
        ed.initGet(RSG_NONULL | RSG_NOZERO | RSG_NONEG);
        r = ed.getReal("Specify scale factor:", factor);
        if (r != RTNORM) return required(r);
        const Point3d at = ed.ucs().toWorld(base);
        Database* db = ed.database();
        for (ObjectId id : s) transformEntity(*db, id, Matrix3d::scaling(factor, factor, factor, at));
        ed.markModified();
        return RTNORM;
    }, ACRX_CMD_USEPICKSET);
    addDraftAlias(ed, "SC", "SCALE");

    auto undoSteps = [&ed](int steps) {
        if (ed.undo(steps) < steps) ed.print("Everything has been undone\n");
        return RTNORM;
    };
    addDraftCommand(ed, "U", [undoSteps]() { return undoSteps(1); });
    addDraftCommand(ed, "UNDO", [&ed, undoSteps]() {
        int n = 1;
        ed.initGet(RSG_NOZERO | RSG_NONEG);
        int r = ed.getInt("Enter the number of operations to undo <1>:", n);
        if (r == RTNONE) n = 1;
        else if (r != RTNORM) return r;
        return undoSteps(n);
    });
}

}  // namespace detail
}  // namespace cad
