#pragma once
// The frame builder: turns a template's title-block and countersign drawings
// into one frame block of the working drawing (borders, seal, ruler), inserts
// a reference at the requested point and records the new frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/object.h"
#include "extents_box.h"
#include "template_list.h"
#include "template_queries.h"

namespace cad {
class BlockReference;
class Database;
class Entity;
class Text;
struct Vector3d;
using Point3d = Vector3d;
}  // namespace cad

namespace sigil {

// What the placement dialog asks for.
struct FrameRequest {
    int32_t templateIndex = 0;
    uint8_t sizeCode = 0;      // sizeCode / 10 is the A-series number
    int32_t width = 0;         // mm, the short side of a standard sheet
    int32_t height = 0;        // mm, the long side
    double x = 0, y = 0;       // insertion point
    double scale = 100;        // right-hand scale number / left-hand one
    uint8_t upright = 0;       // "竖立"
    uint8_t ninetyDegree = 0;  // width and height already exchanged when set
    uint8_t ruler = 0;
    int32_t baseCorner = 0;    // 0 upper left, 1 lower left, 2 upper right, 3 lower right
    TemplateMargins margins;   // mm at 1:100
    int32_t sizeGroup = 0;     // 0..4 A0..A4, 5 custom
};

// left, right, bottom, top.
struct StampRect {
    double left = 0, right = 0, bottom = 0, top = 0;
};

// Builds, inserts and records one frame, telling the user of each failure
// itself. The new reference, or a null id when nothing was inserted.
cad::ObjectId BuildFrameBlock(const std::vector<StampTemplateEntry>& list, const FrameRequest& request);

// The border ruler of the kind the "DrawStampRuler" setting names, into the
// model space of the side database.
void DrawStampRuler(cad::Database& db, const StampRect& outer, const StampRect& inner, double textHeight,
                    const FrameRequest& request);
// The same with the kind given (0 or any other value simple, 1 centring
// marks with a graduation, 2 grid).
void DrawStampRulerOfKind(cad::Database& db, int kind, const StampRect& outer, const StampRect& inner,
                          double textHeight, const FrameRequest& request);

// A reference with equal scale factors in the current space of the database;
// null after message 42.
cad::BlockReference* InsertFrameReference(cad::Database& db, const std::string& blockName, double x, double y,
                                          double scale);
// "*Model_Space", or "*Paper_Space" for the working drawing with TILEMODE 0
// and CVPORT 1.
void CurrentSpaceName(const cad::Database& db, std::string& name);
// Scales every model-space entity by factor about (box.maxX, box.minY).
void ScaleDatabaseEntities(cad::Database& db, double factor, const ExtentsBox& box);
// Turns the title block of an upright frame by the template's position code.
void PlaceTitleBlockUpright(const StampRect& inner, const ExtentsBox& titleBox, cad::Database& db,
                            const FrameRequest& request, int templateId);
// Appends each entity to the model space: true on failure.
bool AppendToModelSpace(cad::Database& db, std::vector<std::unique_ptr<cad::Entity>>& entities);
// Style "Standard" (by one of its three spellings), centred and middled on point.
void CenterTextStandard(const cad::Database& db, cad::Text& text, const cad::Point3d& point);

}  // namespace sigil
