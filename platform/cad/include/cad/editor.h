#pragma once
// The editor: command line, commands, prompts and selections answered from
// the input queue, system variables, the current UCS, reactors and the
// document. One editor serves the process; modules reach it by current().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cad/commands.h"
#include "cad/database.h"
#include "cad/document.h"
#include "cad/input.h"
#include "cad/reactors.h"
#include "cad/sysvars.h"

namespace cad {

// Bits of initGet, applying to the next prompt only.
constexpr int RSG_NONULL = 1;
constexpr int RSG_NOZERO = 2;
constexpr int RSG_NONEG = 4;
constexpr int RSG_NOLIM = 8;
constexpr int RSG_GETZ = 16;
constexpr int RSG_DASH = 32;
constexpr int RSG_2D = 64;
constexpr int RSG_OTHER = 128;  // any text is taken as a keyword

// IntelliCAD: the host of IntelliCAD-style modules, which refuses AutoCAD-style ones.
enum class Release { R14, R2000, R2004, IntelliCAD };

// The user coordinate system: origin and axes in world coordinates.
struct Ucs {
    Point3d origin;
    Vector3d xAxis{1, 0, 0};
    Vector3d yAxis{0, 1, 0};
    Vector3d zAxis() const { return xAxis.cross(yAxis).normal(); }
    Point3d toWorld(const Point3d& p) const;
    Point3d fromWorld(const Point3d& p) const;
};

using SelectionSet = std::vector<ObjectId>;

// A selection filter: DXF groups as the modules give them. Supported codes:
// 0 type, 2 block name, 8 layer (comma lists and wildcards * ? #, no case),
// 62 colour, 1001 application of extended data.
using SelectionFilter = std::vector<Group>;

// The view the window shows (VIEWCTR, VIEWSIZE): zoom changes it.
struct ViewState {
    Point3d center;
    double height = 297;
};

namespace detail {
class WindowIndex;
}

class Editor {
public:
    explicit Editor(Release release = Release::R2000);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // The editor that modules talk to; the latest one made, or the one made
    // current since (a program that runs two hosts turns to one of them).
    static Editor* current();
    void makeCurrent();

    Release release() const { return release_; }
    CommandStack& commands() { return commands_; }
    SysVars& sysvars() { return sysvars_; }
    InputQueue& input() { return input_; }
    void setInputSource(InputSource* s) { source_ = s; }
    void setClock(const Clock* c) { clock_ = c ? c : &systemClock_; }
    const Clock& clock() const { return *clock_; }

    // ---- command line
    // Reads the next item at the command prompt and runs it. false when the
    // input is used up.
    bool commandPrompt();
    // Runs queued input at the command prompt until it is used up; returns
    // the worst status of the commands it ran (RTNORM when all succeeded).
    int runQueued();
    // Runs a command with its answers, as a module's command call does: the
    // answers are a frame of their own; what the command leaves over runs as
    // further commands. Returns RTNORM, RTCAN or RTERROR.
    int command(std::vector<InputItem> tokens);
    int command(std::initializer_list<std::string_view> tokens);
    // Runs one command by the name typed, its prompts answered from the input.
    int runCommand(std::string_view typed);
    // Status of the last command that ended.
    int lastCommandStatus() const { return lastStatus_; }
    // How many commands ended without success.
    int failedCommands() const { return failed_; }
    // The name of the command running ("" at the command prompt).
    std::string activeCommand() const { return active_.empty() ? std::string() : active_.back(); }
    int commandDepth() const { return static_cast<int>(active_.size()); }
    // Commands that end after their function returned (a module's request
    // loop): the editor marks them begun and is told when they end.
    void commandBegun(const std::string& globalName);
    void commandFinished(const std::string& globalName, int status);
    // Typed name not found: the module loader may load a module for it and
    // answer true when the name is now known.
    std::function<bool(const std::string& name)> demandLoad;
    // Runs a command a module registered (the module loader keeps the module
    // loaded while it runs); unset: the command runs directly.
    std::function<int(const Command& cmd)> runModuleCommand;

