#pragma once
// The second API face over the drawing database, for IntelliCAD-style
// modules: group-code lists as values, entity and table access, dictionaries,
// selection sets, prompts, command calls and system variables. Calls act on
// the drawing of the current editor. Entity names are the database's object
// ids; selection sets live until they are freed or the drawing changes.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cad/commands.h"
#include "cad/geom.h"
#include "cad/object.h"

namespace cad::sds {

// Type codes of list items that are not DXF group codes. The result codes
// (RTNORM, RTERROR, RTCAN, RTKWORD, RTNONE) are those of cad/commands.h.
constexpr int RTREAL = 5001;
constexpr int RTPOINT = 5002;  // 2-D point
constexpr int RTSHORT = 5003;
constexpr int RTANG = 5004;
constexpr int RTSTR = 5005;
constexpr int RTENAME = 5006;
constexpr int RTPICKS = 5007;
constexpr int RTORINT = 5008;
constexpr int RT3DPOINT = 5009;
constexpr int RTLONG = 5010;
constexpr int RTVOID = 5014;
constexpr int RTLB = 5016;
constexpr int RTLE = 5017;
constexpr int RTDOTE = 5018;
constexpr int RTNIL = 5019;
constexpr int RTDXF0 = 5020;  // group 0 in a C list built from pairs
constexpr int RTT = 5021;

using EntityName = ObjectId;
struct PickSet {
    std::uint64_t id = 0;
    bool operator==(const PickSet&) const = default;
};
struct Point2 {
    double x = 0, y = 0;
    bool operator==(const Point2&) const = default;
};

// What a code's value is.
enum class ValueKind { None, Text, Real, Short, Long, Point2, Point3, Name, Picks };
// The kind a code carries: RT codes by their type, DXF and extended-data
// codes by the group's type (points at 10-18, 110-112, 210, 1010-1013;
// entity names at -1, -2, 330-369, 390, 480-481).
ValueKind kindOf(int code);

struct Item {
    int code = RTNONE;
    std::variant<std::monostate, std::string, double, std::int16_t, std::int32_t, Point2, Point3d, EntityName, PickSet> value;

    Item() = default;
    Item(int c) : code(c) {}
    Item(int c, std::string s) : code(c), value(std::move(s)) {}
    Item(int c, const char* s) : code(c), value(std::string(s)) {}
    // A number goes into the kind its code carries.
    Item(int c, double v);
    Item(int c, int v);
    Item(int c, const Point3d& p);
    Item(int c, Point2 p) : code(c), value(p) {}
    Item(int c, EntityName n) : code(c), value(n) {}
    Item(int c, PickSet s) : code(c), value(s) {}

    ValueKind kind() const;
    // Accessors that convert between the numeric kinds; "" / 0 otherwise.
    std::string text() const;
    double real() const;
    long long integer() const;
    Point3d point() const;
    EntityName name() const;
    PickSet picks() const;
    bool operator==(const Item&) const = default;
};

// A group-code list (the resbuf chain as a value).
class ResBuf {
public:
    ResBuf() = default;
    ResBuf(std::initializer_list<Item> items) : items_(items) {}
    explicit ResBuf(std::vector<Item> items) : items_(std::move(items)) {}

