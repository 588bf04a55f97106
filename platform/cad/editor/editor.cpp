// The editor's core: the current editor, output, reactors and the command line.
#include "cad/editor.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "cad/dxf.h"
#include "editor_detail.h"
#include "text_util.h"
#include "window_index.h"

namespace cad {

using detail::isBlank;
using detail::trim;
using detail::upper;

namespace {
Editor* g_current = nullptr;
}  // namespace

const char* acadVer(Release r) {
    switch (r) {
        case Release::R14: return "14.0";
        case Release::R2000: return "15.0";
        case Release::R2004: return "16.0s";
        case Release::IntelliCAD: return "15.0";
    }
    return "15.0";
}

Editor::Editor(Release release) : release_(release) {
    g_current = this;
    defineSysVars();
    registerHostCommands();
    detail::registerReferenceCommands(*this);
    detail::registerDrawCommands(*this);
    detail::registerTextCommands(*this);
    detail::registerModifyCommands(*this);
    detail::registerViewCommands(*this);
    detail::registerLayerCommands(*this);
    detail::registerSessionCommands(*this);
    newDocument();
}

Editor::~Editor() {
    if (g_current == this) g_current = nullptr;
}

Editor* Editor::current() { return g_current; }

void Editor::makeCurrent() { g_current = this; }

void Editor::print(std::string_view text) {
    history_.append(text);
    if (onOutput) onOutput(text);
}

void Editor::printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char buf[2048];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        print(std::string_view(buf, static_cast<size_t>(n)));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.resize(static_cast<size_t>(n));
    print(big);
}

// Prompts of a command a module runs are echoed only while CMDECHO is on.
void Editor::echo(std::string_view text) {
    if (input_.inFrame() && sysvars_.getInt("CMDECHO").value_or(1) == 0) return;
    print(text);
}

void Editor::notify(const std::function<void(EditorReactor&)>& fn) {
    // A reactor may remove itself (or another) while it is told.
    auto copy = reactors_;
    for (auto* r : copy)
        if (std::find(reactors_.begin(), reactors_.end(), r) != reactors_.end()) fn(*r);
}

void Editor::addReactor(EditorReactor* r) {
    if (r && std::find(reactors_.begin(), reactors_.end(), r) == reactors_.end()) reactors_.push_back(r);
}
void Editor::removeReactor(EditorReactor* r) { std::erase(reactors_, r); }

// ---------------------------------------------------------------------------
// Command line

bool Editor::commandPrompt() {
    PromptRequest req{PromptKind::Command, "Command:", {}, {}};
    auto item = nextInput(req);
    if (!item) return false;
    if (item->kind == InputItem::Cancel) {
        print("Command: *Cancel*\n");
        return true;
    }
    if (item->kind != InputItem::Text || isBlank(item->text)) return true;
    // The space bar ends a word on the command line: the words after the
    // command name answer its prompts.
    auto words = detail::splitWords(item->text);
    for (size_t i = words.size(); i-- > 1;) input_.unget(InputItem::text_(words[i]));
    echo("Command: " + words[0] + "\n");
    runCommand(words[0]);
    return true;
}

int Editor::runQueued() {
    int before = failed_;
    int worst = RTNORM;
    while (commandPrompt()) {
        if (failed_ != before && worst == RTNORM) worst = lastStatus_;
    }
    return failed_ != before ? (worst == RTNORM ? RTERROR : worst) : RTNORM;
}

int Editor::command(std::vector<InputItem> tokens) {
    if (tokens.empty()) return RTNORM;
    input_.openFrame(std::move(tokens));
    int status = RTNORM;
    while (auto item = input_.take()) {
        if (item->kind == InputItem::Enter || (item->kind == InputItem::Text && isBlank(item->text))) continue;
        if (item->kind == InputItem::Cancel) {
            status = RTCAN;
            break;
        }
        if (item->kind != InputItem::Text) {
            status = RTERROR;
            break;
        }
        auto words = detail::splitWords(item->text);
        for (size_t i = words.size(); i-- > 1;) input_.unget(InputItem::text_(words[i]));
        int s = runCommand(words[0]);
        if (s != RTNORM) {
            status = s;
            break;
        }
    }
    input_.closeFrame();
    return status;
}

int Editor::command(std::initializer_list<std::string_view> tokens) {
    std::vector<InputItem> items;
    for (auto t : tokens) items.push_back(t.empty() ? InputItem::enter() : InputItem::text_(std::string(t)));
    return command(std::move(items));
}

int Editor::runCommand(std::string_view typedIn) {
    std::string typed = trim(typedIn);
    if (!typed.empty() && typed[0] == '\'') typed.erase(0, 1);  // transparent
    const Command* c = commands_.lookup(typed);
    std::string bare = typed;
    while (!bare.empty() && (bare[0] == '_' || bare[0] == '.')) bare.erase(0, 1);
    if (!c && demandLoad && !bare.empty() && demandLoad(bare)) c = commands_.lookup(typed);
    if (!c && sysvars_.exists(bare)) {
        // A variable's name works as a command that asks for its value.
        auto cur = sysvars_.get(bare);
        std::string answer;
        int r = getString("Enter new value for " + upper(bare) + " <" + SysVars::toText(*cur) + ">:", false, answer);
        if (r == RTNORM && !answer.empty()) {
            r = sysvars_.setFromText(bare, answer);
            if (r != RTNORM) print("Invalid value for " + upper(bare) + ".\n");
        }
        lastStatus_ = r == RTNORM ? RTNORM : r;
        if (lastStatus_ != RTNORM) ++failed_;
        return lastStatus_;
    }
    if (!c) {
        print("Unknown command \"" + upper(bare) + "\".  Press F1 for help.\n");
        notify([&](EditorReactor& r) { r.unknownCommand(bare); });
        lastStatus_ = RTERROR;
        ++failed_;
        return RTERROR;
    }
    return dispatch(*c, typed);
}

