#pragma once
// A system frame as it is read whichever CAD module placed it. The
// stamp module puts the title block's texts into the frame block itself and
// the values of the other attributes into "A<id>" attributes of the
// reference, and writes "Desc" as the frame's remark; the IntelliCAD module
// nests its title block ("_TSEAS_...") in the frame block and writes "Desc" as
// "orientation,corner". How the frame lies is therefore read from "Desc" only
// where it has that form, and from the frame's border otherwise.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cad/geom.h"
#include "cad/object.h"

namespace cad {
class BlockReference;
class BlockTableRecord;
class Database;
}  // namespace cad

namespace framekit {

// How a frame lies: 0 upright, 1 lying; base corner 1 lower right, 2 upper
// right, 3 lower left, 4 upper left (the corner at the insertion point).
struct FrameLayout {
    int orientation = 0;
    int corner = 1;
};

// "Desc" read as "orientation,corner": two integers and nothing else, the
// first 0 or 1, the second 1 to 4. A remark of any other form gives none.
std::optional<FrameLayout> LayoutOfDesc(const std::string& desc);

// What of a frame cannot be read.
enum class FrameProblem { None, Values, Size, Window };

struct FrameReading {
    std::string blockName;
    long templateId = 0, running = 0, third = 0, fourth = 0;
    // The block whose texts the frame's grabbed attributes count: the nested
    // title block where the frame nests one, else the frame block itself.
    std::string titleBlock;
    std::vector<cad::ObjectId> texts;  // its TEXT and MTEXT entities, in block order
    std::vector<std::string> textValues;
    // "A<id>" attributes of the reference by attribute id: the attribute and its text.
    std::map<long, std::pair<cad::ObjectId, std::string>> valueAttributes;
    std::string desc;                   // the "Desc" attribute as it stands
    std::optional<FrameLayout> descLayout;  // set where "Desc" has the layout form
    FrameLayout layout;                 // from "Desc" where it says it, else from the border
    bool hasBorder = false;
    cad::Extents3d border;  // the outer border in drawing coordinates
    FrameProblem problem = FrameProblem::None;
};

// The frame block's name: "_TOLVA_" (any case) and four integers split from
// the right. False for any other name.
bool SplitFrameName(const std::string& name, long& templateId, long& running, long& third, long& fourth);

// The vertices of a polyline (lightweight or 2-D) that has exactly four;
// none for any other entity.
std::vector<cad::Point3d> FourVertices(const cad::Database& db, const cad::DbObject& e);

// A frame block's outer border: the four vertices (block coordinates) of its
// four-vertex polyline of the largest area, the first of equal ones; none
// when the block holds no such polyline with an area.
std::vector<cad::Point3d> OuterBorderVertices(const cad::Database& db, const cad::BlockTableRecord& block);

// That border under the reference's transform, in drawing coordinates; false
// when the block has none or it has no width or no height there.
bool OuterBorder(const cad::Database& db, const cad::BlockReference& ref, const cad::BlockTableRecord& block,
                 cad::Extents3d& out);

// The block whose texts a frame's grabbed attributes count: the title block
// the frame block nests ("_TSEAS_..."), else the frame block itself; "" when
// the drawing has no block of that name.
std::string TitleBlockName(const cad::Database& db, const std::string& frameBlock);

// Reads the frame that reference is; false when it is no frame reference.
// A frame whose size or border cannot be read says so in problem.
bool ReadFrame(const cad::Database& db, const cad::BlockReference& ref, FrameReading& out);

// The remark a frame carries: "Desc" unless it holds the layout form.
std::string FrameRemark(const FrameReading& frame);

// The value of an attribute as the frame carries it: its "A<id>" attribute,
// else the title-block text at textPosition; none when the frame carries
// neither.
std::optional<std::string> CarriedValue(const FrameReading& frame, long attributeId, int textPosition);

// Block units per sheet millimetre of a frame block. The IntelliCAD module
// draws every frame (the ones that nest their title block) at 1 : 100 and
// scales the reference to the drawing; the stamp module draws it at its
// template's placement scale numerator : denominator (1 : 100 for a scale
// that would divide by nothing).
double FrameUnitsPerMillimetre(const cad::Database& db, const std::string& frameBlock, long numerator,
                               long denominator);

// The sheet a frame is drawn for, in whole millimetres: its outer border in
// the block's own units over FrameUnitsPerMillimetre, whatever the scale of
// the reference. False when the block has no border.
bool FrameSheetSides(const cad::Database& db, const std::string& frameBlock, long numerator, long denominator,
                     int& shortSide, int& longSide);

// What a check-in says of a frame it refuses because it cannot read it whole.
std::string RefusalText(const std::string& blockName, FrameProblem problem);

}  // namespace framekit
