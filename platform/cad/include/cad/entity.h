#pragma once
// The base of every entity of the drawing database.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/geom.h"
#include "cad/object.h"
#include "cad/walk_budget.h"

namespace cad {

class Entity : public DbObject {
public:
    // Moves the entity; false when the type cannot follow the transform (a
    // circle under a non-uniform scale) and nothing changed.
    virtual bool transformBy(const Matrix3d& m);
    // Geometric extents; texts by the host's metrics rule.
    virtual std::optional<Extents3d> extents() const;

    Name layer = "0";
    Name linetype = "ByLayer";
    int color = 256;  // 256 ByLayer, 0 ByBlock
    int lineweight = -1;
    double linetypeScale = 1.0;
    int invisible = 0;
    int paperSpace = 0;
    Name layout;  // 410, as read
    // Attributes or vertices of an entity not yet stored; appendEntity stores them.
    LazyVector<std::shared_ptr<Entity>> pending;
};

// Extents of e under the transform m, in the database that defines its blocks;
// what the budget leaves out is not counted (budget.cut() tells).
std::optional<Extents3d> extentsUnder(const Database& db, const Entity& e, const Matrix3d& m, WalkBudget& budget);

// The groups every entity starts with.
std::vector<FieldDef> entityFields();

}  // namespace cad
