#pragma once
// External references (attach, resolve, bind, clip boundaries), raster image
// clip boundaries and viewport clips: the work of the host's xref, xclip,
// xbind, imageclip and vpclip commands as operations on any database.
#include <optional>
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/entities/image.h"
#include "cad/entities/insert.h"
#include "cad/entities/viewport.h"

namespace cad {

// The clip boundary of a block reference (DXF SPATIAL_FILTER), kept in the
// reference's extension dictionary under ACAD_FILTER / SPATIAL. The points
// are in the reference's coordinates of the moment it was clipped; the
// inverse insert matrix takes them into block coordinates, so the boundary
// follows the reference when it moves.
class SpatialFilter : public ObjectOf<SpatialFilter, DbObject> {
public:
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    std::vector<Point3d> points;  // two: a rectangle's corners; more: a polygon
    Vector3d normal{0, 0, 1};
    Point3d origin;
    int displayBoundary = 1;
    int frontClip = 0, backClip = 0;
    double frontDistance = 0, backDistance = 0;
    // Written as twelve reals each, row by row.
    Matrix3d inverseInsert;
    Matrix3d transform;

private:
    int reals_ = 0;  // the 40 groups read so far (a reading state)
    bool frontRead_ = false;
};

// ---- external references
// A new external reference block of that name to the file, its content
// loaded from the file. nullptr when the name is taken or the file cannot be read.
BlockTableRecord* attachXref(Database& db, const std::string& name, const std::string& path);
// Loads the content of every external reference block that has none from
// its file (the stored path; a relative one or one that is missing is looked
// for in folder). Returns how many could not be found. References inside a
// referenced drawing stay unresolved.
int resolveXrefs(Database& db, const std::string& folder);
// Binds the external reference block into the drawing: it becomes an
// ordinary block with the content it shows. false when it is no external
// reference or its content cannot be loaded.
bool bindXref(Database& db, BlockTableRecord& block, const std::string& folder = {});
// The block of a reference when it is an external reference, else nullptr.
BlockTableRecord* xrefBlockOf(const Database& db, const BlockReference& ref);
// Loads the external reference's content again, from path when one is given
// (it becomes the stored path) or else from its stored path (a relative or
// missing one looked for in folder). Its references stay. false when it is no
// external reference or the file cannot be read: the block is then as it was.
bool reloadXref(Database& db, BlockTableRecord& block, const std::string& path = {},
                const std::string& folder = {});
// Drops the content of the external reference: the definition and its
// references stay and show nothing until a reload. false when it is none.
bool unloadXref(Database& db, BlockTableRecord& block);
// The block references of that block name, in every block, in drawing order.
std::vector<BlockReference*> blockReferencesTo(const Database& db, std::string_view name);
// The move that brings the first model-space reference of that block in db
// onto at (what is drawn over db lands on the same block where it stands at
// at); what is drawn over db was drawn over it attached by its base point
// ($INSBASE), so the base is part of the move. nullopt when db's model space
// holds none.
std::optional<Vector3d> moveOntoReference(const Database& db, std::string_view block, const Point3d& at);
// Where the drawing of the DXF file at path goes in by that move; the origin
// when the file cannot be read or its model space holds no such reference.
Point3d insertionOntoReference(const std::string& path, std::string_view block, const Point3d& at);
// Erases the block definition of that name; refused (false) while any block
// reference to it remains, for a layout block, and for an unknown name.
bool eraseBlockDefinition(Database& db, std::string_view name);
// Erases the external reference's references and then its definition.
bool detachXref(Database& db, std::string_view name);

// ---- clip boundaries of block references
// Clips the reference to the rectangle (world coordinates), replacing a
// boundary it had.
bool setReferenceClip(Database& db, BlockReference& ref, const Extents3d& rect);
bool removeReferenceClip(Database& db, BlockReference& ref);
const SpatialFilter* referenceClip(const Database& db, const BlockReference& ref);
// The box of the boundary under the reference's transform and m; nullopt
// when the reference has none.
std::optional<Extents3d> referenceClipBox(const Database& db, const BlockReference& ref, const Matrix3d& m);

// ---- raster images
// Pixel coordinates (origin at the upper left corner, rows downwards) to
// drawing coordinates and back.
Point3d imagePixelToWorld(const RasterImage& image, const Point3d& pixel);
Point3d imageWorldToPixel(const RasterImage& image, const Point3d& world);
// The boundary of the whole image in pixel coordinates (its two corners).
std::vector<Point3d> wholeImageBoundary(const RasterImage& image);
// A rectangular boundary through the two world corners; clipping on.
void setImageClip(RasterImage& image, const Extents3d& rect);
// The whole image again; clipping stays as it is.
void resetImageClip(RasterImage& image);

// ---- viewports
// The model window a viewport shows: centred on its view centre, view height
// high, as wide as the viewport's proportion makes it.
Extents3d viewportModelWindow(const Viewport& vp);
// A polygonal clip boundary (paper coordinates, closed): a polyline of the
// viewport's block that the viewport refers to.
bool clipViewport(Database& db, Viewport& vp, const std::vector<Point3d>& polygon);
// Deletes the boundary: the viewport becomes the rectangle of the boundary's
// extents, showing the model at the same scale and place on the sheet.
bool deleteViewportClip(Database& db, Viewport& vp);
// Moves and resizes the viewport to the rectangle without moving the model
// on the sheet.
void setViewportRect(Viewport& vp, const Extents3d& rect);

}  // namespace cad