void Editor::commandBegun(const std::string& globalName) {
    active_.push_back(globalName);
    notify([&](EditorReactor& r) { r.commandWillStart(globalName); });
}

void Editor::commandFinished(const std::string& globalName, int status) {
    if (!active_.empty()) active_.pop_back();
    if (active_.empty()) cancelUpTo_ = 0;  // an Escape ends no later command
    lastStatus_ = status;
    if (status == RTNORM) notify([&](EditorReactor& r) { r.commandEnded(globalName); });
    else {
        ++failed_;
        if (status == RTCAN) notify([&](EditorReactor& r) { r.commandCancelled(globalName); });
        else notify([&](EditorReactor& r) { r.commandFailed(globalName); });
    }
    pollTimers();
}

void Editor::highlight(ObjectId id, bool on) {
    if (id.isNull()) return;
    const bool changed = on ? highlighted_.insert(id).second : highlighted_.erase(id) != 0;
    if (changed && onHighlightChanged) onHighlightChanged();
}

bool Editor::leftAsSaved(std::uint64_t documentBefore) {
    // Unchanged since its last save (or since the command began unchanged),
    // the drawing is still what its file holds only if it writes the same.
    if (!doc_ || documents_ != documentBefore || doc_->modified() || !doc_->fileDigest_) return false;
    return *doc_->fileDigest_ == dxfDigest(doc_->database());
}

int Editor::dispatch(const Command& cmd, const std::string& typedName) {
    (void)typedName;
    // Only plain fields are kept: a module's command may be gone (and its
    // code unloaded) once the command returns.
    const std::string name = cmd.globalName;
    const int flags = cmd.flags;
    const bool fromModule = cmd.owner != nullptr;
    bool tile = sysvars_.getInt("TILEMODE").value_or(1) == 1;
    if (((flags & ACRX_CMD_NOTILEMODE) && tile) || ((flags & ACRX_CMD_NOPAPERSPACE) && !tile)) {
        print("** Command not allowed in " + std::string(tile ? "Model Tab" : "Layout") + " **\n");
        lastStatus_ = RTERROR;
        ++failed_;
        return RTERROR;
    }
    Handle seedBefore = database() ? database()->handseed() : 0;
    // A command typed at the command line (not one a command runs) is one
    // step of undo: the drawing as it found it is kept until the command ends.
    std::unique_ptr<Database> before;
    if (commandDepth() == 0 && database() && !(flags & ACRX_CMD_TRANSPARENT) && !detail::isUndoCommand(name))
        before = database()->clone();
    // What a command does to the drawing is not all told to the editor: the
    // window index lasts within one command at most, and past a command run
    // inside it only when that one erases or restores alone.
    if (commandDepth() == 0) windowIndex_.reset();
    const std::uint64_t documentBefore = documents_, changesBefore = changes_;
    // A module changes the drawing mostly without telling the editor: what
    // it leaves is measured against the file, whose digest an unchanged
    // drawing gets now if no save gave it one.
    if (fromModule && doc_ && !doc_->modified() && !doc_->fileDigest_) doc_->fileDigest_ = dxfDigest(doc_->database());
    commandBegun(name);
    int status;
    try {
        if (fromModule && runModuleCommand) status = runModuleCommand(cmd);
        else status = cmd.run ? cmd.run() : RTERROR;
    } catch (const std::exception& ex) {
        print("Error in " + name + ": " + ex.what() + "\n");
        status = RTERROR;
    }
    if (!detail::keepsWindowIndex(name)) windowIndex_.reset();
    if (status == kCommandContinues) {
        // The command ends later (commandFinished).
        if (before) keepUndoStep(std::move(before), name, documentBefore, changesBefore, true);
        return RTNORM;
    }
    // A command run from inside another (a save before the work) leaves the
    // outer command's pick-first set for it to take.
    if (!(flags & ACRX_CMD_USEPICKSET) && commandDepth() <= 1) implied_.clear();
    // A command that opened or made another drawing (OPEN, NEW) has changed
    // that one only by what it added after.
    const Handle seedFrom = documents_ != documentBefore && doc_ ? doc_->seedAtStart_ : seedBefore;
    if (status == RTNORM && database() && (fromModule || database()->handseed() != seedFrom) &&
        !(fromModule && leftAsSaved(documentBefore))) {
        if (detail::keepsWindowIndex(name)) markStructureModified();
        else markModified();
    }
    if (before) keepUndoStep(std::move(before), name, documentBefore, changesBefore, false);
    commandFinished(name, status);
    return status;
}
}  // namespace cad
