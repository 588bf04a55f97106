#pragma once
// Operations on drawing databases: block-write, insert, explode, transforms,
// extents, purge.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/database.h"

namespace cad {

// A new drawing with copies of the entities (coordinates kept, $INSBASE the
// base point) and every block, layer, linetype, text style, application and
// image definition they need.
std::unique_ptr<Database> wblock(const Database& src, const std::vector<ObjectId>& ids, const Point3d& base);
// The whole drawing.
std::unique_ptr<Database> wblock(const Database& src);

// Defines the model space of src as block `name` of dst (base point: the
// $INSBASE of src), with the tables it needs; an existing block, layer or
// style of dst keeps its definition. Returns the block record or nullptr when
// the name is taken.
BlockTableRecord* insertAsBlock(Database& dst, const Database& src, const std::string& name);
BlockTableRecord* insertFileAsBlock(Database& dst, const std::string& path, const std::string& name);

// The pieces of an entity, not stored: a block reference gives copies of its
// block's entities under its transform (attribute definitions included,
// attributes dropped), an mtext gives one text per line by the metrics rule.
// Other entities give nothing. The walk keeps to the budget (its own when
// null); what it leaves out is noted on the database (Database::walkCut).
std::vector<std::unique_ptr<Entity>> explode(const Database& db, ObjectId id, WalkBudget* budget = nullptr);

// Moves a stored entity with its attributes or vertices.
bool transformEntity(Database& db, ObjectId id, const Matrix3d& m);

// Extents through block references, each entity within its own budget: a
// caller that walks many entities (a zoom, a window selection) passes one
// walk for all of them, so that each block is summed up once; null gives
// each call its own. A cut walk is noted on the database.
std::optional<Extents3d> geometricExtents(const Database& db, ObjectId id, WalkBudget* budget = nullptr);
std::optional<Extents3d> geometricExtents(const Database& db, const Entity& e, WalkBudget* budget = nullptr);

// Whether an entity lies inside a window by its extents (crossing: meets
// it, by what it draws: its curves, a text's box, a block's own entities),
// as far as its walk saw it; open (when given) is set when the walk was cut
// short (by its budget or the depth, not by a cycle) and what it left out
// could change the answer.
bool testWindow(const Database& db, const DbObject& e, const Extents3d& window, bool crossing, WalkBudget& walk,
                bool* open = nullptr);

// Entities of the block whose extents lie inside the window; those whose
// answer is open (see testWindow) are listed in open too.
std::vector<ObjectId> entitiesInside(const Database& db, const BlockTableRecord& block, const Extents3d& window,
                                     std::vector<ObjectId>* open = nullptr);

// Entities of the block that meet the window; open as above.
std::vector<ObjectId> entitiesCrossing(const Database& db, const BlockTableRecord& block, const Extents3d& window,
                                       std::vector<ObjectId>* open = nullptr);

// How near, in the XY plane, the entity's own geometry comes to a picked
// point, as the view draws it: its curves, a text's box, what a block
// reference shows of its block (clip and attributes heeded), the inside of
// a solid fill or a wide polyline; none when nothing of it is within the
// tolerance. The walk keeps to the budget; a cut walk is noted on the database.
std::optional<double> pickDistance(const Database& db, const DbObject& e, const Point3d& at, double tolerance,
                                   WalkBudget& walk);

// An entity the host keeps as read (an ellipse, a solid, a dimension, a
// leader, ...) is drawn, picked and selected by its geometry where the host
// knows it (a dimension by its block), by the box of its points otherwise:
// its extents, none for an object that is no entity.
std::optional<Extents3d> rawExtents(const Database& db, const RawObject& o, WalkBudget* budget = nullptr);
// The same as m maps it, inside the walk of the block that holds it.
std::optional<Extents3d> rawExtentsUnder(const Database& db, const RawObject& o, const Matrix3d& m,
                                         WalkBudget& walk);
// The object as an entity of a drawing: a modelled one or one kept as read,
// not erased; nullptr for anything else.
DbObject* drawnEntity(const Database& db, ObjectId id);
// The layer and colour (256 ByLayer) of either kind of entity.
std::string_view entityLayer(const DbObject& o);
int entityColor(const DbObject& o);

// Erases block definitions no reference uses (repeated until none is left);
// returns how many.
int purgeBlocks(Database& db);

}  // namespace cad
