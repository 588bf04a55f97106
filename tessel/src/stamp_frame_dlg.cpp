/*
 * Places a drawing frame: the user picks a project, paper size, scale and corner, and the frame is
 * built as a block with borders, title block and hidden attributes, then inserted. OnInitDialog
 * loads the remembered settings, tracks the insertion point and fills the project tree; choosing a
 * project loads its attributes into entry, which the grid handlers edit. readPlacement gathers the
 * controls into a FramePlacement for the preview and for BuildSystemFrame. OnOK builds the frame,
 * appends it to the application's frameList and saves the settings. Library functions are reached
 * through slots, tested for presence before they are called.
 */
#include "stamp_frame_dlg.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "cad/editor.h"
#include "cad/sds_resbuf.h"
#include "drawing_walk.h"
#include "module_icons.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"
#include "win/files.h"
#include "win/gbk.h"

namespace tessel {

namespace sds = cad::sds;

namespace {

// The position here is the size index used by PaperVariants, the radio buttons and the saved
// settings; 5 is the custom size.
const char* const kSizeNames[6] = {"A0", "A1", "A2", "A3", "A4", "自定义"};
// The position is the corner code: 0 lower right, 1 upper right, 2 lower left, 3 upper left. The
// offset tables in PlacedFrameBox and trackOutline, the bases in BuildSystemFrame and the saved
// settings depend on this order.
const char* const kCorners[4] = {"右下角", "右上角", "左下角", "左上角"};
// The Required code of the scale attribute ("比例").
constexpr int kScaleAttributeKind = 100;

const char* const kScales[] = {"1", "2", "5", "10", "20", "25", "30", "50", "100", "150", "200", "250", "300", "500", "1000"};
// Title-block texts hold at most this many bytes.
constexpr size_t kTextBytes = 127;

std::string fmt(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Gives the folder with a closing slash, ready for a file name. It is empty when the library has
// no such function or the call fails.
std::string tempFolder() {
    std::string folder;
    if (!Vaultdb().GetZTempPath || Vaultdb().GetZTempPath(500, folder) == 0) return {};
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool scaleTexts(const std::string& a, const std::string& b, int& first, int& second) {
    // Nine digits at most keep std::stoi within an int. Empty texts need their own test, because
    // IsNotAllDigits finds nothing wrong with them.
    if (a.empty() || b.empty() || IsNotAllDigits(a) || IsNotAllDigits(b) || a.size() > 9 || b.size() > 9) return false;
    first = std::stoi(a);
    second = std::stoi(b);
    // The first number is the divisor of the scale, so 0 is refused here. Both outputs are already
    // written by then.
    return first > 0;
}

// The lower left corner of the block rectangle (L wide, S high) that has
// the chosen corner on P.
cad::Point3d rectangleOrigin(const FramePlacement& p, double l, double s) {
    // With L 400 and S 300, corner 0 on (1000, 500) gives (600, 500), and corner 1 gives (600,
    // 200).
    switch (p.corner) {
    case 0: return {p.at.x - l, p.at.y, 0};
    case 1: return {p.at.x - l, p.at.y - s, 0};
    case 3: return {p.at.x, p.at.y - s, 0};
    default: return {p.at.x, p.at.y, 0};
    }
}

// Builds the answers to a command's prompts in the order they are asked: the texts before the
// point, the point, then the texts after it.
ResBuf commandLine(const std::vector<std::string>& before, const cad::Point3d& at,
                   const std::vector<std::string>& after) {
    ResBuf line;
    for (const std::string& t : before) line.push(sds::Item(sds::RTSTR, t));
    line.push(sds::Item(sds::RT3DPOINT, at));
    for (const std::string& t : after) line.push(sds::Item(sds::RTSTR, t));
    return line;
}

// Drops the result, so a refused entity is left out of the frame without a message.
void entmake(const ResBuf& list) { sds::entmake(list); }

void makePolyline(double x0, double y0, double x1, double y1, double width) {
    // Flag 66 announces the vertices and flag 70 closes the line, so four corners are enough.
    // SEQEND has to end the sequence.
    entmake({sds::Item(0, "POLYLINE"), sds::Item(8, "0"), sds::Item(66, 1), sds::Item(10, cad::Point3d{}),
             sds::Item(70, 1), sds::Item(40, width), sds::Item(41, width)});
    const cad::Point3d corners[4] = {{x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}};
    for (const auto& c : corners)
        entmake({sds::Item(0, "VERTEX"), sds::Item(8, "0"), sds::Item(10, c), sds::Item(40, width),
                 sds::Item(41, width)});
    entmake({sds::Item(0, "SEQEND")});
}

void makeLine(double x0, double y0, double x1, double y1) {
    entmake({sds::Item(0, "LINE"), sds::Item(8, "0"), sds::Item(10, cad::Point3d{x0, y0, 0}),
             sds::Item(11, cad::Point3d{x1, y1, 0})});
}

bool blockDefined(const std::string& name) {
    ResBuf found;
    return sds::tblsearch("BLOCK", name, false, found) == RTNORM;
}

std::string stem(const std::string& path) {
    // "/tmp/a_1.stp" gives "a_1". Without a slash, npos + 1 wraps to 0 and the whole text is kept.
    std::string name = path.substr(path.find_last_of('/') + 1);
    return name.substr(0, name.find_last_of('.'));
}

// How far each template block was moved when it was defined: its ".pt"
// box is in the coordinates of the template file. A block met already
// defined by an earlier session counts as not moved.
std::map<std::string, cad::Point3d>& rebasedBy() {
    static std::map<std::string, cad::Point3d> moves;
    return moves;
}

// A template drawing becomes a block of its file's name; its entities are
// moved so that the first nested insert lies on the origin.
void defineFromFile(const std::string& stpPath) {
    const std::string name = stem(stpPath);
    if (blockDefined(name)) return;
    // The map outlives a single drawing. If the block is not defined here, a move recorded earlier
    // no longer applies.
    rebasedBy().erase(name);
    // Inserting the file at the origin, unscaled and unturned, is only a way to have it read in as
    // a block definition.
    if (sds::command(commandLine({"INSERT", stpPath}, {}, {"1", "1", "0"})) != RTNORM)
        return;
    EntityName last;
    // The insert itself is not wanted. It is deleted only if the last entity really is an insert
    // of this block, so that nothing else is lost.
    if (sds::entlast(last) == RTNORM && BlockNameOf(last) == name) sds::entdel(last);
    bool moved = false;
    cad::Point3d by;
    // Entities ahead of the first insert stay where they are. With an insert at (30, 20), a text
    // after it at (45, 26) moves to (15, 6); Z is kept.
    for (EntityName e : BlockEntities(name)) {
        ResBuf l;
        if (sds::entget(e, l) != RTNORM) continue;
        sds::Item* at = l.find(10);
        if (!at) continue;
        const cad::Point3d p = at->point();
        if (TextOf(l, 0) == "INSERT") {
            at->value = cad::Point3d{0, 0, p.z};
            by = p;
            moved = true;
        } else if (moved) {
            at->value = cad::Point3d{p.x - by.x, p.y - by.y, p.z};
        }
        sds::entmod(l);
    }
    if (moved) rebasedBy()[name] = by;
}

// The point of the block that the template box's corner (x, y) became.
cad::Point3d boxCorner(const std::string& block, double x, double y) {
    // After a move by (30, 20) the box corner (210, 20) lies at (180, 0) in the block. Without a
    // recorded move the template's coordinates hold unchanged.
    const auto it = rebasedBy().find(block);
    return it == rebasedBy().end() ? cad::Point3d{x, y, 0} : cad::Point3d{x - it->second.x, y - it->second.y, 0};
}

// The insertion point that brings the block point q, scaled and turned,
// onto the corner c.
cad::Point3d onCorner(const cad::Point3d& c, const cad::Point3d& q, double sx, double sy, double degrees) {
    // Scales and turns q as the insert will, then subtracts it from the target. For c (100, 50), q
    // (10, 5), scale 1 and 90 degrees, q becomes (-5, 10) and the insertion point (105, 40).
    const double a = degrees * M_PI / 180, x = q.x * sx, y = q.y * sy;
    return {c.x - (x * std::cos(a) - y * std::sin(a)), c.y - (x * std::sin(a) + y * std::cos(a)), 0};
}

// The ".pt" box of a template file: x0 x1 y0 y1, then n and m of m:n.
void readBox(const std::string& ptPath, double (&box)[4], int& m, int& n) {
    int extra[2] = {1, 100};
    // The zeros stand when there is no library function to fill the box. A box of no size then
    // gives TitleBlockFactor 1, and the scale falls back to 1:100.
    box[0] = box[1] = box[2] = box[3] = 0;
    if (!Vaultdb().readDwgBox || Vaultdb().readDwgBox(ptPath.c_str(), box, extra)) {
        m = 1;
        n = 100;
        return;
    }
    m = extra[0];
    n = extra[1];
}

// The text positions written: the values no text of the title block shows
// are the frame's own attributes.
std::set<int> fillTitleBlockTexts(const std::string& titleBlock, const FrameEntry& entry) {
    // The texts are changed in the block definition, so an insert of that block shows them. The
    // running number in the block's name is what keeps one frame's values apart from another's.
    std::set<int> written;
    const int showBarCode = Vaultdb().ReadSetupdeskIntValue ? Vaultdb().ReadSetupdeskIntValue("ShowBarCode") : 1;
    int index = 0;
    for (EntityName e : BlockEntities(titleBlock)) {
        ResBuf l;
        if (sds::entget(e, l) != RTNORM) continue;
        const std::string type = TextOf(l, 0);
        if (type != "TEXT" && type != "MTEXT") continue;
        // Only TEXT and MTEXT are counted, and they count whether or not an attribute wants them.
        // Position 2 is therefore the third text of the block, whatever lines lie between.
        const int at = index++;
        for (const FrameAttribute& a : entry.attributes) {
            if (a.textPosition != at) continue;
            l.set(sds::Item(1, win::gbkTruncate(a.value, kTextBytes)));
            // Group 60 set to 1 makes the bar code text invisible. It still receives its value and
            // counts as written.
            if (a.kind == 90 && showBarCode == 0)
                if (sds::Item* v = l.find(60)) *v = sds::Item(60, 1);
            sds::entmod(l);
            written.insert(at);
            // The first attribute with this position wins; later ones with the same position are
            // not looked at.
            break;
        }
    }
    return written;
}

}  // namespace

const std::vector<PaperVariant>& PaperVariants(int sizeIndex) {
    // A variant's place within its group is the variant index kept in the settings and in
    // paperCode, so reordering a group changes what saved values mean.
    static const std::vector<PaperVariant> groups[6] = {
        {{"A0-0", 1189, 841, 0}, {"A0-1", 1486, 841, 1}, {"A0-2", 1635, 841, 2}, {"A0-3", 1783, 841, 3}},
        {{"A1-0", 841, 594, 10}, {"A1-1", 1051, 594, 11}, {"A1-2", 1261, 594, 12}, {"A1-3", 1471, 594, 13},
         {"A1-4", 1682, 594, 14}},
        {{"A2-0", 594, 420, 20}, {"A2-1", 743, 420, 21}, {"A2-2", 891, 420, 22}, {"A2-3", 1041, 420, 23},
         {"A2-4", 1189, 420, 24}},
        {{"A3-0", 420, 297, 30}, {"A3-1", 630, 297, 31}, {"A3-2", 841, 297, 32}},
        {{"A4-0", 297, 210, 40}},
        {{"自定义", 841, 594, 0},   {"A0+1/8", 1338, 841, 0}, {"A0+5/8", 1932, 841, 0}, {"A0+3/4", 2081, 841, 0},
         {"A0+7/8", 2230, 841, 0}, {"A0+1", 2387, 841, 0},   {"A1+5/4", 1892, 594, 0}, {"A1+3/2", 2102, 594, 0},
         {"A2+5/4", 1338, 420, 0}, {"A2+3/2", 1487, 420, 0}, {"A2+7/4", 1635, 420, 0}, {"A2+2", 1784, 420, 0},
         {"A2+9/4", 1932, 420, 0}, {"A2+9/2", 2081, 420, 0}, {"A3+3/2", 1051, 297, 0}, {"A3+2", 1261, 297, 0},
         {"A3+5/2", 1472, 297, 0}, {"A3+3", 1682, 297, 0},   {"A3+7/2", 1892, 297, 0}, {"A4+1/2", 445, 210, 0},
         {"A4+1", 594, 210, 0}},
    };
    // An index out of range gives the A1 group, the same fallback as in selectSize.
    return groups[sizeIndex >= 0 && sizeIndex < 6 ? sizeIndex : 1];
}

// Signs, dots and blanks count as non-digits. An empty text gives false, so callers that need a
// number must test for it themselves.
bool IsNotAllDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return true;
    return false;
}

std::string StampSettingsPath() {
    const std::string folder = tempFolder();
    return folder.empty() ? std::string() : folder + "zStampTemp.txt";
}

// Reads one value per line; OnOK defines what each line holds. With no folder or file, or with a
// short file, the remaining lines keep their defaults.
StampSettings LoadStampSettings() {
    StampSettings s;
    const std::string path = StampSettingsPath();
    const auto text = path.empty() ? std::nullopt : win::ReadRegularFile(path);
    if (!text) return s;
    std::istringstream in(*text);
    std::string line;
    for (size_t i = 0; i < s.lines.size() && std::getline(in, line); ++i) {
        if (line.size() > 1023) line.resize(1023);
        s.lines[i] = Trimmed(line);
    }
    return s;
}

void SaveStampSettings(const StampSettings& s) {
    const std::string path = StampSettingsPath();
    if (path.empty()) return;
    std::string text;
    for (const std::string& l : s.lines) text += l + "\n";
    win::ReplaceFile(path, text);  // a failed write only loses the remembered choices
}

double TitleBlockFactor(double side, double room) {
    // Fits a title block to the room when it takes up more than nine tenths of it. A side of 190
    // in 200 is stretched by 1.05, 210 in 200 is shrunk to 0.95, and 100 in 200 stays at 1. A zero
    // side or room also gives 1, so neither is divided by.
    return side != room && room != 0 && side / room > 0.9 ? room / side : 1;
}

void PlacedFrameBox(const FramePlacement& p, double (&box)[4]) {
    // The scale turns paper sides into drawing units: 420 x 297 lying at 1:100 is 42000 x 29700.
    // p.first must not be 0, which scaleTexts makes sure of.
    const double s = static_cast<double>(p.second) / p.first;
    const double w = (p.orientation == 1 ? p.longSide : p.shortSide) * s;
    const double h = (p.orientation == 1 ? p.shortSide : p.longSide) * s;
    const double dx[4] = {-w, -w, w, w}, dy[4] = {h, -h, h, -h};
    const int c = p.corner >= 0 && p.corner < 4 ? p.corner : 0;
    // The box starts at the picked corner and ends at the opposite one, so its values are not
    // sorted. Corner 0 on the origin with the sides above gives 0, 0, -42000, 29700.
    box[0] = p.at.x;
    box[1] = p.at.y;
    box[2] = p.at.x + dx[c];
    box[3] = p.at.y + dy[c];
}

void BuildSystemFrame(const FramePlacement& p, FrameEntry& entry, int running) {
    // The block is drawn lying and at 100 times the paper size, whatever the scale and
    // orientation. The INSERT at the end brings in the real scale and the turn.
    const double L = p.longSide * 100.0, S = p.shortSide * 100.0;
    const int t = entry.templateId;
    const bool upright = p.orientation == 0;
    const cad::Point3d lo = rectangleOrigin(p, L, S);
    const double x0 = lo.x, y0 = lo.y, x1 = lo.x + L, y1 = lo.y + S;
    cad::Point3d base = p.at;
    if (upright) {
        // An upright frame is the lying one turned by -90 degrees about its base point. That turn
        // carries the upper right corner to the lower right, so corner 0 needs (x1, y1) as base;
        // the other three follow the same rule.
        const cad::Point3d bases[4] = {{x1, y1, 0}, {x0, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
        base = bases[p.corner >= 0 && p.corner < 4 ? p.corner : 0];
    }
    // A custom size borrows the title block of the nearest standard paper; the tens of the code
    // are the size, so 31 gives 3.
    const int paperClass = p.sizeIndex == 5 ? NearestPaperCode(p.shortSide, p.longSide) / 10 : p.sizeIndex;

    TheApp().templateEntry.attributes.clear();
    char name[160];
    std::snprintf(name, sizeof name, "_TOLVA_%d_%d_%d_%d", t, running, static_cast<int>(L), static_cast<int>(S));

    // The title-block and countersign blocks of the template.
    const std::string folder = tempFolder();
    char file[128];
    std::snprintf(file, sizeof file, "_TSEAS_%d_%d_%d", t, running, paperClass);
    const std::string titleName = file;
    std::string sealName = titleName;
    // Index 5 is the second S of "_TSEAS_", so the countersign file is "_TSEAL_" with the same
    // three numbers.
    sealName[5] = 'L';
    const std::string titlePt = folder + titleName + ".pt", sealPt = folder + sealName + ".pt";
    // A failure here is reported but does not stop the frame. The inserts below test blockDefined
    // and are left out if the template's blocks are not there.
    if (!Vaultdb().readFileFromSTFiles || !Vaultdb().readFileFromSTFiles(t, paperClass, running)) {
        ui::MessageBox(MainWnd(), "读取图签失败", {}, ui::MB_OK);
    } else {
        // Both template blocks are defined before the frame's own BLOCK is opened, because block
        // definitions cannot be nested and the inserts below need them to exist.
        defineFromFile(folder + titleName + ".stp");
        defineFromFile(folder + sealName + ".stp");
    }

    entmake({sds::Item(0, "BLOCK"), sds::Item(8, "0"), sds::Item(2, std::string(name)), sds::Item(10, base),
             sds::Item(70, 2)});
    makePolyline(x0, y0, x1, y1, 0);
    std::vector<unsigned> config;
    if (Vaultdb().GetStconfig) Vaultdb().GetStconfig(config, t, paperClass);
    // Fewer values than a full row: the library's defaults apply.
    const unsigned defaults[7] = {2500, 1000, 1000, 1000, 100, 0, 0};
    // Each missing value is replaced on its own, so a row of three values still takes the other
    // four from the defaults. The margins are in the block's units, where 2500 is 25 on paper.
    auto value = [&](size_t i) { return static_cast<double>(i < config.size() ? config[i] : defaults[i]); };
    const double stLeft = value(0), stRight = value(1), stTop = value(2), stBottom = value(3), stInside = value(4);
    const int stPosition = static_cast<int>(value(6));
    if (p.ruler) {
        // Quarter marks are as long as the margin and end on the inner border. The middle marks
        // are twice as long and reach into the drawing area. The left side, where the binding
        // margin lies, gets none.
        const double ym = (y0 + y1) / 2, yq = y0 + S / 4, y3 = y0 + 3 * S / 4;
        const double xm = (x0 + x1) / 2, xq = x0 + L / 4, x3 = x0 + 3 * L / 4;
        makeLine(x1, ym, x1 - 2 * stRight, ym);
        makeLine(x1, yq, x1 - stRight, yq);
        makeLine(x1, y3, x1 - stRight, y3);
        makeLine(xm, y1, xm, y1 - 2 * stTop);
        makeLine(xq, y1, xq, y1 - stTop);
        makeLine(x3, y1, x3, y1 - stTop);
        makeLine(xm, y0, xm, y0 + 2 * stBottom);
        makeLine(xq, y0, xq, y0 + stBottom);
        makeLine(x3, y0, x3, y0 + stBottom);
    }
    const double ix0 = x0 + stLeft, ix1 = x1 - stRight, iy0 = y0 + stBottom, iy1 = y1 - stTop;
    makePolyline(ix0, iy0, ix1, iy1, stInside);

    double title[4], seal[4];
    int m = 1, n = 100, cm = 1, cn = 100;
    readBox(titlePt, title, m, n);
    readBox(sealPt, seal, cm, cn);
    // Converts the margins from the block's 1:100 units to those of the template file. A template
    // at 1:100 gives k = 1 and keeps 2500; one at 1:1 gives 0.01 and 25.
    const double k = static_cast<double>(n) / (100.0 * m);
    const int l2 = static_cast<int>(k * stLeft), r2 = static_cast<int>(k * stRight);
    const int t2 = static_cast<int>(k * stTop), b2 = static_cast<int>(k * stBottom);
    // The room inside the borders in template units, comparable with the box read from the file:
    // 841 at 1:100 with margins 2500 and 1000 leaves 80600.
    const double aw = static_cast<double>(p.longSide) * n / m - l2 - r2;
    const double ah = static_cast<double>(p.shortSide) * n / m - t2 - b2;
    const double bw = title[1] - title[0], bh = title[3] - title[2];
    const double fx = TitleBlockFactor(bw, aw), fy = TitleBlockFactor(bh, ah);
    cad::Point3d corner{ix1, iy0, 0};
    double rotation = 0;
    // The rotation allows for the later turn of the whole block by -90 degrees. For position 1 the
    // two cancel out, and the title block reads level in the lower right of the upright sheet. For
    // position 2 it ends at 90 degrees in the upper right.
    if (upright && stPosition == 1) {
        corner = {ix1, iy1, 0};
        rotation = 90;
    } else if (upright && stPosition == 2) {
        corner = {ix0, iy1, 0};
        rotation = 180;
    }
    // The factors are rounded to two decimals before use. The insertion point and the insert must
    // take the same rounded values, or the title block's corner would miss the border.
    const double sx = std::atof(fmt("%.2f", fx).c_str()), sy = std::atof(fmt("%.2f", fy).c_str());
    // The template files keep their blocks where they were drawn: the box's
    // lower right corner goes onto the inner border's corner, as the other
    // host builds the same template, and the countersign's upper right
    // corner onto the inner border's upper left, in the binding margin.
    const cad::Point3d titleAt = onCorner(corner, boxCorner(titleName, title[1], title[2]), sx, sy, rotation);
    // Stays empty when the title block is not defined. Every attribute except the bar code is then
    // carried by the frame itself.
    std::set<int> shown;
    if (blockDefined(titleName)) {
        entmake({sds::Item(0, "INSERT"), sds::Item(8, "0"), sds::Item(2, titleName), sds::Item(10, titleAt),
                 sds::Item(41, sx), sds::Item(42, sy), sds::Item(50, rotation * M_PI / 180)});
        shown = fillTitleBlockTexts(titleName, entry);
    }
    const cad::Point3d sealAt = onCorner({ix0, iy1, 0}, boxCorner(sealName, seal[1], seal[3]), sx, sy, 0);
    if (blockDefined(sealName))
        entmake({sds::Item(0, "INSERT"), sds::Item(8, "0"), sds::Item(2, sealName), sds::Item(10, sealAt),
                 sds::Item(41, sx), sds::Item(42, sy), sds::Item(50, 0.0)});

    double box[4];
    PlacedFrameBox(p, box);
    char dists[64], boxText[160];
    std::snprintf(dists, sizeof dists, "%d,%d,%d,%d", l2, r2, t2, b2);
    std::snprintf(boxText, sizeof boxText, "%f,%f,%f,%f", box[0], box[1], box[2], box[3]);
    // The order counts: the INSERT below answers these seven prompts by position. Its two empty
    // answers after the turn are Flag and FILE. A new entry needs an answer at the same place.
    const std::pair<const char*, std::string> defs[7] = {{"Flag", "0"},  {"FILE", "0"},      {"SCALE", "1"},
                                                         {"stamp_dists", dists}, {"Box", boxText}, {"Desc", ""},
                                                         {"VERTICAL", "0"}};
    const auto attdef = [&](const std::string& tag, const std::string& text, const std::string& prompt) {
        // Flag 70 set to 1 makes the attribute invisible; it stores data and is not meant to be
        // seen on the sheet.
        entmake({sds::Item(0, "ATTDEF"), sds::Item(10, cad::Point3d{ix0, iy0, 0}), sds::Item(40, 0.0),
                 sds::Item(1, text), sds::Item(3, prompt), sds::Item(2, tag), sds::Item(70, 1)});
    };
    for (const auto& [tag, text] : defs) attdef(tag, text, std::string(tag) == "VERTICAL" ? "vertical" : tag);
    // A value no text of the title block shows is carried by the frame as
    // the stamp module's frames carry it, so that either module reads the
    // frame's values from the frame. The bar code is the check-in's to write.
    int carried = 0;
    // The number carried has to equal the empty answers added to the INSERT, otherwise the
    // command's prompts and answers no longer match.
    for (const FrameAttribute& a : entry.attributes) {
        if (a.kind == 90 || shown.count(a.textPosition)) continue;
        const std::string tag = "A" + std::to_string(a.id);
        attdef(tag, a.value, tag);
        ++carried;
    }
    // Closes the definition; only now can the INSERT command name the block.
    entmake({sds::Item(0, "ENDBLK")});

    // The factor 0.01 undoes the 100-fold drawing size: 1:100 gives 1 and 1:50 gives 0.5, so a
    // side of 841 is 84100 or 42050 units long.
    const double s = static_cast<double>(p.second) / p.first * 0.01;
    const std::string scale = fmt("%lf", s), turn = fmt("%lf", upright ? -90.0 : 0.0);
    char desc[32];
    // Orientation and corner, the corner counted from 1: upright with the lower right corner gives
    // "0,1".
    std::snprintf(desc, sizeof desc, "%d,%d", p.orientation, p.corner + 1);
    // The block's name and point, its scales and turn, then the attribute
    // answers in definition order.
    std::vector<std::string> answers = {scale, scale, turn, "", "", scale, "", "", desc, turn};
    answers.insert(answers.end(), static_cast<size_t>(carried), "");  // the carried values as defined
    sds::command(commandLine({"INSERT", name}, p.at, answers));

    entry.orientation = p.orientation;
    entry.baseCorner = p.corner + 1;
    // The two indices are written one after the other: size 3 and variant 1 give "31".
    entry.paperCode = std::to_string(p.sizeIndex) + std::to_string(p.variantIndex);
}

// Row 0 is the heading, so attribute i sits in row i + 1 with its value in column 1.
// FillAttributeRows, the grid handlers and onTakeText count the same way.
void SetUpAttributeGrid(ui::GridCtrl& grid) {
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetColumnCount(2);
    grid.SetRowCount(1);
    grid.SetItemText(0, 0, "属性名称");
    grid.SetItemText(0, 1, "属性值");
    grid.SetColumnWidth(0, 100);
    grid.SetColumnWidth(1, 200);
    // Both columns stay in sight (and a scroll bar beside them) however
    // small the screen makes the dialog: a squeezed grid hides the values.
    if (QWidget* w = grid.widget()) w->setMinimumWidth(100 + 200 + 24);
    for (int c = 0; c < 2; ++c) grid.SetItemFormat(0, c, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
}

void FillAttributeRows(ui::GridCtrl& grid, const std::vector<FrameAttribute>& attributes) {
    const int rows = static_cast<int>(attributes.size());
    grid.SetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        const FrameAttribute& a = attributes[static_cast<size_t>(r - 1)];
        grid.SetRowHeight(r, 16);
        grid.SetItemText(r, 0, a.name);
        grid.SetItemText(r, 1, a.value);
        const int k = a.kind;
        // These kinds are locked and skip the list below. The remaining ones become a combo with
        // the library's values for the attribute's name, which is empty if the library offers
        // none.
        if (k == 90 || k == 1 || k == 14 || k == 2 || k == 4 || k == 3) {
            grid.SetItemState(r, 1, grid.GetItemState(r, 1) | ui::GVIS_READONLY);
            continue;
        }
        std::vector<std::string> options;
        if (Vaultdb().GetCellAttributeName) Vaultdb().GetCellAttributeName(a.name, options);
        grid.SetCellType(r, 1, ui::GridCellType::Combo);
        grid.SetCellOptions(r, 1, options, false);
    }
}

// False without a change to joined when the pick is cancelled, and false with joined empty when
// the pick holds no text. Two texts A and B give "A,B".
bool PickedTexts(std::string& joined) {
    sds::PickSet picked;
    if (sds::ssget("", nullptr, nullptr, nullptr, picked) != RTNORM) return false;
    joined.clear();
    bool found = false;
    const std::vector<EntityName> members = TakeSetMembers(picked);
    for (EntityName e : members) {
        // Mode 3 highlights the entity; mode 4 at the end takes the highlight off again.
        sds::redraw(e, 3);
        ResBuf l;
        if (sds::entget(e, l) != RTNORM) continue;
        const std::string type = TextOf(l, 0);
        if (type != "TEXT" && type != "MTEXT") continue;
        std::string text = TextOf(l, 1);
        // Drops the format codes in front of the text: "\H2.5;Plan" gives "Plan". Only what
        // follows the last semicolon is kept, and this holds for plain TEXT as well.
        if (const size_t semi = text.rfind(';'); semi != std::string::npos) text.erase(0, semi + 1);
        joined += (found ? "," : "") + text;
        found = true;
    }
    // Taken: the drawing goes back to how it looked before the pick.
    for (EntityName e : members) sds::redraw(e, 4);
    return found;
}

// ---- the dialog

CStampFrameDlg::CStampFrameDlg(ui::Wnd* parent) : Dialog("CStampFrameDlg", "盖图框", parent) { RememberPlacement(); }

void CStampFrameDlg::CreateControls() {
    QWidget* w = widget();
    auto* lay = new QGridLayout(w);
    m_tree.Create(*this, IDC_STAMP_PROJECTS);
    m_grid.Create(*this, IDC_STAMP_GRID);
    lay->addWidget(m_tree.widget(), 0, 0, 6, 1);
    lay->addWidget(m_grid.widget(), 0, 1, 6, 1);
    auto* right = new QVBoxLayout;
    auto* sizes = new QHBoxLayout;
    // A group of its own for the six sizes; a second one starts before the orientation buttons, so
    // that choosing in one does not clear the other.
    NewRadioGroup();
    for (int i = 0; i < 6; ++i) {
        // The control ids are counted up from IDC_STAMP_SIZE_A0 and must stay consecutive in the
        // order of kSizeNames.
        sizes->addWidget(Add<ui::Button>(IDC_STAMP_SIZE_A0 + i, kSizeNames[i], ui::BS_AUTORADIOBUTTON).widget());
        OnCommand(IDC_STAMP_SIZE_A0 + i, [this, i] { selectSize(i); });
    }
    right->addLayout(sizes);
    auto& variants = Add<ui::ListBox>(IDC_STAMP_VARIANTS);
    right->addWidget(variants.widget());
    Add<ui::ListBox>(IDC_STAMP_UNUSED_LIST).ShowWindow(ui::SW_HIDE);
    auto* sides = new QHBoxLayout;
    sides->addWidget(new QLabel(QString::fromUtf8("宽度"), w));
    sides->addWidget(Add<ui::Edit>(IDC_STAMP_WIDTH).widget());
    sides->addWidget(new QLabel(QString::fromUtf8("高度"), w));
    sides->addWidget(Add<ui::Edit>(IDC_STAMP_HEIGHT).widget());
    right->addLayout(sides);
    auto* turn = new QHBoxLayout;
    NewRadioGroup();
    turn->addWidget(Add<ui::Button>(IDC_STAMP_UPRIGHT, "竖立", ui::BS_AUTORADIOBUTTON).widget());
    turn->addWidget(Add<ui::Button>(IDC_STAMP_LYING, "横立", ui::BS_AUTORADIOBUTTON).widget());
    turn->addWidget(Add<ui::Button>(IDC_STAMP_ROTATE, "旋转90度", ui::BS_AUTOCHECKBOX).widget());
    turn->addWidget(Add<ui::Button>(IDC_STAMP_RULER, "边框标尺", ui::BS_AUTOCHECKBOX).widget());
    right->addLayout(turn);
    auto* scale = new QHBoxLayout;
    scale->addWidget(new QLabel(QString::fromUtf8("比例"), w));
    scale->addWidget(Add<ui::ComboBox>(IDC_STAMP_SCALE_FIRST, ui::CBS_DROPDOWN).widget());
    scale->addWidget(new QLabel(":", w));
    scale->addWidget(Add<ui::ComboBox>(IDC_STAMP_SCALE_SECOND, ui::CBS_DROPDOWN).widget());
    right->addLayout(scale);
    auto* point = new QHBoxLayout;
    point->addWidget(new QLabel("X", w));
    point->addWidget(Add<ui::Edit>(IDC_STAMP_X).widget());
    point->addWidget(new QLabel("Y", w));
    point->addWidget(Add<ui::Edit>(IDC_STAMP_Y).widget());
    point->addWidget(Add<ui::Button>(IDC_STAMP_PICK, "").widget());
    right->addLayout(point);
    auto* corner = new QHBoxLayout;
    corner->addWidget(new QLabel(QString::fromUtf8("基于图框的位置："), w));
    corner->addWidget(Add<ui::ComboBox>(IDC_STAMP_CORNER, ui::CBS_DROPDOWNLIST).widget());
    right->addLayout(corner);
    right->addWidget(Add<ui::Button>(IDC_STAMP_BAND, "高显图框区域", ui::BS_AUTOCHECKBOX).widget());
    right->addWidget(Add<ui::Button>(IDC_STAMP_TAKE_TEXT, ">>").widget());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    right->addLayout(buttons);
    lay->addLayout(right, 0, 2, 6, 1);

    // Both picks in the drawing show the module's pick picture.
    for (int id : {IDC_STAMP_PICK, IDC_STAMP_TAKE_TEXT})
        if (auto* b = qobject_cast<QAbstractButton*>(Item<ui::Button>(id)->widget())) b->setIcon(ModuleIcon(134));
    OnCommand(IDC_STAMP_PICK, [this] { pickInsertionPoint(false); });
    OnCommand(IDC_STAMP_TAKE_TEXT, [this] { onTakeText(); });
    // Reads the controls quietly, so an unfinished scale just skips the preview and shows no
    // message.
    auto previewNow = [this] {
        FramePlacement p;
        if (readPlacement(p, true)) preview(p);
    };
    OnCommand(IDC_STAMP_UPRIGHT, previewNow);
    OnCommand(IDC_STAMP_LYING, previewNow);
    OnNotify(IDC_STAMP_VARIANTS, ui::LBN_SELCHANGE, [this](ui::NotifyInfo&) { onVariant(); });
    OnNotify(IDC_STAMP_PROJECTS, ui::TVN_SELCHANGED, [this](ui::NotifyInfo&) { onProjectSelected(); });
    OnNotify(IDC_STAMP_GRID, ui::GVN_ENDLABELEDIT, [this](ui::NotifyInfo& n) {
        const size_t i = static_cast<size_t>(n.row - 1);
        if (n.row < 1 || i >= entry.attributes.size()) return;
        std::string v = Trimmed(m_grid.GetItemText(n.row, n.column));
        // Doubles each backslash in the stored value; stepping by 2 passes over the pair just
        // made, otherwise the loop would not end. The grid goes on showing the text as typed.
        for (size_t at = v.find('\\'); at != std::string::npos; at = v.find('\\', at + 2)) v.insert(at, 1, '\\');
        entry.attributes[i].value = v;
    });
    OnNotify(IDC_STAMP_GRID, ui::NM_CLICK, [this](ui::NotifyInfo& n) {
        // The clicked row is where onTakeText puts its text. The button is disabled on the bar
        // code's row, because that value comes from the library.
        m_clickedRow = n.row;
        const size_t i = static_cast<size_t>(n.row - 1);
        EnableDlgItem(IDC_STAMP_TAKE_TEXT, !(n.row >= 1 && i < entry.attributes.size() && entry.attributes[i].kind == 90));
    });
}

bool CStampFrameDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // Must come before the pick below, which has only the saved settings to size its outline, as
    // the scale and corner boxes are still empty.
    settings = LoadStampSettings();
    // The designer places the frame before the dialog shows.
    pickInsertionPoint(true);
    m_start = false;
    auto* corner = Item<ui::ComboBox>(IDC_STAMP_CORNER);
    for (const char* c : kCorners) corner->AddString(c);
    corner->SetCurSel(std::atoi(settings.lines[8].c_str()));
    for (int id : {IDC_STAMP_SCALE_FIRST, IDC_STAMP_SCALE_SECOND}) {
        auto* box = Item<ui::ComboBox>(id);
        for (const char* s : kScales) box->AddString(s);
    }
    Item<ui::ComboBox>(IDC_STAMP_SCALE_FIRST)->SetWindowText(settings.lines[6]);
    Item<ui::ComboBox>(IDC_STAMP_SCALE_SECOND)->SetWindowText(settings.lines[7]);
    SetUpAttributeGrid(m_grid);
    fillProjectTree();
    // Without a project there is no template to stamp, so the dialog closes as cancelled and the
    // remaining controls are not set up.
    if (projects.empty()) {
        ui::MessageBox(this, "您没有参与任何项目，不能盖图框！", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        EndDialog(ui::IDCANCEL);
        return true;
    }
    selectSize(std::atoi(settings.lines[1].c_str()));
    // selectSize has just chosen variant 0, so the saved variant can be selected only after it.
    // onVariant then runs again to show the sides of that variant.
    Item<ui::ListBox>(IDC_STAMP_VARIANTS)->SetCurSel(std::atoi(settings.lines[2].c_str()));
    onVariant();
    CheckDlgButton(IDC_STAMP_ROTATE, settings.lines[5] == "1");
    CheckDlgButton(IDC_STAMP_RULER, settings.lines[4] == "1");
    CheckDlgButton(IDC_STAMP_BAND, std::atoi(settings.lines[9].c_str()) != 0);
    m_orientation = std::atoi(settings.lines[3].c_str()) == 0 ? 0 : 1;
    CheckDlgButton(IDC_STAMP_UPRIGHT, m_orientation == 0);
    CheckDlgButton(IDC_STAMP_LYING, m_orientation == 1);
    return true;
}

void CStampFrameDlg::fillProjectTree() {
    m_tree.DeleteAllItems();
    projects.clear();
    ui::HTREEITEM root = m_tree.InsertItem("项目", 1, 1);
    // The item data is an index into projects, and -1 marks the root. The order of projects must
    // therefore not change once the tree is built.
    m_tree.SetItemData(root, -1);
    std::vector<std::string> pairs;
    const std::string uid = ReadUIDText();
    if (Vaultdb().GetProjIDList) Vaultdb().GetProjIDList(IdOfText(uid), pairs);
    // The library lists id and name; the parents come from the user's project
    // nodes, read in one call whatever the number of projects.
    std::map<std::string, int> parentOf;
    if (!pairs.empty() && Vaultdb().GetMyChildProjects) {
        vaultdb::CProjectNodeArray nodes;
        if (Vaultdb().GetMyChildProjects(IdOfText(uid), nodes))
            for (const auto& n : nodes.nodes) parentOf.emplace(std::to_string(n.id), n.parentCode);
    }
    // The list alternates id and name, and an odd last entry is ignored.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const auto known = parentOf.find(pairs[i]);
        // Projects absent from the node list are asked for one by one. A parent of 0 or less is
        // stored as "-1", which marks a project of the top level.
        const int parent = known != parentOf.end() ? known->second
                           : Vaultdb().getParentProject ? Vaultdb().getParentProject(IdOfText(pairs[i]))
                                                       : 0;
        projects.push_back({pairs[i], pairs[i + 1], parent > 0 ? std::to_string(parent) : std::string("-1"), false});
    }
    if (projects.empty()) return;
    for (size_t i = 0; i < projects.size(); ++i) {
        // Only top-level projects are added here; addSubProjects hangs the others below them.
        if (projects[i].parentId != "-1" || projects[i].placed) continue;
        ui::HTREEITEM node = m_tree.InsertItem(projects[i].name, 0, 0, root);
        m_tree.SetItemData(node, static_cast<std::intptr_t>(i));
        projects[i].placed = true;
        addSubProjects(projects[i].id, node);
        m_tree.Expand(node, ui::TVE_EXPAND);
    }
    m_tree.Expand(root, ui::TVE_EXPAND);
    if (!m_tree.GetSelectedItem() || m_tree.GetSelectedItem() == root)
        if (ui::HTREEITEM first = m_tree.GetChildItem(root)) m_tree.SelectItem(first);
}

void CStampFrameDlg::addSubProjects(const std::string& parentId, ui::HTREEITEM node) {
    for (size_t i = 0; i < projects.size(); ++i) {
        if (projects[i].placed || projects[i].parentId != parentId) continue;
        ui::HTREEITEM child = m_tree.InsertItem(projects[i].name, 0, 0, node);
        m_tree.SetItemData(child, static_cast<std::intptr_t>(i));
        // Marked before going deeper, so a project gets one node at most and parents that refer to
        // each other cannot recurse without end.
        projects[i].placed = true;
        addSubProjects(projects[i].id, child);
    }
}

void CStampFrameDlg::onProjectSelected() {
    ui::HTREEITEM item = m_tree.GetSelectedItem();
    const std::intptr_t data = item ? m_tree.GetItemData(item) : -1;
    // The root and an empty selection stand for no project, so the grid is cut back to its
    // heading.
    if (data < 0 || static_cast<size_t>(data) >= projects.size()) {
        m_grid.SetRowCount(1);
        return;
    }
    loadProjectFrame(static_cast<int>(data));
}

void CStampFrameDlg::loadProjectFrame(int listIndex) {
    // Starts from an empty entry, so values typed for the previously selected project are lost on
    // a change.
    FrameEntry fresh;
    vaultdb::StampAttrItem work{-1, -1, -1, "", ""};
    GetTemplateAttributes(projects[static_cast<size_t>(listIndex)].id, fresh, work);
    entry = fresh;
    const int rows = static_cast<int>(entry.attributes.size());
    m_grid.SetRowCount(rows + 1);
    // A project whose template has no attributes cannot be stamped.
    EnableDlgItem(ui::IDOK, rows > 0);
    for (FrameAttribute& a : entry.attributes)
        if (a.kind == 90 && Vaultdb().GetBarCodeString) {
            // Thirteen zeros are shown if the library writes no code. The code is asked for with
            // the paper size selected at this moment.
            std::string code = "0000000000000";
            Vaultdb().GetBarCodeString(m_sizeIndex, false, code);
            a.value = code;
        }
    FillAttributeRows(m_grid, entry.attributes);
}

void CStampFrameDlg::selectSize(int sizeIndex) {
    m_sizeIndex = sizeIndex >= 0 && sizeIndex < 6 ? sizeIndex : 1;
    for (int i = 0; i < 6; ++i) CheckDlgButton(IDC_STAMP_SIZE_A0 + i, i == m_sizeIndex);
    auto* list = Item<ui::ListBox>(IDC_STAMP_VARIANTS);
    list->ResetContent();
    for (const PaperVariant& v : PaperVariants(m_sizeIndex)) list->AddString(v.name);
    list->SetCurSel(0);
    onVariant();
    // The rotate box can be used only with size index 4, which is A4.
    EnableDlgItem(IDC_STAMP_ROTATE, m_sizeIndex == 4);
    FramePlacement p;
    if (readPlacement(p, true)) preview(p);
}

void CStampFrameDlg::onVariant() {
    const auto& group = PaperVariants(m_sizeIndex);
    const int i = Item<ui::ListBox>(IDC_STAMP_VARIANTS)->GetCurSel();
    // Without a selection the index is -1, and the sides keep what they show.
    if (i < 0 || static_cast<size_t>(i) >= group.size()) return;
    const PaperVariant& v = group[static_cast<size_t>(i)];
    SetDlgItemText(IDC_STAMP_WIDTH, std::to_string(v.longSide));
    SetDlgItemText(IDC_STAMP_HEIGHT, std::to_string(v.shortSide));
    // Only the custom entry lets the user type the sides; the other variants show fixed ones.
    const bool typed = std::string(v.name) == "自定义";
    Item<ui::Edit>(IDC_STAMP_WIDTH)->SetReadOnly(!typed);
    Item<ui::Edit>(IDC_STAMP_HEIGHT)->SetReadOnly(!typed);
}

bool CStampFrameDlg::readPlacement(FramePlacement& p, bool quiet) {
    // An invalid scale is the only reason to fail, and p is then only partly filled. Sides and
    // coordinates that are not numbers are read as 0.
    if (!scaleTexts(Item<ui::ComboBox>(IDC_STAMP_SCALE_FIRST)->GetWindowText(),
                    Item<ui::ComboBox>(IDC_STAMP_SCALE_SECOND)->GetWindowText(), p.first, p.second)) {
        if (!quiet) ui::MessageBox(MainWnd(), "一个无效的比例", {}, ui::MB_OK);
        return false;
    }
    p.sizeIndex = m_sizeIndex;
    // GetCurSel gives -1 without a selection, which is taken as the first entry, here and for the
    // corner.
    p.variantIndex = std::max(0, Item<ui::ListBox>(IDC_STAMP_VARIANTS)->GetCurSel());
    p.longSide = std::atoi(GetDlgItemText(IDC_STAMP_WIDTH).c_str());
    p.shortSide = std::atoi(GetDlgItemText(IDC_STAMP_HEIGHT).c_str());
    p.orientation = IsDlgButtonChecked(IDC_STAMP_UPRIGHT) ? 0 : 1;
    p.ruler = IsDlgButtonChecked(IDC_STAMP_RULER) != 0;
    p.corner = std::max(0, Item<ui::ComboBox>(IDC_STAMP_CORNER)->GetCurSel());
    p.at = {std::atof(GetDlgItemText(IDC_STAMP_X).c_str()), std::atof(GetDlgItemText(IDC_STAMP_Y).c_str()), 0};
    return true;
}

void CStampFrameDlg::preview(const FramePlacement& p) {
    double box[4];
    PlacedFrameBox(p, box);
    // Clears the vectors of the preview before, since grdraw only paints on the screen and adds
    // nothing to the drawing.
    sds::redraw({}, 1);
    const cad::Point3d c[4] = {{box[0], box[1], 0}, {box[2], box[1], 0}, {box[2], box[3], 0}, {box[0], box[3], 0}};
    for (int i = 0; i < 4; ++i) sds::grdraw(c[i], c[(i + 1) % 4], -1, false);
}

cad::Point3d CStampFrameDlg::trackOutline(const cad::Point3d& start, double w, double h, int corner) {
    sds::grtext(-1, "请用鼠标选择图框位置", false);
    // The outline's offsets from the cursor for each corner on it.
    const double dx[4] = {-w, -w, w, w}, dy[4] = {h, -h, h, -h};
    const int c = corner >= 0 && corner < 4 ? corner : 0;
    // The outline is its rectangle inverted, kept inside the view; drawn
    // again it is gone.
    cad::Editor* ed = cad::Editor::current();
    auto rectAt = [&](const cad::Point3d& at) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ed->worldToPixel(at, x0, y0);
        ed->worldToPixel({at.x + dx[c], at.y + dy[c], 0}, x1, y1);
        // The inner max keeps the upper limit from going below 0 for a view without size, which
        // std::clamp does not allow.
        auto inX = [&](int v) { return std::clamp(v, 0, std::max(0, ed->screenWidth() - 1)); };
        auto inY = [&](int v) { return std::clamp(v, 0, std::max(0, ed->screenHeight() - 1)); };
        return cad::Editor::PixelRect{inX(std::min(x0, x1)), inY(std::min(y0, y1)), inX(std::max(x0, x1)),
                                      inY(std::max(y0, y1))};
    };
    std::optional<cad::Editor::PixelRect> shown;
    auto outline = [&](const cad::Point3d& at) {
        if (!ed) return;
        const cad::Editor::PixelRect next = rectAt(at);
        // A move that stays on the same pixels needs no repainting.
        if (shown && *shown == next) return;
        // Inverting a second time restores the pixels, so the old outline must be inverted exactly
        // once before the new one is shown.
        if (shown) ed->invertRect(*shown);
        ed->invertRect(next);
        shown = next;
    };
    // The last preview's vectors go first.
    sds::redraw({}, 1);
    cad::Point3d cursor = start;
    outline(cursor);
    for (;;) {
        int type = 0;
        sds::Item got;
        const int r = sds::grread(true, type, got);
        // When the input is cancelled, the last cursor position is still returned, so the caller
        // cannot tell this from a click.
        if (r != RTNORM) break;
        const cad::Point3d at = got.point();
        // Type 5 is a cursor move and type 3 a picked point. Other input, such as keys, is passed
        // over and the loop goes on.
        if (type == 5 || type == 3) {
            if (!(at == cursor)) {
                cursor = {at.x, at.y, 0};
                outline(cursor);
            }
            char status[96];
            std::snprintf(status, sizeof status, "%f,%f,0", cursor.x, cursor.y);
            sds::grtext(-2, status, false);
        }
        if (type == 3) break;  // either button
    }
    // Takes the last outline off the screen. shown is set only when there is an editor, so ed is
    // valid here.
    if (shown) ed->invertRect(*shown);
    sds::grtext(-1, "", false);
    return cursor;
}

void CStampFrameDlg::pickInsertionPoint(bool atOpening) {
    const bool band = atOpening || IsDlgButtonChecked(IDC_STAMP_BAND);
    // The dialog is hidden while the user points in the drawing, and shown again at the end
    // whether or not a point was given.
    ShowWindow(ui::SW_HIDE);
    if (band) {
        FramePlacement p;
        if (atOpening) {
            p.corner = std::atoi(settings.lines[8].c_str());
            // A divisor of 0 marks a scale that cannot be used. The outline is then skipped and
            // the X and Y fields stay as they are.
            if (!scaleTexts(settings.lines[6], settings.lines[7], p.first, p.second)) p.first = 0;
            const PaperVariant& v = PaperVariants(std::atoi(settings.lines[1].c_str())).front();
            p.longSide = v.longSide;
            p.shortSide = v.shortSide;
            p.orientation = std::atoi(settings.lines[3].c_str()) == 1 ? 1 : 0;
        } else if (!readPlacement(p, true)) {
            p.first = 0;
        }
        if (p.first > 0) {
            const double f = static_cast<double>(p.second) / p.first;
            const double w = (p.orientation == 1 ? p.longSide : p.shortSide) * f;
            const double h = (p.orientation == 1 ? p.shortSide : p.longSide) * f;
            // At opening the outline starts from the origin, later from the point in the X and Y
            // fields.
            p.at = trackOutline(atOpening ? cad::Point3d{} : p.at, w, h, p.corner);
            SetDlgItemText(IDC_STAMP_X, fmt("%.3f", p.at.x));
            SetDlgItemText(IDC_STAMP_Y, fmt("%.3f", p.at.y));
            preview(p);
        }
    } else {
        cad::Point3d at;
        // A cancelled pick leaves the X and Y fields unchanged.
        if (sds::getpoint(nullptr, "\n请选择插入点：", at) == RTNORM) {
            SetDlgItemText(IDC_STAMP_X, fmt("%f", at.x));
            SetDlgItemText(IDC_STAMP_Y, fmt("%f", at.y));
        }
    }
    ShowWindow(ui::SW_SHOW);
}

void CStampFrameDlg::onTakeText() {
    // The clicked row may be the heading, or be left over from a longer list, so it is checked
    // against the current attributes.
    if (m_clickedRow < 1 || m_grid.GetRowCount() <= 1 || static_cast<size_t>(m_clickedRow - 1) >= entry.attributes.size()) {
        ui::MessageBox(this, "请先选中左边要修改的属性！", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        return;
    }
    ShowWindow(ui::SW_HIDE);
    std::string joined;
    if (PickedTexts(joined)) {
        // The grid and the entry are set together, because BuildSystemFrame reads the entry and
        // not the grid.
        m_grid.SetItemText(m_clickedRow, 1, joined);
        entry.attributes[static_cast<size_t>(m_clickedRow - 1)].value = joined;
    }
    ShowWindow(ui::SW_SHOW);
}

void CStampFrameDlg::OnOK() {
    FramePlacement p;
    // An invalid scale is reported and the dialog stays open, before anything is drawn.
    if (!readPlacement(p, false)) return;
    // The frame's scale attribute says the scale it is placed at, as the stamp module's does.
    for (FrameAttribute& a : entry.attributes)
        if (a.kind == kScaleAttributeKind) a.value = std::to_string(p.first) + ":" + std::to_string(p.second);
    CTesselApp& app = TheApp();
    // The number of frames becomes the running number in the new block names, so the frames
    // already in the drawing have to be loaded first.
    if (app.frameList.empty()) app.LoadDrawingFrames();
    // Keeps the dialog from taking input while the INSERT command runs.
    EnableWindow(false);
    sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, 0));
    BuildSystemFrame(p, entry, static_cast<int>(app.frameList.size()));
    sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, 1));
    EnableWindow(true);
    entry.fileId = -1;
    app.templateEntry.attributes.clear();
    // Appended after the build, so the next frame's running number is one higher.
    app.frameList.push_back(entry);

    ui::HTREEITEM item = m_tree.GetSelectedItem();
    // OnInitDialog and pickInsertionPoint read these lines by number: 1 size, 2 variant, 3
    // orientation, 4 ruler, 5 rotate box, 6 and 7 scale, 8 corner, 9 outline box. Inserting or
    // moving one shifts the meaning of files already saved.
    settings.lines = {std::to_string(item ? m_tree.GetItemData(item) : -1),
                      std::to_string(p.sizeIndex),
                      std::to_string(p.variantIndex),
                      std::to_string(p.orientation),
                      p.ruler ? "1" : "0",
                      IsDlgButtonChecked(IDC_STAMP_ROTATE) ? "1" : "0",
                      Item<ui::ComboBox>(IDC_STAMP_SCALE_FIRST)->GetWindowText(),
                      Item<ui::ComboBox>(IDC_STAMP_SCALE_SECOND)->GetWindowText(),
                      std::to_string(p.corner),
                      IsDlgButtonChecked(IDC_STAMP_BAND) ? "1" : "0"};
    SaveStampSettings(settings);
    EndDialog(ui::IDOK);
}

}  // namespace tessel