    // ---- prompts (results as RTNORM, RTNONE, RTKWORD, RTCAN, RTERROR)
    void initGet(int bits, std::string_view keywords = {});
    int getPoint(std::string_view prompt, const Point3d* base, Point3d& out);
    int getCorner(std::string_view prompt, const Point3d& base, Point3d& out);
    int getString(std::string_view prompt, bool spacesAllowed, std::string& out);
    int getKeyword(std::string_view prompt, std::string& out);
    int getInt(std::string_view prompt, int& out);
    int getReal(std::string_view prompt, double& out);
    int getDist(std::string_view prompt, const Point3d* base, double& out);
    int getAngle(std::string_view prompt, const Point3d* base, double& out);  // radians
    int entSel(std::string_view prompt, ObjectId& out, Point3d& pickPoint);
    // What a click at the world point picks in the current space (null: nothing).
    ObjectId entityAt(const Point3d& world) const;
    // The point that "@dx,dy" answers start from (LASTPOINT); each point
    // answered sets it, a command that takes a point back sets it again.
    void setLastPoint(const Point3d& p);
    // The keyword or arbitrary text of the last RTKWORD.
    const std::string& lastInput() const { return lastInput_; }
    const std::vector<PromptRecord>& prompts() const { return prompts_; }
    // Invalid input: RTERROR at once (scripts, tests), or the prompt asked again.
    void setRepromptOnInvalid(bool on) { reprompt_ = on; }
    // Told when a command's prompt finds the queued input used up and nothing
    // else to ask (a script ended on it); the prompt then answers RTCAN.
    // Not for the answers of a module's command call, which end with the call.
    std::function<void(const PromptRequest&)> onInputEnded;
    // Escape sent to the command line, as a modeless dialog does before and
    // after it picks in the drawing: a command in progress ends, its prompt
    // waiting now (or its next one) answering RTCAN, while the prompts the
    // dialog asks from inside that wait are answered as usual. At the
    // command prompt only the window hears of it.
    void sendEscape();
    int escapesSent() const { return escapes_; }
    std::function<void()> onEscape;

    // ---- selections
    // mode: "" interactive ("Select objects:" until Enter), "W" window and "C"
    // crossing between p1 and p2, "X" and "A" all, "P" previous, "I" implied,
    // "L" last. RTNORM with entities, RTERROR when nothing was selected, RTCAN.
    int ssget(std::string_view mode, const Point3d* p1, const Point3d* p2,
              const SelectionFilter* filter, SelectionSet& out);
    const SelectionSet& previousSelection() const { return previous_; }
    // The pick-first set (the view's highlighted entities).
    void setImpliedSelection(SelectionSet s) { implied_ = std::move(s); }
    const SelectionSet& impliedSelection() const { return implied_; }
    bool matches(const DbObject& e, const SelectionFilter& filter) const;

