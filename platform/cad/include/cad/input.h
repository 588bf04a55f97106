#pragma once
// Input of the editor's prompts: every prompt and selection takes its answer
// from the input queue (scripts, tests, the host commands that modules run),
// or from an input source such as the window's command line.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "cad/commands.h"
#include "cad/geom.h"
#include "cad/object.h"

namespace cad {

struct InputItem {
    // Motion: the mouse cursor moved to a point; only tracking reads it.
    // Box: a rectangle dragged with the mouse from point to corner; a
    // selection takes it as a window (dragged to the right) or a crossing.
    enum Kind { Text, Point, Enter, Cancel, Pick, Selection, Motion, Box };
    Kind kind = Enter;
    std::string text;          // Text
    Point3d point;             // Point, Pick (the pick point), Box (where the drag began)
    Point3d corner;            // Box: where it ended
    ObjectId entity;           // Pick
    std::vector<ObjectId> ids; // Selection
    bool shift = false;        // Point, Box: given with Shift held, which removes from a selection

    static InputItem text_(std::string s) { InputItem i; i.kind = Text; i.text = std::move(s); return i; }
    static InputItem point_(const Point3d& p) { InputItem i; i.kind = Point; i.point = p; return i; }
    static InputItem enter() { return {}; }
    static InputItem cancel() { InputItem i; i.kind = Cancel; return i; }
    static InputItem pick(ObjectId id, const Point3d& at = {}) { InputItem i; i.kind = Pick; i.entity = id; i.point = at; return i; }
    static InputItem selection(std::vector<ObjectId> ids) { InputItem i; i.kind = Selection; i.ids = std::move(ids); return i; }
    static InputItem motion(const Point3d& p) { InputItem i; i.kind = Motion; i.point = p; return i; }
    static InputItem box(const Point3d& from, const Point3d& to, bool shift = false) {
        InputItem i;
        i.kind = Box;
        i.point = from;
        i.corner = to;
        i.shift = shift;
        return i;
    }
    // A line of a script: "" is Enter, "^C" and "*CANCEL*" cancel, the rest is text.
    static InputItem fromLine(std::string_view line);
    std::string describe() const;
};

enum class PromptKind { Command, Point, Corner, String, Keyword, Integer, Real, Distance, Angle, Entity, Selection, Track };

struct PromptRequest {
    PromptKind kind = PromptKind::Command;
    std::string prompt;
    std::optional<Point3d> base;  // rubber band (line, or rectangle for a corner) from here
    std::vector<std::string> keywords;
    bool selecting = false;  // a corner: the opposite corner of a selection's box
};

// What a prompt asked and got; tests and the window read it.
struct PromptRecord {
    PromptRequest request;
    int result = 0;      // RTNORM, RTNONE, RTKWORD, RTCAN or RTERROR
    std::string answer;  // the input as text
};

// Answers beyond the queue (the window's command line). next() may run the
// host's event loop until the user answers; nullopt means no more input.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual std::optional<InputItem> next(const PromptRequest& request) = 0;
};

// A queue of answers with nested frames: the answers given to a command run
// by a module form a frame of their own that the command consumes before any
// other input, and that ends when it is used up.
class InputQueue {
public:
    void push(InputItem item) { base_.push_back(std::move(item)); }
    void pushText(std::string s) { push(InputItem::text_(std::move(s))); }
    void pushPoint(const Point3d& p) { push(InputItem::point_(p)); }
    void pushEnter() { push(InputItem::enter()); }
    void pushCancel() { push(InputItem::cancel()); }
    // Script text: one command or answer per line; a line starting with ";" is a comment.
    void pushScript(std::string_view text);
    size_t size() const { return base_.size(); }
    bool empty() const { return base_.empty(); }
    void clear() { base_.clear(); }

    // Used by the editor.
    void openFrame(std::vector<InputItem> items);
    void closeFrame();
    bool inFrame() const { return !frames_.empty(); }
    bool frameEmpty() const { return !frames_.empty() && frames_.back().empty(); }
    // The next item: from the innermost frame when one is open, else from the
    // queue. nullopt when that is used up.
    std::optional<InputItem> take();
    // Puts an item back in front.
    void unget(InputItem item);

private:
    std::deque<InputItem> base_;
    std::vector<std::deque<InputItem>> frames_;
};

}  // namespace cad
