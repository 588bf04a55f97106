// The system variables and the host's own commands, with the prompts and
// answers that modules drive them by.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unordered_set>
#include <string_view>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/layouts.h"
#include "cad/operations.h"
#include "editor_detail.h"
#include "text_util.h"
#include "win/paths.h"

namespace cad {

using detail::iequal;
using detail::upper;

namespace {

// Builds a copy that shares no parts with its source. A clone still lists the source's attributes
// or vertices by handle, so those lists are emptied and filled again with clones read from the
// database, each with handle 0 because it is a new object. The copy's own handle is left for the
// caller to settle: COPY and -BLOCK set it to 0 for a new entity, while eraseForOops puts the old
// one back in.
std::unique_ptr<Entity> detachedCopy(const Database& db, const Entity& e) {
    std::unique_ptr<Entity> c(static_cast<Entity*>(e.clone().release()));
    // Parts waiting in the clone are dropped first, so that the loops below add each part once,
    // from the database alone.
    c->pending.clear();
    if (auto* ref = dynamic_cast<BlockReference*>(c.get())) {
        ref->attributes.clear();
        ref->seqend = 0;
        for (Attribute* a : db.attributes(static_cast<const BlockReference&>(e))) {
            std::unique_ptr<Attribute> ac(static_cast<Attribute*>(a->clone().release()));
            ac->handle = 0;
            ref->addAttribute(std::move(ac));
        }
    } else if (auto* pl = dynamic_cast<Polyline2d*>(c.get())) {
        pl->vertices.clear();
        pl->seqend = 0;
        for (Vertex2d* v : db.vertices(static_cast<const Polyline2d&>(e))) {
            std::unique_ptr<Vertex2d> vc(static_cast<Vertex2d*>(v->clone().release()));
            vc->handle = 0;
            pl->addVertex(std::move(vc));
        }
    }
    // Reactors and the extension dictionary belong to the source. A copy that kept its reactors
    // would name groups that do not list it as a member.
    c->reactors.clear();
    c->extensionDictionary = 0;
    return c;
}

// Gives the folder with its closing slash, so that callers can append a file name directly:
// "/p/plan.dxf" gives "/p/", "/plan.dxf" gives "/" without doubling it, and a bare "plan.dxf"
// gives an empty string.
std::string folderOf(const std::string& path) {
    std::string f = std::filesystem::path(path).parent_path().string();
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}

// A copy of an entity kept as read, beside it in its block, moved by m; a
// dimension's copy gets a block of its own, as its picture moves with it.
void copyRawEntity(Database& db, const RawObject& raw, const Matrix3d& m) {
    // The clone gives up the source's handle, reactors and dictionary before it is stored, so the
    // two never claim the same identity.
    std::unique_ptr<DbObject> c = raw.clone();
    c->handle = 0;
    c->reactors.clear();
    c->extensionDictionary = 0;
    auto* copy = static_cast<RawObject*>(c.get());
    // Only a dimension has its group 2 followed, as there it names the block that holds the
    // picture. If no such block exists the loop ends and the copy keeps the name as read.
    for (Group& g : copy->groups) {
        if (g.code != 2 || raw.dxfName() != "DIMENSION") continue;
        BlockTableRecord* from = db.block(g.value);
        if (!from) break;
        std::string name;
        // Takes the first free name: with *D1 and *D2 in use the copy gets *D3. The test for an
        // empty name is what lets the first pass run before any name has been tried.
        for (int n = 1; name.empty() || db.block(name); ++n) name = "*D" + std::to_string(n);
        BlockTableRecord* to = db.addBlock(name);
        to->flags = from->flags;
        to->basePoint = from->basePoint;
        // Walks a snapshot of the handles, so the loop does not depend on the source list staying
        // still while the database takes in new entities.
        for (Handle h : std::vector<Handle>(from->entities))
            if (auto* e = db.get<Entity>(h)) {
                auto piece = detachedCopy(db, *e);
                piece->handle = 0;
                db.appendEntity(to, std::move(piece));
            }
        g.value = name;
        break;
    }
    // An owner that is not a block record falls back to model space, so the copy always lands in a
    // list of entities.
    BlockTableRecord* owner = db.get<BlockTableRecord>(raw.owner);
    if (!owner) owner = db.modelSpace();
    // The entry in the owner's list is made by hand here, because the object goes in through add
    // and not through appendEntity. The move comes last, as it needs the id of a stored object.
    DbObject* stored = db.add(std::move(c), owner->handle);
    owner->entities.push_back(stored->handle);
    transformEntity(db, stored->id(), m);
}

// The error code overload makes a missing or unreadable path answer false instead of throwing. A
// folder answers false too.
bool fileExists(const std::string& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

// Erases the selection and keeps copies for one later oops(). The earlier list is dropped first,
// even when ids is empty, so only the latest erase can be brought back. Each copy is taken before
// its entity goes and keeps the handle and owner, which is what oops() needs to put it back.
void Editor::eraseForOops(const SelectionSet& ids) {
    Database* db = database();
    if (!db) return;
    oops_.clear();
    // The entities of a space or block go in one batch (one sweep of their
    // list); a part (an attribute, a vertex) changes its parent's copy, so
    // what is batched goes first, as one erase after another would have it.
    std::vector<Handle> gone;
    // Handles waiting in gone. They are still in the database, so without this set an id listed
    // twice would be copied twice and come back twice.
    std::unordered_set<Handle> batched;
    for (ObjectId id : ids) {
        // An entity kept as read is a whole of its own: it goes as it is.
        if (auto* raw = db->get<RawObject>(id); raw && raw->isEntity()) {
            if (!batched.insert(raw->handle).second) continue;
            oops_.push_back(raw->clone());
            gone.push_back(raw->handle);
            continue;
        }
        auto* e = db->get<Entity>(id);
        if (!e || batched.count(e->handle)) continue;
        // An entity whose owner is not a block record is a part of another entity, such as a
        // vertex of a polyline.
        const bool part = !db->get<BlockTableRecord>(e->owner);
        if (part) {
            // Empties the batch before the part is touched. With a polyline followed by one of its
            // own vertices, the polyline goes here, and the vertex may go with it.
            db->erase(gone);
            gone.clear();
            batched.clear();
            // The pointer from before the batch may be stale by now, so the part is looked up
            // again and skipped if it went with its parent.
            if (!(e = db->get<Entity>(id))) continue;
        }
        auto c = detachedCopy(*db, *e);
        c->handle = e->handle;
        c->owner = e->owner;
        oops_.push_back(std::move(c));
        if (part) db->erase(e->handle);
        else gone.push_back(e->handle), batched.insert(e->handle);
    }
    // Erases what has gathered since the last part, or the whole selection when it held no parts.
    db->erase(gone);
    markStructureModified();
}

// Puts back what eraseForOops kept and returns how many objects that was, 0 without a drawing or
// when nothing is kept. Each goes back under its old handle, so references by handle can find it
// again, and to the end of its block's list, not to its former place in the drawing order.
int Editor::oops() {
    Database* db = database();
    if (!db) return 0;
    int n = 0;
    for (auto& c : oops_) {
        auto* block = db->get<BlockTableRecord>(c->owner);
        // If the owner is not found as a block record, the object goes to model space.
        if (!block) block = db->modelSpace();
        // Read before the pointer is given away below, since c is empty after either branch.
        Handle h = c->handle;
        // Entities go through appendEntity. Objects kept as read are not of that class, so they
        // are added as plain objects and entered in the block's list by hand.
        if (kindCast<Entity>(c.get())) {
            db->appendEntity(block, std::unique_ptr<Entity>(static_cast<Entity*>(c.release())), h);
        } else {
            DbObject* back = db->add(std::move(c), block->handle, h);
            block->entities.push_back(back->handle);
        }
        ++n;
    }
    // The moved-from pointers must not stay behind: a second call finds an empty list and returns
    // 0.
    oops_.clear();
    if (n) markStructureModified();
    return n;
}

// Fills the table of system variables. Plain ones hold a value, and the type of the default
// decides which alternative that is: 0 is an integer, 0.0 a real, and strings are spelled out as
// std::string. Computed ones hold functions that read the editor's document, view or coordinate
// system when called; they capture this, so the table must not be used after the editor is gone.
void Editor::defineSysVars() {
    auto& v = sysvars_;
    v.define("CMDECHO", 1);
    v.define("CMDDIA", 1);
    v.define("FILEDIA", 1);
    v.define("ATTREQ", 1);
    v.define("ATTDIA", 0);
    v.define("PICKFIRST", 1);
    v.define("PELLIPSE", 0);
    v.define("UCSFOLLOW", 0);
    v.define("SAVETIME", 10);
    v.define("EXPERT", 0);
    v.define("OSMODE", 0);
    v.define("HIGHLIGHT", 1);
    v.define("PICKBOX", 3);
    v.define("AUNITS", 0);
    v.define("LUNITS", 2);
    v.define("LUPREC", 4);
    v.define("AUPREC", 0);
    v.define("ANGBASE", 0.0);
    v.define("ANGDIR", 0);
    v.define("TEXTSIZE", 2.5);
    v.define("TEXTSTYLE", std::string("Standard"));
    v.define("CELTYPE", std::string("BYLAYER"));
    v.define("CECOLOR", std::string("BYLAYER"));
    v.define("LTSCALE", 1.0);
    v.define("DIMSCALE", 1.0);
    v.define("PLINETYPE", 2);
    v.define("ERRNO", 0);
    v.define("SAVEFILEPATH", win::GetTempPath());
    v.define("SAVEFILE", std::string(), true);
    v.define("LASTPOINT", Point3d{});
    v.define("ACADVER", std::string(acadVer(release_)), true);
    v.define("DWGCODEPAGE", std::string("ANSI_936"), true);
    v.define("SYSCODEPAGE", std::string("ANSI_936"), true);
    v.define("PRODUCT", std::string("AutoCAD"), true);
    v.define("PROGRAM", std::string("acad"), true);
    v.define("PLATFORM", std::string("Linux"), true);
    // The variable may be unset, and a std::string must not be built from a null pointer.
    const char* user = std::getenv("USER");
    v.define("LOGINNAME", std::string(user ? user : ""), true);
    // Makes USERI1 to USERI5 as integers, USERR1 to USERR5 as reals and USERS1 to USERS5 as
    // strings.
    for (int i = 1; i <= 5; ++i) {
        v.define("USERI" + std::to_string(i), 0);
        v.define("USERR" + std::to_string(i), 0.0);
        v.define("USERS" + std::to_string(i), std::string());
    }
    // These two defaults belong together: TILEMODE 1 goes with CVPORT 2, and TILEMODE 0 with
    // CVPORT 1. The changed handler at the end keeps the same rule.
    v.define("TILEMODE", 1);
    v.define("CVPORT", 2);
    // The functions for the document's state allow for no open document, and then give an empty
    // string or 0.
    v.defineComputed("DWGNAME", [this]() -> SysVarValue {
        return doc_ ? std::filesystem::path(doc_->path()).filename().string() : std::string();
    });
    v.defineComputed("DWGPREFIX", [this]() -> SysVarValue { return doc_ ? folderOf(doc_->path()) : std::string(); });
    v.defineComputed("DWGTITLED", [this]() -> SysVarValue { return doc_ && doc_->titled() ? 1 : 0; });
    v.defineComputed("DBMOD", [this]() -> SysVarValue { return doc_ && doc_->modified() ? 1 : 0; });
    // 1 needs an open document that is not read-only; no document gives 0, just as a read-only one
    // does.
    v.defineComputed("WRITESTAT", [this]() -> SysVarValue { return doc_ && !doc_->readOnly() ? 1 : 0; });
    v.defineComputed(
        "CLAYER",
        [this]() -> SysVarValue {
            // The current layer lives in the drawing's header, not in the table of variables.
            // Without a drawing or without that header entry the answer is layer "0".
            Database* db = database();
            auto* h = db ? db->headerVariable("$CLAYER") : nullptr;
            return h && !h->groups.empty() ? h->groups[0].value : std::string("0");
        },
        [this](const SysVarValue& val) {
            // Refuses a value that is not a string, a layer that does not exist and a frozen
            // layer, and leaves the header alone in those cases.
            Database* db = database();
            auto* name = std::get_if<std::string>(&val);
            if (!db || !name) return false;
            auto* layer = db->layer(*name);
            if (!layer || layer->isFrozen()) return false;
            // Stores the name as the layer record spells it, not as it was typed.
            db->setHeader("$CLAYER", {Group::str(8, layer->name)});
            return true;
        });
    v.defineComputed(
        "CTAB",
        [this]() -> SysVarValue {
            // TILEMODE decides first: 1 means "Model" whatever layout was used last. Otherwise the
            // drawing's active paper layout wins, then the one last set through CTAB, and
            // "Layout1" is the last resort.
            if (sysvars_.getInt("TILEMODE").value_or(1) == 1) return std::string("Model");
            Database* db = database();
            std::string active = db ? activePaperLayout(*db) : std::string();
            if (!active.empty()) return active;
            return currentLayout_.empty() ? std::string("Layout1") : currentLayout_;
        },
        [this](const SysVarValue& val) {
            auto* name = std::get_if<std::string>(&val);
            Database* db = database();
            if (!name || !db) return false;
            // Going to the model tab only sets TILEMODE; currentLayout_ keeps the last layout.
            if (iequal(*name, "Model")) {
                sysvars_.set("TILEMODE", 1);
                return true;
            }
            // The layout has to be found and made active before anything else changes, so a
            // failure leaves both currentLayout_ and TILEMODE as they were.
            auto* lay = db->layout(*name);
            if (!lay || !activateLayout(*db, lay->name)) return false;
            currentLayout_ = lay->name;
            sysvars_.set("TILEMODE", 0);
            return true;
        });
    // EXTMIN and EXTMAX: the corners of what the current space holds.
    auto spaceExtents = [this]() {
        Database* db = database();
        Extents3d all;
        WalkBudget budget;
        if (db)
            for (Handle h : currentSpace()->entities)
                if (auto e = geometricExtents(*db, db->idOf(h), &budget)) all.add(*e);
        return all;
    };
    v.defineComputed("EXTMIN", [spaceExtents]() -> SysVarValue {
        // An empty space, or one where no entity has extents, gives a default point and not the
        // corners of an invalid box.
        Extents3d all = spaceExtents();
        return all.valid() ? all.min : Point3d{};
    });
    v.defineComputed("EXTMAX", [spaceExtents]() -> SysVarValue {
        Extents3d all = spaceExtents();
        return all.valid() ? all.max : Point3d{};
    });
    v.defineComputed("VIEWCTR", [this]() -> SysVarValue { return view_.center; });
    v.defineComputed("VIEWSIZE", [this]() -> SysVarValue { return view_.height; });
    v.defineComputed("INSBASE", [this]() -> SysVarValue { return database() ? database()->insertionBase() : Point3d{}; },
                     [this](const SysVarValue& val) {
                         auto* p = std::get_if<Point3d>(&val);
                         if (!p || !database()) return false;
                         database()->setInsertionBase(*p);
                         return true;
                     });
    v.defineComputed("UCSORG", [this]() -> SysVarValue { return ucs_.origin; });
    v.defineComputed("UCSXDIR", [this]() -> SysVarValue { return ucs_.xAxis; });
    v.defineComputed("UCSYDIR", [this]() -> SysVarValue { return ucs_.yAxis; });
    // The comparison is exact, without a tolerance: an axis that differs from (1,0,0) in its last
    // digit already gives 0.
    v.defineComputed("WORLDUCS", [this]() -> SysVarValue {
        return ucs_.origin == Point3d{} && ucs_.xAxis == Vector3d{1, 0, 0} && ucs_.yAxis == Vector3d{0, 1, 0} ? 1 : 0;
    });
    // Derives CVPORT from TILEMODE after a successful change, 1 giving 2 and 0 giving 1. Reactors
    // are told afterwards, so one that reacts to TILEMODE reads a CVPORT that already fits. They
    // hear of failed changes too, with ok false.
    v.changed = [this](const std::string& name, bool ok) {
        if (ok && name == "TILEMODE")
            sysvars_.setInternal("CVPORT", sysvars_.getInt("TILEMODE").value_or(1) == 1 ? 2 : 1);
        notify([&](EditorReactor& r) { r.sysVarChanged(name, ok); });
    };
}

// Registers the host's commands as lambdas that return a prompt code: RTNORM when done, RTCAN when
// cancelled, RTERROR when failed. The commands run long after this function has returned, so the
// helper lambdas below are captured by value, never by reference.
void Editor::registerHostCommands() {
    auto add = [this](const char* name, std::function<int()> fn, int flags = ACRX_CMD_MODAL) {
        detail::addDraftCommand(*this, name, std::move(fn), flags);
    };
    // The target is looked up when the alias runs, so the order of registration does not matter
    // and a missing target gives RTERROR. Only the pointer to its name is kept, so target must be
    // a string literal or live as long as the command.
    auto alias = [this](const char* aliasName, const char* target) {
        commands_.addCommand("ACAD_ALIASES", aliasName, aliasName, ACRX_CMD_MODAL, [this, target]() {
            const Command* c = commands_.lookupGlobal(target);
            return c && c->run ? c->run() : RTERROR;
        });
    };

    // The file name prompts of the save commands: Enter keeps the proposal.
    auto askFile = [this](const std::string& promptText, const std::string& proposal, std::string& out) {
        std::string s;
        int r = getString(promptText + " <" + proposal + ">:", true, s);
        if (r != RTNORM) return r;
        s = detail::trim(s);
        out = s.empty() ? proposal : s;
        return RTNORM;
    };
    // The block name prompt of INSERT and BLOCK: Enter alone cancels.
    auto askBlockName = [this](std::string& name) {
        int r = getString("Enter block name or [?]:", true, name);
        if (r != RTNORM) return r;
        name = detail::trim(name);
        return name.empty() ? RTCAN : RTNORM;
    };
    // EXPERT 2 and more replaces without asking (scripts that run again).
    auto confirmReplace = [this](const std::string& path) {
        if (!fileExists(path) || sysvars_.getInt("EXPERT").value_or(0) >= 2) return RTNORM;
        initGet(0, "Yes No");
        std::string kw;
        int r = getKeyword("A drawing with this name already exists.\nDo you want to replace it? [Yes/No] <N>:", kw);
        if (r == RTNORM && iequal(kw, "Yes")) return RTNORM;
        return r == RTCAN ? RTCAN : RTREJ;
    };

    auto saveAsFlow = [this, askFile, confirmReplace]() {
        if (!doc_) return RTERROR;
        // Every format is DXF text of its release's version; each release
        // writes its own and those before it, as far back as R14. Enter
        // keeps the drawing's format; Dxf and Template are the release's own.
        struct Format {
            const char* keyword;
            int version;
        };
        static constexpr Format kFormats[] = {
            {"R14", kR14FileVersion}, {"2000", kWrittenFileVersion}, {"2004", kR2004FileVersion}};
        // The highest version this release may write: 2004 for R2004 and 2000 for any other.
        const int newest = release_ == Release::R2004 ? kR2004FileVersion : kWrittenFileVersion;
        auto nameOf = [](int version) {
            for (const Format& f : kFormats)
                if (f.version == version) return std::string(f.keyword);
            return std::string("2000");
        };
        Database& db = doc_->database();
        // The format proposed on Enter. A drawing marked 2004 in a release that writes up to 2000
        // is neither R14 nor the newest, so 2000 is proposed.
        const int current = db.saveVersion == kR14FileVersion || db.saveVersion == newest ? db.saveVersion
                                                                                         : kWrittenFileVersion;
        // The two lists differ on purpose. Every format is a keyword, so that a later one is
        // recognised and can be explained, but only the writable ones are shown: with 2000 as the
        // newest the prompt reads [R14/2000/Dxf/Template].
        std::string offered, keywords;
        for (const Format& f : kFormats) {
            keywords += std::string(f.keyword) + " ";
            if (f.version <= newest) offered += std::string(f.keyword) + "/";
        }
        int version = 0;
        // version stays 0 until an answer can be used, and that is what repeats the question.
        while (!version) {
            initGet(0, keywords + "Dxf Template");
            std::string fmt;
            int r = getKeyword("Current file format: AutoCAD " + nameOf(current) + " DXF\nEnter file format [" +
                                   offered + "Dxf/Template] <" + nameOf(current) + ">:",
                               fmt);
            if (r == RTCAN) return RTCAN;
            if (r == RTERROR) return RTERROR;
            // Enter is not an error here: every result other than a cancel, a failure or a keyword
            // takes the current format.
            if (r != RTNORM || fmt.empty()) {
                version = current;
            } else if (iequal(fmt, "Dxf") || iequal(fmt, "Template")) {
                version = newest;
                print(fmt + " writes an AutoCAD " + nameOf(newest) + " DXF file.\n");
            } else {
                for (const Format& f : kFormats)
                    if (iequal(fmt, f.keyword)) version = f.version;
                // A later release's format: said, and asked again.
                if (version > newest) {
                    print("This release cannot write AutoCAD " + nameOf(version) + " files: save as " +
                          offered.substr(0, offered.size() - 1) + ".\n");
                    version = 0;
                }
            }
        }
        std::string path;
        int r = askFile("Save drawing as", doc_->path(), path);
        if (r != RTNORM) return r;
        // Saving over the drawing's own file needs no question; any other existing file does. A
        // refusal ends the command as a cancel.
        if (path != doc_->path()) {
            r = confirmReplace(path);
            if (r == RTREJ) return RTCAN;
            if (r != RTNORM) return r;
        }
        // The file is of the format written from now on; a failed save leaves both as they were.
        const int before = db.saveVersion, readBefore = db.readVersion;
        db.saveVersion = version;
        db.readVersion = version;
        r = saveAs(path);
        if (r != RTNORM) {
            db.saveVersion = before;
            db.readVersion = readBefore;
        }
        return r;
    };
    add("SAVEAS", saveAsFlow);
    // A drawing that has no name yet goes through all the prompts of SAVEAS; a titled one is saved
    // without any.
    add("QSAVE", [this, saveAsFlow]() {
        if (!doc_) return RTERROR;
        if (!doc_->titled()) return saveAsFlow();
        return save();
    });
    add("SAVE", [this, askFile]() {
        if (!doc_) return RTERROR;
        std::string path;
        int r = askFile("Save drawing as", doc_->path(), path);
        if (r != RTNORM) return r;
        // The drawing's own path saves the drawing itself, by saveAs when it is still untitled.
        // Another path gets a copy through saveCopy.
        if (path == doc_->path()) return doc_->titled() ? save() : saveAs(path);
        return saveCopy(path);
    });
    add("EXPORT", [this, askFile]() {
        if (!doc_) return RTERROR;
        std::string path;
        // Proposes the drawing's path with its extension replaced: "/p/plan.dwg" becomes
        // "/p/plan.dxf".
        int r = askFile("Enter file name", std::filesystem::path(doc_->path()).replace_extension(".dxf").string(), path);
        if (r != RTNORM) return r;
        // The writer reports failure by throwing. It is caught here, so that the command ends with
        // a message and RTERROR instead of letting the exception out.
        try {
            auto copy = wblock(doc_->database());
            writeDxfFile(*copy, path);
        } catch (const std::exception& ex) {
            print("Cannot export " + path + ": " + ex.what() + "\n");
            return RTERROR;
        }
        return RTNORM;
    });
    add("NEW", [this]() {
        // The save question comes before any other prompt. RTNONE from it ends the command as done
        // without touching the drawing; other results are passed on. OPEN and CLOSE follow the
        // same rule.
        if (int r = askToSaveChanges(); r != RTNORM) return r == RTNONE ? RTNORM : r;
        std::string t;
        int r = getString("Enter template file name or [. (for none)] <none>:", true, t);
        if (r != RTNORM) return r;
        t = detail::trim(t);
        // A "." and a blank answer both reach newDocument as an empty name.
        return newDocument(t == "." ? std::string() : t);
    });
    add("OPEN", [this]() {
        if (int r = askToSaveChanges(); r != RTNORM) return r == RTNONE ? RTNORM : r;
        std::string p;
        int r = getString("Enter name of drawing to open:", true, p);
        if (r != RTNORM) return r;
        p = detail::trim(p);
        if (p.empty()) return RTCAN;
        return openDocument(p, false);
    });
    add("CLOSE", [this]() {
        if (int r = askToSaveChanges(); r != RTNORM) return r == RTNONE ? RTNORM : r;
        closeDocument();
        // A new document follows at once, so that closing one does not leave the editor without a
        // drawing.
        return newDocument();
    });

    // One function serves all four names below; only the two REDRAW commands are registered as
    // transparent. The hook is tested first because calling an empty std::function throws.
    auto redraw = [this]() {
        clearScreenGraphics();
        if (onRedraw) onRedraw();
        return RTNORM;
    };
    add("REGEN", redraw);
    add("REGENALL", redraw);
    add("REDRAW", redraw, ACRX_CMD_TRANSPARENT);
    add("REDRAWALL", redraw, ACRX_CMD_TRANSPARENT);

    add("ERASE", [this]() {
        SelectionSet s;
        int r = ssget("", nullptr, nullptr, nullptr, s);
        if (r == RTERROR) return RTNORM;  // nothing selected: nothing to do
        if (r != RTNORM) return r;
        eraseForOops(s);
        return RTNORM;
    }, ACRX_CMD_USEPICKSET);
    add("OOPS", [this]() {
        oops();
        return RTNORM;
    });

    add("COPY", [this]() {
        Database* db = database();
        SelectionSet s;
        // Entities picked before the command are taken with "I"; only without them is the user
        // asked to select.
        int r = ssget(implied_.empty() ? "" : "I", nullptr, nullptr, nullptr, s);
        if (r == RTERROR) return RTNORM;
        if (r != RTNORM) return r;
        Point3d base, second;
        initGet(0, "Multiple");
        r = getPoint("Specify base point or displacement, or [Multiple]:", nullptr, base);
        if (r != RTNORM) return r == RTNONE ? RTCAN : r;
        r = getPoint("Specify second point of displacement or <use first point as displacement>:", &base, second);
        Vector3d d;
        // With Enter the base point itself is the displacement. Subtracting the converted origin
        // removes the shift of the coordinate system: with its origin at (100,0), an answer of 5,2
        // becomes (105,2) - (100,0) = (5,2). For two points the shift cancels by itself.
        if (r == RTNONE) d = ucs_.toWorld(base) - ucs_.toWorld(Point3d{});
        else if (r == RTNORM) d = ucs_.toWorld(second) - ucs_.toWorld(base);
        else return r;
        // The selection is a list of its own, so copies added during the loop are not copied
        // again.
        for (ObjectId id : s) {
            if (auto* raw = db->get<RawObject>(id); raw && raw->isEntity()) {
                copyRawEntity(*db, *raw, Matrix3d::translation(d));
                continue;
            }
            auto* e = db->get<Entity>(id);
            if (!e) continue;
            auto c = detachedCopy(*db, *e);
            c->handle = 0;
            // The copy goes to the block of its source, or to the current space when the owner is
            // not a block record. It is moved only once stored, since the move works on an id.
            auto* block = db->get<BlockTableRecord>(e->owner);
            Entity* stored = db->appendEntity(block ? block : currentSpace(), std::move(c));
            transformEntity(*db, stored->id(), Matrix3d::translation(d));
        }
        markModified();
        return RTNORM;
    }, ACRX_CMD_USEPICKSET);

    add("INSERT", [this, askBlockName]() {
        Database* db = database();
        std::string name;
        int r = askBlockName(name);
        if (r != RTNORM) return r;
        // "name=file" defines (or redefines) the block from the file.
        std::string file;
        if (auto eq = name.find('='); eq != std::string::npos) {
            file = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else if (!db->block(name)) {
            std::string candidate = name;
            if (!fileExists(candidate)) candidate = folderOf(doc_->path()) + name;
            if (!fileExists(candidate) && !fileExists(candidate + ".dxf")) candidate.clear();
            else if (!fileExists(candidate)) candidate += ".dxf";
            file = candidate;
            if (!file.empty()) name = std::filesystem::path(file).stem().string();
        }
        if (!file.empty() && !db->block(name)) {
            if (!insertFileAsBlock(*db, file, name)) {
                print("Cannot read the drawing " + file + ".\n");
                return RTERROR;
            }
        }
        BlockTableRecord* block = db->block(name);
        // Model space and the paper layouts are block records too, but they cannot be inserted.
        if (!block || block->isLayout()) {
            print("Block \"" + name + "\" not found.\n");
            return RTERROR;
        }
        Point3d at;
        r = getPoint("Specify insertion point or [Scale/X/Y/Z/Rotate]:", nullptr, at);
        if (r != RTNORM) return r == RTNONE ? RTCAN : r;
        double sx = 1, sy, rot = 0;
        // Enter falls through with the value set beforehand: 1 for X, the X factor for Y and 0 for
        // the angle. The bracketed options are not carried out, so a keyword ends the command with
        // RTERROR.
        r = getReal("Enter X scale factor, specify opposite corner, or [Corner/XYZ] <1>:", sx);
        if (r == RTCAN || r == RTERROR || r == RTKWORD) return r == RTKWORD ? RTERROR : r;
        sy = sx;
        r = getReal("Enter Y scale factor <use X scale factor>:", sy);
        if (r == RTCAN || r == RTERROR || r == RTKWORD) return r == RTKWORD ? RTERROR : r;
        r = getAngle("Specify rotation angle <0>:", &at, rot);
        if (r == RTCAN || r == RTERROR || r == RTKWORD) return r == RTKWORD ? RTERROR : r;
        auto ref = std::make_unique<BlockReference>();
        ref->name = block->name;
        ref->position = ucs_.toWorld(at);
        // Z takes the X factor: answers of 2 and 3 give (2, 3, 2).
        ref->scale = {sx, sy, sx};
        ref->rotation = rot;
        // Attribute definitions are placed in the block's own coordinates. This matrix, which
        // takes in the block's base point, carries each attribute to where the reference shows it.
        Matrix3d m = ref->transformFor(block->basePoint);
        bool ask = sysvars_.getInt("ATTREQ").value_or(1) != 0;
        for (Handle h : block->entities) {
            auto* def = db->get<AttributeDefinition>(h);
            if (!def) continue;
            std::string value = def->text;
            // No question is asked when ATTREQ is 0 or the definition has the flag bit 2 set; the
            // definition's text is then the value. Enter at the prompt keeps that text too.
            if (ask && !(def->attFlags & 2)) {
                std::string got;
                r = getString((def->prompt.empty() ? def->tag : def->prompt) + " <" + def->text + ">:", true, got);
                // The reference is not yet in the drawing, so a cancel here discards it with the
                // attributes gathered so far.
                if (r != RTNORM) return r;
                if (!got.empty()) value = got;
            }
            auto a = std::make_unique<Attribute>();
            // Assigns only the Text part of the definition, which brings position, height and
            // style over in one step. It brings the definition's identity as well, so handle,
            // owner, dictionary, reactors and xdata are cleared right after.
            static_cast<Text&>(*a) = static_cast<const Text&>(*def);
            a->handle = 0;
            a->owner = 0;
            a->extensionDictionary = 0;
            a->reactors.clear();
            a->xdata.clear();
            a->tag = def->tag;
            a->text = value;
            a->attFlags = def->attFlags;
            a->fieldLength = def->fieldLength;
            a->transformBy(m);
            ref->addAttribute(std::move(a));
        }
        // The added attributes wait in pending until the reference is stored. The flag tells a
        // reader of the DXF that attributes follow, so it is set only when there are some.
        if (!ref->pending.empty()) ref->attributesFollow = 1;
        addEntity(std::move(ref));
        return RTNORM;
    });
    alias("-INSERT", "INSERT");

    add("-BLOCK", [this, askBlockName]() {
        Database* db = database();
        std::string name;
        int r = askBlockName(name);
        if (r != RTNORM) return r;
        if (auto* old = db->block(name)) {
            if (old->isLayout()) return RTERROR;
            initGet(0, "Yes No");
            std::string kw;
            r = getKeyword("Block \"" + name + "\" already exists. Redefine it? [Yes/No] <N>:", kw);
            // Only an explicit Yes redefines the block. No and Enter end the command as done, a
            // cancel as cancelled.
            if (r != RTNORM || !iequal(kw, "Yes")) return r == RTCAN ? RTCAN : RTNORM;
        }
        Point3d base;
        r = getPoint("Specify insertion base point:", nullptr, base);
        if (r != RTNORM) return r == RTNONE ? RTCAN : r;
        SelectionSet s;
        r = ssget("", nullptr, nullptr, nullptr, s);
        if (r == RTCAN) return r;
        if (r != RTNORM) {
            print("Nothing selected.\n");
            return RTERROR;
        }
        // The block is looked up and emptied only after all prompts are answered, so a cancel
        // before this point leaves an existing definition as it was.
        BlockTableRecord* block = db->block(name);
        if (block) {
            // Erasing works from a copy of the list, because the block's own list may change while
            // its entities go.
            db->erase(std::vector<Handle>(block->entities));
            block->entities.clear();
        } else {
            block = db->addBlock(name);
        }
        block->basePoint = ucs_.toWorld(base);
        for (ObjectId id : s)
            if (auto* e = db->get<Entity>(id)) {
                // The copies go into the block before the originals are erased. The originals are
                // erased through eraseForOops, so OOPS can bring them back while the block stays.
                auto c = detachedCopy(*db, *e);
                c->handle = 0;
                c->paperSpace = 0;
                db->appendEntity(block, std::move(c));
            }
        eraseForOops(s);
        return RTNORM;
    });
    alias("BLOCK", "-BLOCK");

    add("-WBLOCK", [this, confirmReplace]() {
        Database* db = database();
        std::string path;
        int r = getString("Enter name of output file:", true, path);
        if (r != RTNORM) return r;
        path = detail::trim(path);
        if (path.empty()) return RTCAN;
        r = confirmReplace(path);
        if (r == RTREJ) return RTCAN;
        if (r != RTNORM) return r;
        std::string which;
        r = getString("Enter name of existing block or\n[= (block=output file)/* (whole drawing)] <define new drawing>:", true, which);
        if (r != RTNORM) return r;
        which = detail::trim(which);
        std::unique_ptr<Database> out;
        // Filled only when the user selects entities. It stays empty for the whole drawing and for
        // a named block, and the erase at the end depends on that.
        SelectionSet s;
        if (which == "*") {
            out = wblock(*db);
        } else if (!which.empty()) {
            // "=" takes the block's name from the output file: "/out/door.dxf" looks for the block
            // "door".
            if (which == "=") which = std::filesystem::path(path).stem().string();
            BlockTableRecord* block = db->block(which);
            if (!block || block->isLayout()) {
                print("Block \"" + which + "\" not found.\n");
                return RTERROR;
            }
            std::vector<ObjectId> ids;
            for (Handle h : block->entities) ids.push_back(db->idOf(h));
            out = cad::wblock(*db, ids, block->basePoint);
        } else {
            Point3d base;
            r = getPoint("Specify insertion base point:", nullptr, base);
            if (r != RTNORM) return r == RTNONE ? RTCAN : r;
            r = ssget("", nullptr, nullptr, nullptr, s);
            if (r == RTCAN) return r;
            if (r != RTNORM) {
                print("Nothing selected.\n");
                return RTERROR;
            }
            out = cad::wblock(*db, s, ucs_.toWorld(base));
        }
        // A failed write returns from here, before the erase below, so the entities leave the
        // drawing only once the file is written.
        try {
            writeDxfFile(*out, path);
        } catch (const std::exception& ex) {
            print("Cannot write " + path + ": " + ex.what() + "\n");
            return RTERROR;
        }
        // Like the original command, the written entities leave the drawing; oops brings them back.
        if (!s.empty()) eraseForOops(s);
        return RTNORM;
    });
    alias("WBLOCK", "-WBLOCK");

    add("-GROUP", [this]() {
        Database* db = database();
        initGet(0, "? Order Add Remove Explode REName Selectable Create");
        std::string opt;
        int r = getKeyword("Enter a group option\n[?/Order/Add/Remove/Explode/REName/Selectable/Create] <Create>:", opt);
        if (r == RTNONE) opt = "Create";
        else if (r != RTNORM) return r;
        Dictionary* groups = db->subDictionary(db->namedObjects(), "ACAD_GROUP");
        std::string name;
        r = getString("Enter a group name or [?]:", false, name);
        if (r != RTNORM) return r;
        if (iequal(opt, "Explode")) {
            Handle h = groups->find(name);
            auto* g = db->get<GroupObject>(h);
            if (!g) {
                print("Group \"" + name + "\" not found.\n");
                return RTERROR;
            }
            // A group is linked from both sides: it lists its members, and each member names it as
            // a reactor. The members' links go first, then the dictionary entry, then the object,
            // so that nothing keeps the handle of an erased group.
            for (Handle e : g->entities)
                if (auto* ent = db->object(e)) ent->reactors.eraseValue(h);
            groups->remove(name);
            db->erase(h);
            markModified();
            return RTNORM;
        }
        if (!iequal(opt, "Create")) {
            print("The option " + opt + " is not available.\n");
            return RTERROR;
        }
        // An empty name or "*" asks for an unnamed group. It gets the first free name of the form
        // *A1, *A2 and so on, so with *A1 taken it becomes *A2.
        bool unnamed = name.empty() || name == "*";
        if (unnamed) {
            int n = 1;
            while (groups->find("*A" + std::to_string(n))) ++n;
            name = "*A" + std::to_string(n);
        } else if (groups->find(name)) {
            print("Group \"" + name + "\" already exists.\n");
            return RTERROR;
        }
        std::string description;
        r = getString("Enter a group description:", true, description);
        if (r != RTNORM) return r;
        SelectionSet s;
        r = ssget("", nullptr, nullptr, nullptr, s);
        if (r == RTCAN) return r;
        if (r != RTNORM) return RTERROR;
        auto g = std::make_unique<GroupObject>();
        g->description = description;
        g->unnamed = unnamed ? 1 : 0;
        g->selectable = 1;
        for (ObjectId id : s) g->entities.push_back(db->handleOf(id));
        // The group has to be stored before the members can refer to it, as they need its handle.
        DbObject* stored = db->addToDictionary(groups, name, std::move(g));
        for (ObjectId id : s)
            if (auto* e = db->object(id)) e->reactors.push_back(stored->handle);
        markModified();
        return RTNORM;
    });
    alias("GROUP", "-GROUP");

    add("ELLIPSE", [this]() {
        initGet(0, "Arc Center");
        Point3d p1, center, axisEnd;
        int r = getPoint("Specify axis endpoint of ellipse or [Arc/Center]:", nullptr, p1);
        if (r == RTKWORD && iequal(lastInput(), "Center")) {
            if ((r = getPoint("Specify center of ellipse:", nullptr, center)) != RTNORM) return r == RTNONE ? RTCAN : r;
            if ((r = getPoint("Specify endpoint of axis:", &center, axisEnd)) != RTNORM) return r == RTNONE ? RTCAN : r;
        } else if (r == RTNORM) {
            Point3d p2;
            if ((r = getPoint("Specify other endpoint of axis:", &p1, p2)) != RTNORM) return r == RTNONE ? RTCAN : r;
            // Two ends of an axis give the centre as their midpoint: (0,0) and (10,0) give (5,0),
            // and the half length is then 5.
            center = (p1 + p2) * 0.5;
            axisEnd = p2;
        } else {
            return r == RTNONE ? RTCAN : (r == RTKWORD ? RTERROR : r);
        }
        double other = 0;
        initGet(0, "Rotation");
        r = getDist("Specify distance to other axis or [Rotation]:", &center, other);
        // Both points are converted before they are subtracted, so the shift of the coordinate
        // system drops out and only its rotation acts on the axis. The vector is needed before the
        // result is examined, because the rotation option uses its length.
        Vector3d major = ucs_.toWorld(axisEnd) - ucs_.toWorld(center);
        double a = major.length();
        if (r == RTKWORD) {
            double rot = 0;
            if ((r = getAngle("Specify rotation around major axis:", &center, rot)) != RTNORM) return r == RTNONE ? RTCAN : r;
            // The other half axis is that of a circle tilted by the angle: with a = 10, an angle
            // of 60 degrees gives 5.
            other = a * std::cos(rot);
        } else if (r != RTNORM) {
            return r == RTNONE ? RTCAN : r;
        }
        // Rejects a zero axis before the division by a below, and also a rotation past 90 degrees,
        // whose cosine is negative.
        if (a <= 0 || other <= 0) {
            print("Invalid ellipse.\n");
            return RTERROR;
        }
        Point3d c = ucs_.toWorld(center);
        Vector3d u = major * (1.0 / a);
        // The direction of the other axis, square to the major one in the plane of the current
        // coordinate system.
        Vector3d v = ucs_.zAxis().cross(u).normal();
        if (sysvars_.getInt("PELLIPSE").value_or(0) == 1) {
            // A closed polyline of arcs through points of the ellipse.
            const int n = 16;
            // The point of the ellipse at parameter t, in world coordinates: t = 0 is the end of
            // the major axis and t = pi/2 the end of the other one.
            auto at = [&](double t) { return c + u * (a * std::cos(t)) + v * (other * std::sin(t)); };
            auto pl = std::make_unique<LwPolyline>();
            // Each of the 16 spans covers 22.5 degrees of the parameter and adds only its starting
            // vertex. The last span ends where the first begins, so the closed flag joins them and
            // no point is doubled.
            for (int i = 0; i < n; ++i) {
                double t0 = 2 * kPi * i / n, t1 = 2 * kPi * (i + 1) / n;
                Point3d p0 = at(t0), q = at(t1), m = at((t0 + t1) / 2);
                Vector3d chord = q - p0;
                double half = chord.length() / 2;
                Vector3d nrm{-chord.y, chord.x, 0};
                double sag = (m - (p0 + q) * 0.5).dot(nrm.normal());
                LwPolyline::Vertex vx;
                vx.x = p0.x;
                vx.y = p0.y;
                vx.bulge = half > 0 ? sag / half : 0;
                pl->points.push_back(vx);
            }
            // The vertices hold only x and y, so the height comes from the centre.
            pl->elevation = c.z;
            pl->setClosed(true);
            addEntity(std::move(pl));
            return RTNORM;
        }
        // The ellipse is kept as its DXF groups. Groups 11 to 31 are the major axis as a vector
        // from the centre, not a point, and 40 is the ratio of the other axis to it: half axes 5
        // and 2 give 0.4. Parameters 0 to 2 pi make it a whole ellipse.
        auto raw = std::make_unique<RawObject>("ELLIPSE", true);
        std::string layer = sysvars_.getString("CLAYER").value_or("0");
        raw->groups = {Group::str(100, "AcDbEntity"), Group::str(8, layer), Group::str(100, "AcDbEllipse"),
                       Group::real(10, c.x), Group::real(20, c.y), Group::real(30, c.z),
                       Group::real(11, major.x), Group::real(21, major.y), Group::real(31, major.z),
                       Group::real(40, other / a), Group::real(41, 0), Group::real(42, 2 * kPi)};
        Database* db = database();
        BlockTableRecord* space = currentSpace();
        // As with every object kept as read, the entry in the space's list is made by hand after
        // add.
        DbObject* stored = db->add(std::move(raw), space->handle);
        space->entities.push_back(stored->handle);
        markModified();
        return RTNORM;
    });

    // Named viewport configurations. The host shows model space through one
    // viewport, so a configuration is that view: a VPORT record whose view
    // centre and height ride in its "ACAD" xdata.
    add("-VPORTS", [this]() {
        Database* db = database();
        initGet(0, "Save Restore Delete SIngle ?");
        std::string opt;
        int r = getKeyword("Enter an option [Save/Restore/Delete/SIngle/?] <SIngle>:", opt);
        if (r == RTNONE) opt = "SIngle";
        else if (r != RTNORM) return r;
        if (iequal(opt, "SIngle")) return RTNORM;
        if (opt == "?") {
            if (SymbolTable* t = db->table(TableKind::VPort))
                for (Handle h : t->records)
                    if (auto* v = db->get<VportTableRecord>(h)) print(v->name + "\n");
            return RTNORM;
        }
        std::string name;
        r = getString("Enter name of the viewport configuration:", false, name);
        if (r != RTNORM) return r;
        // Only Save checks the form of the name, since only it can create a record.
        if (iequal(opt, "Save") && !detail::validRecordName(name)) {
            print("Invalid name.\n");
            return RTERROR;
        }
        SymbolTableRecord* found = db->findRecord(TableKind::VPort, name);
        if (iequal(opt, "Save")) {
            // Saving under a known name reuses its record and sets new data on it, so no second
            // record of that name appears.
            if (!found) {
                auto rec = std::make_unique<VportTableRecord>();
                rec->name = name;
                found = db->addRecord(TableKind::VPort, std::move(rec));
            }
            // Centre x, y, z and the height go out under codes 1010, 1020, 1030 and 1040. Restore
            // below reads them back by the same codes, so the two must change together.
            found->setXdata("ACAD", {Group::real(1010, view_.center.x), Group::real(1020, view_.center.y),
                                     Group::real(1030, view_.center.z), Group::real(1040, view_.height)});
            markModified();
            return RTNORM;
        }
        if (!found) {
            print("Configuration \"" + name + "\" not found.\n");
            return RTERROR;
        }
        if (iequal(opt, "Delete")) {
            db->erase(found->handle);
            markModified();
            return RTNORM;
        }
        const std::vector<Group> saved = found->xdataFor("ACAD");
        // A code that the record lacks leaves that part of the current view as it is. The hook
        // runs once afterwards, when centre and height are both in place.
        for (const Group& g : saved) {
            if (g.code == 1010) view_.center.x = g.asReal();
            if (g.code == 1020) view_.center.y = g.asReal();
            if (g.code == 1030) view_.center.z = g.asReal();
            if (g.code == 1040) view_.height = g.asReal();
        }
        if (onViewChanged) onViewChanged();
        return RTNORM;
    });

    // Paper space is viewport 1; model space through a viewport is 2 or more.
    auto switchSpace = [this](int viewport) {
        if (sysvars_.getInt("TILEMODE").value_or(1) == 1) {
            print("** Command not allowed in Model Tab **\n");
            return RTERROR;
        }
        sysvars_.setInternal("CVPORT", viewport);
        return RTNORM;
    };
    add("PSPACE", [switchSpace]() { return switchSpace(1); });
    add("MSPACE", [switchSpace]() { return switchSpace(2); });
    add("SETVAR", [this]() {
        std::string name;
        int r = getString("Enter variable name or [?]:", false, name);
        if (r != RTNORM) return r;
        // This test must come first, because the prompt below reads the present value through the
        // result of get without checking it.
        if (!sysvars_.exists(name)) {
            print("Unknown variable name.\n");
            return RTERROR;
        }
        std::string value;
        r = getString("Enter new value for " + upper(name) + " <" + SysVars::toText(*sysvars_.get(name)) + ">:", false, value);
        if (r != RTNORM) return r;
        // Enter leaves the variable alone and counts as success.
        if (value.empty()) return RTNORM;
        return sysvars_.setFromText(name, value);
    }, ACRX_CMD_TRANSPARENT);

    // Each short name points at a command added above and not at another alias, so running one
    // takes a single lookup.
    alias("RE", "REGEN");
    alias("CO", "COPY");
    alias("CP", "COPY");
    alias("E", "ERASE");
    alias("I", "INSERT");
    alias("B", "-BLOCK");
    alias("W", "-WBLOCK");
    alias("G", "-GROUP");
    alias("EL", "ELLIPSE");
}

}  // namespace cad
