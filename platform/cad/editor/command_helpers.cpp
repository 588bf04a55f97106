// What the drafting command families share: how they are registered, and
// the names they accept.
#include <string_view>

#include "cad/editor.h"
#include "editor_detail.h"
#include "text_util.h"

namespace cad::detail {

void addDraftCommand(Editor& ed, const char* name, std::function<int()> fn, int flags) {
    ed.commands().addCommand("ACAD", name, name, flags, std::move(fn));
}

void addDraftAlias(Editor& ed, const char* alias, const char* target) {
    const Command* c = ed.commands().lookupGlobal(target);
    // Taken once, at registration: an alias added before its target is modal, whatever the
    // target's own flags.
    const int flags = c ? c->flags : ACRX_CMD_MODAL;
    // The target is looked up at each run, so a command registered later under that name is found.
    // Only the pointer is captured: the text of target has to outlive the alias, as a literal
    // does.
    ed.commands().addCommand("ACAD_ALIASES", alias, alias, flags, [&ed, target]() {
        const Command* t = ed.commands().lookupGlobal(target);
        return t && t->run ? t->run() : RTERROR;
    });
}

int required(int r) {
    // An empty answer cancels, a keyword is an error, and other results, RTNORM among them, pass
    // unchanged.
    if (r == RTNONE) return RTCAN;
    if (r == RTKWORD) return RTERROR;
    return r;
}

bool isUndoCommand(std::string_view globalName) { return iequal(globalName, "U") || iequal(globalName, "UNDO"); }

bool keepsWindowIndex(std::string_view globalName) {
    for (std::string_view name : {"-WBLOCK", "WBLOCK", "W", "OOPS"})
        if (iequal(globalName, name)) return true;
    return false;
}

bool validRecordName(const std::string& name) {
    if (name.empty() || name.front() == '*') return false;
    // Read unsigned, bytes from 0x80 up are not mistaken for control characters, so accented names
    // pass.
    for (unsigned char c : name)
        if (c < 0x20 || std::string_view("<>/\\\":;?*|,=`").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    return true;
}

}  // namespace cad::detail
