// The host commands on external references, clip boundaries and layouts:
// -XREF (attach, bind, detach, reload, unload), XCLIP, IMAGECLIP, VPCLIP and -LAYOUT.
#include <filesystem>

#include "cad/editor.h"
#include "cad/layouts.h"
#include "cad/references.h"
#include "cad/xrefs.h"
#include "editor_detail.h"
#include "text_util.h"

namespace cad::detail {

namespace {

// A keyword with a default for Enter: RTNORM with the keyword, or the failure.
int askOption(Editor& ed, const char* keywords, const std::string& prompt, const char* fallback, std::string& out) {
    // With 0 as control bits nothing forbids an empty answer, so Enter arrives as RTNONE and is
    // turned into the fallback. The callers compare the result with the keywords, so the fallback
    // has to be spelt like one of them.
    ed.initGet(0, keywords);
    int r = ed.getKeyword(prompt, out);
    if (r == RTNONE) {
        out = fallback;
        return RTNORM;
    }
    return r;
}

// Two corners in world coordinates.
int askRectangle(Editor& ed, Extents3d& rect) {
    // Enter has no default corner to stand for, so RTNONE becomes RTCAN at both prompts; other
    // failures pass through unchanged. The rectangle is written only once both corners are known.
    Point3d a, b;
    int r = ed.getPoint("Specify first corner:", nullptr, a);
    if (r != RTNORM) return r == RTNONE ? RTCAN : r;
    r = ed.getCorner("Specify opposite corner:", a, b);
    if (r != RTNORM) return r == RTNONE ? RTCAN : r;
    // The old content of rect is dropped first, or the box would grow around both. Both corners go
    // through the UCS, so the stored box lies along the world axes even when the UCS is rotated.
    rect = Extents3d();
    rect.add(ed.ucs().toWorld(a));
    rect.add(ed.ucs().toWorld(b));
    return RTNORM;
}

// The entity picked, when it is of type T; nullptr after a message otherwise.
template <class T>
T* pickOf(Editor& ed, const char* prompt, const char* notOfType, int& r) {
    // A nullptr result always comes with r other than RTNORM, either the failure of the pick or
    // RTERROR for the wrong type. Callers can therefore return r as it stands.
    ObjectId id;
    Point3d at;
    r = ed.entSel(prompt, id, at);
    if (r != RTNORM) return nullptr;
    T* e = ed.database()->get<T>(id);
    if (!e) {
        ed.print(notOfType);
        r = RTERROR;
    }
    return e;
}

// The names of a comma-separated answer, trimmed.
std::vector<std::string> nameList(const std::string& names) {
    std::vector<std::string> list;
    // The bound is <=, so an empty answer still yields one empty name. For "A, B" the comma at 1
    // gives "A" and moves to 2; the rest up to 4 gives "B", and 5 ends the loop.
    for (size_t at = 0; at <= names.size();) {
        size_t comma = names.find(',', at);
        if (comma == std::string::npos) comma = names.size();
        list.push_back(trim(std::string_view(names).substr(at, comma - at)));
        at = comma + 1;
    }
    return list;
}

// Bind, Detach, Reload and Unload: the same on each named external reference.
int xrefEachNamed(Editor& ed, const std::string& option) {
    // One row per option: the keyword, the two verb forms for the prompt and the message, and the
    // function run once for each name. A new option needs a row here and its keyword in
    // xrefCommand.
    struct Action {
        const char* option;
        const char* verb;
        const char* done;
        int (*run)(Editor&, const std::string&);
    };
    static const Action actions[] = {
        {"Bind", "bind", "bound",
         [](Editor& e, const std::string& name) {
             // Bind also needs the folder of the host drawing, taken from the drawing's own path.
             // The drawing is marked modified only when the binding succeeded.
             Database* db = e.database();
             BlockTableRecord* block = db->block(name);
             if (!block || !bindXref(*db, *block, std::filesystem::path(db->path).parent_path().string()))
                 return RTERROR;
             e.markModified();
             return RTNORM;
         }},
        {"Detach", "detach", "detached", xrefDetach},
        {"Reload", "reload", "reloaded", xrefReload},
        {"Unload", "unload", "unloaded", xrefUnload},
    };
    const Action* action = nullptr;
    for (const Action& a : actions)
        if (iequal(option, a.option)) action = &a;
    if (!action) return RTERROR;
    std::string names;
    int r = ed.getString(std::string("Enter xref name(s) to ") + action->verb + ":", false, names);
    if (r != RTNORM) return r;
    int done = 0;
    // A name that fails gets its message and the rest are still handled. The command succeeds when
    // at least one name did: "A,B" with only B unknown reports B and returns RTNORM.
    for (const std::string& name : nameList(names)) {
        if (action->run(ed, name) == RTNORM) ++done;
        else ed.print("No xref \"" + name + "\" could be " + action->done + ".\n");
    }
    return done ? RTNORM : RTERROR;
}

int xrefCommand(Editor& ed) {
    Database* db = ed.database();
    std::string opt;
    int r = askOption(ed, "Attach Bind Detach Reload Unload",
                      "Enter an option [Attach/Bind/Detach/Reload/Unload] <Attach>:", "Attach", opt);
    if (r != RTNORM) return r;
    // The other options work on references already in the drawing and ask for names; only Attach
    // goes on to ask for a file.
    if (!iequal(opt, "Attach")) return xrefEachNamed(ed, opt);
    std::string path;
    r = ed.getString("Enter name of file to attach:", true, path);
    if (r != RTNORM) return r;
    path = trim(path);
    // The block is named after the file without folder and extension: "parts/plan.dwg" gives
    // "plan".
    const std::string name = std::filesystem::path(path).stem().string();
    BlockTableRecord* block = db->block(name);
    // attachXref runs only when no block has that name yet. Otherwise the existing block is used
    // for another insertion and the typed path is not passed on.
    if (!block && !(block = attachXref(*db, name, path))) {
        ed.print("Cannot attach " + path + ".\n");
        return RTERROR;
    }
    Point3d at;
    r = ed.getPoint("Specify insertion point:", nullptr, at);
    if (r != RTNORM) return r == RTNONE ? RTCAN : r;
    auto ref = std::make_unique<BlockReference>();
    ref->name = block->name;
    ref->position = ed.ucs().toWorld(at);
    ed.addEntity(std::move(ref));
    return RTNORM;
}

int xclipCommand(Editor& ed) {
    Database* db = ed.database();
    SelectionSet s;
    // The empty mode makes ssget run the interactive loop. No filter is passed, so other entities
    // can be picked too; they drop out in the loop below.
    int r = ed.ssget("", nullptr, nullptr, nullptr, s);
    if (r != RTNORM) return r;
    std::vector<BlockReference*> refs;
    for (ObjectId id : s)
        if (auto* ref = db->get<BlockReference>(id)) refs.push_back(ref);
    if (refs.empty()) {
        ed.print("No block references selected.\n");
        return RTERROR;
    }
    std::string opt;
    r = askOption(ed, "New Delete", "Enter clipping option [Delete/New boundary] <New>:", "New", opt);
    if (r != RTNORM) return r;
    if (iequal(opt, "Delete")) {
        for (BlockReference* ref : refs) removeReferenceClip(*db, *ref);
    } else {
        // Rectangular is the one keyword offered, so both Enter and the keyword lead to the two
        // corners, and opt is not looked at again.
        r = askOption(ed, "Rectangular", "Specify clipping boundary [Rectangular] <Rectangular>:", "Rectangular", opt);
        if (r != RTNORM) return r;
        Extents3d rect;
        if ((r = askRectangle(ed, rect)) != RTNORM) return r;
        // The corners are asked once, and the same world rectangle is set on each selected
        // reference.
        for (BlockReference* ref : refs) setReferenceClip(*db, *ref, rect);
    }
    ed.markModified();
    return RTNORM;
}

int imageclipCommand(Editor& ed) {
    int r;
    // pickOf sets r on every path, so it needs no value here.
    auto* image = pickOf<RasterImage>(ed, "Select image to clip:", "The object is not an image.\n", r);
    if (!image) return r;
    std::string opt;
    r = askOption(ed, "New Delete", "Enter image clipping option [Delete/New boundary] <New>:", "New", opt);
    if (r != RTNORM) return r;
    if (iequal(opt, "Delete")) {
        // Delete both resets the clip and switches clipping off; New leaves the switch to
        // setImageClip.
        resetImageClip(*image);
        image->clipping = 0;
    } else {
        r = askOption(ed, "Rectangular", "Enter clipping type [Rectangular] <Rectangular>:", "Rectangular", opt);
        if (r != RTNORM) return r;
        Extents3d rect;
        if ((r = askRectangle(ed, rect)) != RTNORM) return r;
        setImageClip(*image, rect);
    }
    ed.markModified();
    return RTNORM;
}

int vpclipCommand(Editor& ed) {
    Database* db = ed.database();
    int r;
    auto* vp = pickOf<Viewport>(ed, "Select viewport to clip:", "The object is not a viewport.\n", r);
    if (!vp) return r;
    std::string opt;
    r = askOption(ed, "Polygonal Delete", "Select clipping object or [Polygonal/Delete] <Polygonal>:", "Polygonal", opt);
    if (r != RTNORM) return r;
    if (iequal(opt, "Delete")) {
        if (!deleteViewportClip(*db, *vp)) return RTERROR;
        ed.markModified();
        return RTNORM;
    }
    std::vector<Point3d> polygon;
    // Close or Enter ends the polygon. Any other failure returns at once, before the viewport or
    // the modified state is touched.
    for (;;) {
        Point3d p;
        // As in ARX, initGet holds only for the next input call, so the keyword has to be set
        // again before each point.
        ed.initGet(0, "Close");
        r = ed.getPoint(polygon.empty() ? "Specify start point:" : "Specify next point or [Close]:",
                        polygon.empty() ? nullptr : &polygon.back(), p);
        if (r == RTKWORD || r == RTNONE) break;
        if (r != RTNORM) return r;
        polygon.push_back(ed.ucs().toWorld(p));
    }
    // The number of points is not checked here: Enter at the first prompt passes an empty polygon,
    // and clipViewport decides whether it will do.
    if (!clipViewport(*db, *vp, polygon)) return RTERROR;
    ed.markModified();
    return RTNORM;
}

int layoutCommand(Editor& ed) {
    Database* db = ed.database();
    std::string opt;
    int r = askOption(ed, "New Set ?", "Enter layout option [New/Set/?] <Set>:", "Set", opt);
    if (r != RTNORM) return r;
    if (opt == "?") {
        for (Layout* l : layouts(*db)) ed.print(l->name + "\n");
        return RTNORM;
    }
    std::string name;
    // The true argument lets the answer contain spaces, as layout names may; those around it are
    // trimmed off afterwards.
    r = ed.getString(iequal(opt, "New") ? "Enter name of new layout:" : "Enter layout to make current:", true, name);
    if (r != RTNORM) return r;
    name = trim(name);
    if (iequal(opt, "New")) {
        if (!createLayout(*db, name)) {
            ed.print("Layout \"" + name + "\" already exists.\n");
            return RTERROR;
        }
        ed.markModified();
        return RTNORM;
    }
    // A layout is made current by setting CTAB, so an unusable name shows up as a failed set;
    // whatever its code, the command returns RTERROR.
    return ed.sysvars().set("CTAB", name) == RTNORM ? RTNORM : RTERROR;
}

}  // namespace

// The command closures hold the editor by reference, so it must outlive its registered commands.
// The function pointer is copied, since add's parameter is gone once it returns.
void registerReferenceCommands(Editor& ed) {
    auto add = [&ed](const char* name, int (*fn)(Editor&)) {
        ed.commands().addCommand("ACAD", name, name, ACRX_CMD_MODAL, [&ed, fn]() { return fn(ed); });
    };
    add("-XREF", xrefCommand);
    add("XCLIP", xclipCommand);
    add("IMAGECLIP", imageclipCommand);
    // Layouts and their viewport clips came with the 2000 release.
    if (ed.release() == Release::R14) return;
    add("VPCLIP", vpclipCommand);
    add("-LAYOUT", layoutCommand);
}

}  // namespace cad::detail