    // ---- drawing
    Document* document() const { return doc_.get(); }
    Database* database() const { return doc_ ? &doc_->database() : nullptr; }
    // The block of the current space (model space, or paper space when
    // TILEMODE is 0 and CVPORT is 1).
    BlockTableRecord* currentSpace() const;
    // Stores a new entity in the current space on the current layer.
    Entity* addEntity(std::unique_ptr<Entity> e);
    Entity* lastEntity() const;
    // The drawing changed: what the editor keeps of its contents (the index
    // window selections look through) is made anew when next needed. A
    // change of one object alone names it, so that the rest is kept.
    void markModified();
    void markModified(const DbObject& changed);
    const Ucs& ucs() const { return ucs_; }
    void setUcs(const Ucs& u);
    ViewState& view() { return view_; }
    void zoomExtents();
    // The view shows the window between the two world corners.
    void zoomWindow(const Point3d& a, const Point3d& b);
    // A new view; the one before it is kept for ZOOM Previous.
    void setView(const ViewState& v);
    // Back to the view before the last change; false when none is kept.
    bool previousView();
    // Entities drawn in the highlight colour (an entity's highlight and
    // unhighlight); a new document starts with none.
    void highlight(ObjectId id, bool on);
    bool isHighlighted(ObjectId id) const { return highlighted_.count(id) != 0; }
    const std::unordered_set<ObjectId, ObjectIdHash>& highlighted() const { return highlighted_; }
    // Told after the highlighted set changed (the window repaints, no regen).
    std::function<void()> onHighlightChanged;
    // ---- the drawing window's screen: temporary graphics over the drawing
    struct ScreenVector {
        Point3d from, to;
        int color = 0;
        bool highlight = false;
        bool operator==(const ScreenVector&) const = default;
    };
    struct PixelRect {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const PixelRect&) const = default;
    };
    // The client area in pixels (the window tells it; 800 x 600 headless).
    void setScreenSize(int width, int height);
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    // World points to client pixels of the current view and back; pixel rows
    // grow downwards.
    void worldToPixel(const Point3d& p, int& x, int& y) const;
    Point3d pixelToWorld(int x, int y) const;
    // A temporary vector; colour -1 draws by inverting, so the same vector
    // drawn again disappears. A redraw clears them all, and so does an Escape
    // sent to the command line (a modeless pick is over); they belong to the
    // drawing they were drawn over and never show over another.
    void grDraw(const Point3d& from, const Point3d& to, int color, bool highlight);
    const std::vector<ScreenVector>& screenVectors() const;
    // Inverts the pixels of a filled rectangle; one inverted twice is gone.
    void invertRect(const PixelRect& r);
    const std::vector<PixelRect>& invertedRects() const;
    int inversionCount() const { return inversions_; }
    void clearScreenGraphics();
    // Told after the temporary vectors or the inverted rectangles changed
    // (the window redraws them).
    std::function<void()> onScreenChanged;
    // The status line of the window ("" clears it); the window follows it.
    void setStatusText(std::string_view text);
    std::function<void(const std::string&)> onStatusText;
    const std::string& statusText() const { return status_; }
    // The mouse cursor, in world coordinates; nullopt outside the client area.
    void setCursor(std::optional<Point3d> p) { cursor_ = p; }
    std::optional<Point3d> cursor() const { return cursor_; }
    // A module's own tracking loop: the next cursor move or click from the
    // input, or the end of the input.
    struct TrackEvent {
        enum Kind { Move, Click, Cancel, End } kind = End;
        Point3d point;
    };
    TrackEvent trackInput();
    // Listeners of the window: redraw, regen and view changes.
    std::function<void()> onRedraw;
    std::function<void()> onViewChanged;

    // ---- documents (RTNORM or RTERROR; a message on the command line)
    // A new drawing, from the template when given.
    int newDocument(const std::string& templatePath = {});
    int openDocument(const std::string& path, bool readOnly = false);
    int save();  // qsave
    int saveAs(const std::string& path);
    // saveAs in two steps: the drawing is written beside path, then
    // beforeReplace decides whether the file takes path's place (and the
    // document counts as saved there); RTERROR when it cannot be written or
    // beforeReplace declines, with the old file and the document unchanged.
    int saveAs(const std::string& path, const std::function<bool()>& beforeReplace);
    int saveCopy(const std::string& path);  // the document keeps its name
    // A database that is no document's (a block-write, a clone) saved at
    // path as its own saveAs would: the reactors hear beginSave and
    // saveComplete for it, as for a document's save.
    int saveDatabase(Database& db, const std::string& path);
    int closeDocument();
    // The autosave timer: writes "<SAVEFILEPATH>/<name>_autosave.sv$" once the
    // drawing has had unsaved changes for SAVETIME minutes. Returns true when
    // it saved.
    bool pollTimers();
    static std::string autosaveName(const std::string& folder, const std::string& dwgName);

    // ---- undo: every command run at the command line is one step
    // Undoes up to that many commands, newest first; how many it undid.
    int undo(int steps = 1);
    size_t undoSteps() const { return undo_.size(); }

    // ---- the end of the session (QUIT, EXIT)
    enum class SaveAnswer { Save, Discard, Cancel };
    // Asks whether to save the changed drawing before quitting; unset, the
    // command line asks.
    std::function<SaveAnswer(const std::string& drawingName)> askSaveChanges;
    // The question both ways ask, in the users' language.
    static std::string saveChangesQuestion(const std::string& drawingName) {
        return "是否将改动保存到 " + drawingName + "？";
    }
    // Before the drawing goes (QUIT, NEW, OPEN, CLOSE): a changed one is
    // saved or given up as the user answers. RTNORM when it may go, RTNONE
    // when the user keeps it (Cancel), RTCAN when the question was cancelled,
    // another status when its save failed.
    int askToSaveChanges();
    void requestQuit();
    bool quitRequested() const { return quit_; }
    std::function<void()> onQuit;

    // ---- help: the host's commands and those of the loaded modules
    std::string commandListing() const;
    // Shows the listing of HELP (the window's help page); unset, HELP prints it.
    std::function<void(const std::string& listing)> onHelp;

