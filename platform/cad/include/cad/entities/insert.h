/*
 * Places a block in the drawing by name, together with the attribute texts that belong to that
 * placement. The reference lists its attributes as handles, so reading their content takes the
 * database that stores them.
 */
#pragma once
// Block references, their attributes and attribute definitions.
#include <memory>
#include <string>
#include <vector>

#include "cad/entities/text.h"
#include "cad/entity.h"

namespace cad {

class AttributeDefinition : public ObjectOf<AttributeDefinition, Text> {
public:
    static const ObjectSpec& classSpec();
    std::string prompt;
    std::string tag;
    int attFlags = 0;
    int fieldLength = 0;
};

class Attribute : public ObjectOf<Attribute, Text> {
public:
    static const ObjectSpec& classSpec();
    std::string tag;
    int attFlags = 0;
    int fieldLength = 0;
};

class BlockReference : public ObjectOf<BlockReference, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    void ownedObjects(std::vector<Handle>& out) const override;
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    // The reference knows its block only by name, so the caller finds the block and passes in its
    // base point.
    Matrix3d transformFor(const Point3d& blockBase) const;
    void addAttribute(std::unique_ptr<Attribute> a);
    int attributesFollow = 0;
    std::string name;
    Point3d position;
    Vector3d scale{1, 1, 1};
    double rotation = 0;
    int columns = 1, rows = 1;
    double columnSpacing = 0, rowSpacing = 0;
    Vector3d normal{0, 0, 1};
    // Attributes not yet stored wait in the inherited pending list until appendEntity stores them,
    // so a full walk has to look at both.
    std::vector<Handle> attributes;  // Attribute
    Handle seqend = 0;
};

}  // namespace cad
