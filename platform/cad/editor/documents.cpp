// Documents: new, open, save, save as, save a copy, close and the autosave timer.
#include <unistd.h>

#include <filesystem>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/references.h"
#include "win/paths.h"

namespace cad {

Document::Document(std::unique_ptr<Database> db, std::string path, bool titled, bool readOnly)
    : db_(std::move(db)), path_(std::move(path)), titled_(titled), readOnly_(readOnly) {}

void Document::markModified(Clock::time_point now) {
    modified_ = true;
    // Keeps the time of the first change since the last save or autosave; later changes do not
    // push the autosave back.
    if (!unsavedSince_) unsavedSince_ = now;
}
void Editor::attach(std::unique_ptr<Document> doc, const std::string& openedName) {
    doc_ = std::move(doc);
    // Selections and undo steps of the former drawing mean nothing in the new one.
    previous_.clear();
    implied_.clear();
    highlighted_.clear();
    oops_.clear();
    ucs_ = {};
    undo_.clear();
    ++documents_;
    if (auto* h = doc_->database().headerVariable("$CLAYER"); !h || h->groups.empty())
        doc_->database().setHeader("$CLAYER", {Group::str(8, "0")});
    zoomExtents();
    // Cleared after zoomExtents(), so the opening zoom leaves no earlier view to go back to.
    viewHistory_.clear();
    if (!openedName.empty()) {
        Database* db = &doc_->database();
        notify([&](EditorReactor& r) { r.dwgFileOpened(db, openedName); });
    }
    // Taken last, so that objects added by the steps above or by a reactor count as part of the
    // drawing at its start.
    doc_->seedAtStart_ = doc_->database().handseed();
}

int Editor::closeDocument() {
    if (!doc_) return RTNORM;
    Database* db = &doc_->database();
    // Reactors are told while the database still exists; the reset below destroys it along with
    // the document.
    notify([&](EditorReactor& r) { r.beginClose(db); });
    doc_.reset();
    return RTNORM;
}

int Editor::newDocument(const std::string& templatePath) {
    std::unique_ptr<Database> db;
    if (!templatePath.empty()) {
        try {
            db = readDxfFile(templatePath);
        } catch (const std::exception& ex) {
            print("Cannot open the template " + templatePath + ": " + ex.what() + "\n");
            return RTERROR;
        }
        // The new drawing must not pass for the template's own file.
        db->path.clear();
    } else {
        db = std::make_unique<Database>();
    }
    // Only now, with the new database ready: a template that cannot be read leaves the current
    // drawing open.
    closeDocument();
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    // The count rises only for drawings really made: after Drawing2.dxf comes Drawing3.dxf, even
    // if a template failed in between.
    std::string name = "Drawing" + std::to_string(++untitledCount_) + ".dxf";
    std::string path = (ec ? std::filesystem::path("/tmp") : cwd) / name;
    // A drawing without a template comes from the host's default template,
    // by the name modules look for.
    attach(std::make_unique<Document>(std::move(db), path, false, false),
           templatePath.empty() ? std::string("acad.dwt") : templatePath);
    return RTNORM;
}

int Editor::openDocument(const std::string& pathIn, bool readOnly) {
    std::error_code ec;
    // In /work, "plans/../a.dxf" becomes "/work/a.dxf"; if the path cannot be made absolute it is
    // used as given.
    std::string path = std::filesystem::absolute(pathIn, ec).lexically_normal().string();
    if (ec) path = pathIn;
    std::unique_ptr<Database> db;
    try {
        db = readDxfFile(path);
    } catch (const std::exception& ex) {
        print("Cannot open " + path + ": " + ex.what() + "\n");
        return RTERROR;
    }
    // A file without write access opens read-only.
    if (!readOnly && ::access(path.c_str(), W_OK) != 0) readOnly = true;
    db->path = path;
    // References are looked for from the drawing's own folder, and before attach(), whose zoom and
    // reactors then meet the drawing with them resolved. Missing ones are reported but do not stop
    // the opening.
    if (int missing = resolveXrefs(*db, std::filesystem::path(path).parent_path().string()))
        print("External references not found: " + std::to_string(missing) + "\n");
    if (db->walkCut()) print("Some blocks of " + path + " insert themselves: those references are not followed.\n");
    closeDocument();
    attach(std::make_unique<Document>(std::move(db), path, true, readOnly), path);
    return RTNORM;
}

int Editor::writeDocument(const std::string& pathIn, bool rename, bool autosave,
                          const std::function<bool()>& beforeReplace) {
    if (!doc_) return RTERROR;
    std::error_code ec;
    std::string path = std::filesystem::absolute(pathIn, ec).lexically_normal().string();
    if (ec) path = pathIn;
    Database* db = &doc_->database();
    // An autosave runs unasked, so it does not repeat this notice each time.
    if (!autosave) {
        // An older format's file holds less than the drawing: the user hears what.
        std::string left;
        for (const std::string& n : layoutsLeftOut(*db)) left += (left.empty() ? "" : ", ") + n;
        if (!left.empty())
            print("Layouts left out of the AutoCAD R14 file, which has one paper space: " + left + ".\n");
    }
    notify([&](EditorReactor& r) { r.beginSave(db, path); });
    const std::string before = db->path;
    std::uint64_t digest = 0;
    try {
        // writeDxfFile() returns false both when the caller declines and when the write fails;
        // declined tells the two apart for the message.
        if (beforeReplace) {
            // A caller that declines the file's place says itself what it
            // does next (it may save again); the host tells only a file it
            // could not write.
            bool declined = false;
            const auto decide = [&] {
                declined = !beforeReplace();
                return !declined;
            };
            if (!writeDxfFile(*db, path, decide, digest)) {
                db->path = before;
                if (!declined) print("Not saved: " + path + "\n");
                return RTERROR;
            }
        } else if (!writeDxfFile(*db, path, {}, digest)) {
            // Without a caller to decline, false means failure and takes the same way out as an
            // exception from the writer.
            throw DxfError("cannot write " + path);
        }
    } catch (const std::exception& ex) {
        print("Cannot save " + path + ": " + ex.what() + "\n");
        return RTERROR;
    }
    // Reached only after a successful write, so a failed save leaves the document's name and state
    // as they were. The drawing now lives in a file just written, hence no longer read-only.
    if (rename) {
        doc_->path_ = path;
        doc_->titled_ = true;
        doc_->readOnly_ = false;
        db->path = path;
    }
    // An autosave restarts the wait but leaves modified_ set, since the drawing's own file is
    // still the old one. A copy changes neither.
    if (autosave) {
        sysvars_.setInternal("SAVEFILE", path);
        doc_->unsavedSince_.reset();
    } else if (rename) {
        doc_->modified_ = false;
        doc_->unsavedSince_.reset();
        // The digest of the text just written, kept as the state of the drawing's own file.
        doc_->fileDigest_ = digest;
    }
    notify([&](EditorReactor& r) { r.saveComplete(db, path); });
    return RTNORM;
}

int Editor::save() {
    if (!doc_) return RTERROR;
    if (doc_->readOnly()) {
        print("The drawing is open read-only: save it under another name.\n");
        return RTERROR;
    }
    // Goes through the same path as saveAs(), with the current name.
    return writeDocument(doc_->path(), true, false);
}

int Editor::saveAs(const std::string& path) {
    if (path.empty()) return RTERROR;
    return writeDocument(path, true, false);
}

int Editor::saveAs(const std::string& path, const std::function<bool()>& beforeReplace) {
    if (path.empty()) return RTERROR;
    return writeDocument(path, true, false, beforeReplace);
}

int Editor::saveCopy(const std::string& path) {
    if (path.empty()) return RTERROR;
    return writeDocument(path, false, false);
}

int Editor::saveDatabase(Database& db, const std::string& pathIn) {
    if (pathIn.empty()) return RTERROR;
    // The open drawing takes the usual route, with its notice about layouts; other databases have
    // no document state to look after.
    if (doc_ && &db == &doc_->database()) return saveCopy(pathIn);
    std::error_code ec;
    std::string path = std::filesystem::absolute(pathIn, ec).lexically_normal().string();
    if (ec) path = pathIn;
    notify([&](EditorReactor& r) { r.beginSave(&db, path); });
    try {
        writeDxfFile(db, path);
    } catch (const std::exception& ex) {
        print("Cannot save " + path + ": " + ex.what() + "\n");
        return RTERROR;
    }
    notify([&](EditorReactor& r) { r.saveComplete(&db, path); });
    return RTNORM;
}

std::string Editor::autosaveName(const std::string& folder, const std::string& dwgName) {
    // "/tmp" and "plan.dxf" give "/tmp/plan_autosave.sv$"; an empty name gives
    // "Drawing_autosave.sv$".
    std::string stem = std::filesystem::path(dwgName).stem().string();
    if (stem.empty()) stem = "Drawing";
    std::string f = folder;
    if (!f.empty() && f.back() != '/') f += '/';
    return f + stem + "_autosave.sv$";
}

bool Editor::pollTimers() {
    // Nothing has changed since the last save or autosave, so no time is running.
    if (!doc_ || !doc_->unsavedSince_) return false;
    int minutes = sysvars_.getInt("SAVETIME").value_or(0);
    if (minutes <= 0) return false;
    // With SAVETIME at 10, a first change at 12:00 is written by the first poll from 12:10 on.
    if (clock_->now() - *doc_->unsavedSince_ < std::chrono::minutes(minutes)) return false;
    std::string folder = sysvars_.getString("SAVEFILEPATH").value_or("");
    if (folder.empty()) folder = win::GetTempPath();
    std::string dwgName = std::filesystem::path(doc_->path()).filename().string();
    // A failed write leaves unsavedSince_ as it was, so the next poll tries again.
    return writeDocument(autosaveName(folder, dwgName), false, true) == RTNORM;
}

}  // namespace cad
