// The end of a session and help: the question whether to save a changed
// drawing before it goes, QUIT and EXIT, and HELP, the listing of the host's commands and of
// those the loaded modules added.
#include <algorithm>
#include <filesystem>
#include <map>

#include "cad/editor.h"
#include "editor_detail.h"
#include "text_util.h"

namespace cad {

namespace {

// Names in rows of about a line's width.
void appendNames(std::string& out, std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string row = " ";
    for (const auto& n : names) {
        if (row.size() + n.size() + 2 > 78) {
            out += row + "\n";
            row = " ";
        }
        row += " " + n;
    }
    if (row.size() > 1) out += row + "\n";
}

}  // namespace

std::string Editor::commandListing() const {
    std::vector<std::string> host, shortNames;
    std::map<std::string, std::vector<std::string>> modules;
    for (const std::string& group : commands_.groupNames()) {
        for (const Command* c : commands_.commandsOf(group)) {
            if (c->owner) modules[group].push_back(c->localName);
            else if (detail::iequal(group, "ACAD_ALIASES")) shortNames.push_back(c->globalName);
            else host.push_back(c->globalName);
        }
    }
    std::string out = "Commands of the host:\n";
    appendNames(out, host);
    out += "Short names:\n";
    appendNames(out, shortNames);
    for (auto& [group, names] : modules) {
        out += "Commands of the module " + group + ":\n";
        appendNames(out, names);
    }
    out += "Points are clicked or typed as x,y or @dx,dy (from the last point); Enter ends a list, Escape cancels.\n";
    return out;
}

int Editor::askToSaveChanges() {
    Document* doc = document();
    if (!doc || !doc->modified()) return RTNORM;
    const std::string name = std::filesystem::path(doc->path()).filename().string();
    SaveAnswer answer;
    if (askSaveChanges) {
        answer = askSaveChanges(name);
    } else {
        initGet(0, "Yes No Cancel");
        std::string kw;
        int r = getKeyword(saveChangesQuestion(name) + " [是(Y)/否(N)/取消(C)] <是>:", kw);
        if (r == RTNONE) kw = "Yes";
        else if (r != RTNORM) return r;
        answer = kw == "Yes" ? SaveAnswer::Save : kw == "No" ? SaveAnswer::Discard : SaveAnswer::Cancel;
    }
    // Keeping the drawing open is an answer, not a failure: the command ends
    // having done what it was told.
    if (answer == SaveAnswer::Cancel) return RTNONE;
    if (answer == SaveAnswer::Save) {
        // An untitled drawing asks for its name; a save that did not happen
        // keeps the drawing open.
        int r = runCommand("QSAVE");
        if (r != RTNORM || doc != document() || doc->modified()) {
            print("The drawing was not saved; it stays open.\n");
            return r == RTNORM ? RTERROR : r;
        }
    }
    return RTNORM;
}

void Editor::requestQuit() {
    quit_ = true;
    if (onQuit) onQuit();
}

namespace detail {

void registerSessionCommands(Editor& ed) {
    addDraftCommand(ed, "QUIT", [&ed]() {
        if (int r = ed.askToSaveChanges(); r != RTNORM) return r == RTNONE ? RTNORM : r;
        ed.requestQuit();
        return RTNORM;
    });
    addDraftAlias(ed, "EXIT", "QUIT");

    addDraftCommand(ed, "HELP", [&ed]() {
        std::string listing = ed.commandListing();
        if (ed.onHelp) ed.onHelp(listing);
        else ed.print(listing);
        return RTNORM;
    }, ACRX_CMD_TRANSPARENT);
}

}  // namespace detail
}  // namespace cad