    // ---- reactors
    void addReactor(EditorReactor* r);
    void removeReactor(EditorReactor* r);

    // ---- command line output (the text window)
    void print(std::string_view text);
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    const std::string& history() const { return history_; }
    void clearHistory() { history_.clear(); }
    std::function<void(std::string_view)> onOutput;

    // Erases entities of the drawing so that oops can bring them back.
    void eraseForOops(const SelectionSet& ids);
    // Brings back what the last erase took; how many.
    int oops();

private:
    friend struct EditorAccess;
    std::optional<InputItem> nextInput(const PromptRequest& req);
    int prompt(PromptRequest req, const std::function<int(const InputItem&)>& accept, std::string_view invalidMessage);
    int promptPoint(const PromptRequest& req, Point3d& out);
    int keywordOf(std::string_view text, std::string& out) const;
    int dispatch(const Command& cmd, const std::string& typedName);
    // A module's command that ended with the drawing as its file holds it.
    bool leftAsSaved(std::uint64_t documentBefore);
    int selectInteractive(const SelectionFilter* filter, SelectionSet& out);
    void echo(std::string_view text);
    void forgetOtherDrawingsScreen();
    void notify(const std::function<void(EditorReactor&)>& fn);
    void defineSysVars();
    void registerHostCommands();
    int writeDocument(const std::string& path, bool rename, bool autosave,
                      const std::function<bool()>& beforeReplace = {});
    void attach(std::unique_ptr<Document> doc, const std::string& openedName);

    Release release_;
    CommandStack commands_;
    SysVars sysvars_;
    InputQueue input_;
    InputSource* source_ = nullptr;
    Clock systemClock_;
    const Clock* clock_ = &systemClock_;
    std::unique_ptr<Document> doc_;
    Ucs ucs_;
    ViewState view_;
    std::vector<EditorReactor*> reactors_;
    std::vector<std::string> active_;
    int lastStatus_ = RTNORM;
    int failed_ = 0;
    int initBits_ = 0;
    std::vector<std::string> initKeywords_;
    std::string lastInput_;
    std::vector<PromptRecord> prompts_;
    bool reprompt_ = false;
    int promptDepth_ = 0;    // prompts waiting for their answer, nested
    int cancelUpTo_ = 0;     // those (by depth) that an Escape ends
    int escapes_ = 0;
    SelectionSet previous_, implied_;
    std::unordered_set<ObjectId, ObjectIdHash> highlighted_;
    int screenW_ = 800, screenH_ = 600;
    std::vector<ScreenVector> vectors_;
    std::vector<PixelRect> inverted_;
    std::uint64_t screenDocument_ = 0;  // the document the screen graphics were drawn over
    int inversions_ = 0;
    std::string status_;
    std::optional<Point3d> cursor_;
    std::string history_;
    std::vector<std::unique_ptr<DbObject>> oops_;  // copies under their old handles and owners
    Point3d lastPoint_;
    std::string currentLayout_;
    int untitledCount_ = 0;
    struct UndoStep {
        std::unique_ptr<Database> before;  // the drawing as the command found it
        std::string command;
    };
    void keepUndoStep(std::unique_ptr<Database> before, const std::string& command, std::uint64_t documentBefore,
                      std::uint64_t changesBefore, bool always);
    std::vector<UndoStep> undo_;
    std::uint64_t changes_ = 0;   // markModified calls
    // The current space's entities by where they lie, and the changes_ it
    // has followed: any other change drops it (see markModified).
    std::unique_ptr<detail::WindowIndex> windowIndex_;
    std::uint64_t windowIndexChanges_ = 0;
    detail::WindowIndex* windowIndex(const BlockTableRecord& space);
    // A change the database tells the index of itself (objects erased or added).
    void markStructureModified();
    std::uint64_t documents_ = 0; // documents attached
    std::vector<ViewState> viewHistory_;
    bool quit_ = false;
};

// Wildcard match of AutoCAD filters: comma-separated patterns with * ? # @ .
// and a leading ~ for "not", without case.
bool wildcardMatch(std::string_view pattern, std::string_view text);

// The variable ACADVER of a release ("14.0", "15.0", "16.0s").
const char* acadVer(Release r);

}  // namespace cad