    std::vector<Item>& items() { return items_; }
    const std::vector<Item>& items() const { return items_; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    void push(Item i) { items_.push_back(std::move(i)); }
    // The first item of the code (before the extended data); nullptr when absent.
    const Item* find(int code) const;
    Item* find(int code);
    // Replaces the first item of the code, or appends it.
    void set(Item i);
    // The items of an application's extended data (after its 1001 item).
    ResBuf xdata(std::string_view app) const;
    bool operator==(const ResBuf&) const = default;

private:
    std::vector<Item> items_;
};

// ---- entities and objects (RTNORM, or RTERROR with nothing changed)
int entget(EntityName e, ResBuf& out);
// With the extended data of the applications named ("*" for all).
int entgetx(EntityName e, const std::vector<std::string>& apps, ResBuf& out);
int entmod(const ResBuf& list);
// Makes an entity in the current space. A BLOCK starts a block definition that
// the following entities fill and ENDBLK stores; an INSERT with 66 set and a
// POLYLINE take the following ATTRIBs / VERTEXes until SEQEND. A non-graphical
// object (XRECORD, DICTIONARY) is made without an owner, for dictadd.
// A LAYER or STYLE list makes the table entry of its name (or sets it).
int entmake(const ResBuf& list);
int entmakex(const ResBuf& list, EntityName& out);
// The entity after e (the first when e is null), sub-entities included; after
// an entity of a block definition, the next one of that block.
int entnext(EntityName e, EntityName& out);
int entlast(EntityName& out);
// Deletes the entity; a deleted one comes back (its name stays valid).
int entdel(EntityName e);
int entupd(EntityName e);
// mode 3 highlights the entity, 4 unhighlights it, 1 draws it again; with a
// null name, 4 removes every highlight and any other mode redraws the screen
// (the temporary graphics go).
int redraw(EntityName e, int mode);
// The arguments of the function the host runs: the host passes none.
ResBuf getargs();

// ---- temporary graphics over the drawing (gone at the next redraw)
// colour -1 draws by inverting: the same vector drawn again disappears.
int grdraw(const Point3d& from, const Point3d& to, int color, bool highlight);
// RTSHORT items set the colour of the point pairs that follow.
int grvecs(const ResBuf& vectors);
// box -1: the status text; -2: the live coordinates (the window's status line).
int grtext(int box, std::string_view text, bool highlight);
// The next cursor move (type 5) or click (type 3) with its point; RTCAN on a
// cancel, RTERROR when the input ends.
int grread(bool track, int& type, Item& result);
// Between drawing points and the window's pixels (rows grow downwards).
int worldToPixel(const Point3d& p, int& x, int& y);
int pixelToWorld(int x, int y, Point3d& out);
// Name of the entity of a handle.
int handent(std::string_view handle, EntityName& out);

// ---- symbol tables: LAYER, STYLE, LTYPE, BLOCK, APPID, VPORT, VIEW, UCS, DIMSTYLE
int tblnext(std::string_view table, bool rewind, ResBuf& out);
int tblsearch(std::string_view table, std::string_view name, bool setNext, ResBuf& out);
int tblobjname(std::string_view table, std::string_view name, EntityName& out);
// Removes the definition of a block that no insert uses, as the host's purge
// of that one name; RTERROR when it is missing, a layout or still inserted.
int purgeblock(std::string_view name);
// RTERROR when the name is already registered.
int regapp(std::string_view app);

// ---- dictionaries
int namedobjdict(EntityName& out);
int dictsearch(EntityName dict, std::string_view key, bool setNext, ResBuf& out);
int dictnext(EntityName dict, bool rewind, ResBuf& out);
int dictadd(EntityName dict, std::string_view key, EntityName object);
int dictremove(EntityName dict, std::string_view key);

// ---- selection sets
// mode: "" interactive, "W" and "C" between p1 and p2, "X"/"A" all, "P"
// previous, "I" implied, "L" last. The filter takes 0 type, 2 block name,
// 8 layer, 62 colour and 1001 application items, grouped by -4 "<AND" "AND>",
// "<OR" "OR>" and "<NOT" "NOT>" (one item).
int ssget(std::string_view mode, const Point3d* p1, const Point3d* p2, const ResBuf* filter, PickSet& out);
int sslength(PickSet ss, long& out);
int ssname(PickSet ss, long index, EntityName& out);
// Adds e to ss; a null ss makes a new set (of e, or empty when e is null).
int ssadd(EntityName e, PickSet ss, PickSet& out);
int ssdel(EntityName e, PickSet ss);
int ssfree(PickSet ss);
bool ssmemb(EntityName e, PickSet ss);

// ---- prompts, answered by the editor's input
int initget(int bits, std::string_view keywords = {});
int getpoint(const Point3d* base, std::string_view prompt, Point3d& out);
int getcorner(const Point3d& base, std::string_view prompt, Point3d& out);
int getstring(bool spaces, std::string_view prompt, std::string& out);
int getint(std::string_view prompt, int& out);
int getreal(std::string_view prompt, double& out);
int getkword(std::string_view prompt, std::string& out);
// The keyword or text of the last RTKWORD.
std::string getinput();

// The angle from one point to another, radians in [0, 2pi).
double angle(const Point3d& from, const Point3d& to);

// ---- commands and output
// Runs the items as a command line with its answers: texts and numbers as
// typed (an empty text or RTNONE is Enter), points, entity picks and
// selection sets. RTNORM, RTCAN or RTERROR.
int command(const ResBuf& items);
// The drawing saved under its own name in two steps: written beside its
// file, then beforeReplace decides whether the written file takes the old
// one's place (so a caller can make the file and its own work one outcome).
// RTNORM saved; RTERROR not saved (cannot be written, read-only, or
// declined), the old file kept; RTREJ for a drawing never saved under a name
// of its own (nothing is written and beforeReplace is not called).
int savedrawing(const std::function<bool()>& beforeReplace);
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int getvar(std::string_view name, ResBuf& out);
int setvar(std::string_view name, const Item& value);

}  // namespace cad::sds
