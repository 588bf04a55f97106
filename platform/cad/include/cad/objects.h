/*
 * Declares the drawing objects that are stored but not drawn. ObjectOf supplies cloning and the
 * kind tag, and gets the field table from the classSpec that each class declares. Types holding a
 * list of varying length override readHook and writeHook for it, and forEachHandle so that a copy
 * can remap the handles in that list. The remaining types are plain members with defaults for a
 * new object. Links to other objects are handles, not pointers.
 */
#pragma once
// Non-graphical objects: dictionaries, xrecords, groups, layouts, image definitions.
#include <string>
#include <utility>
#include <vector>

#include "cad/object.h"

namespace cad {

class Dictionary : public ObjectOf<Dictionary, DbObject> {
public:
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    void ownedObjects(std::vector<Handle>& out) const override;
    // An entry stored with handle 0 cannot be told from a missing key by this result.
    Handle find(std::string_view key) const;  // 0 when absent
    void set(std::string key, Handle h);
    bool remove(std::string_view key);
    bool hardOwner = false;  // 280
    int cloning = 1;         // 281
    std::vector<std::pair<std::string, Handle>> entries;
};

class XRecord : public ObjectOf<XRecord, DbObject> {
public:
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    int cloning = 1;
    // Group values are text, so a handle in here is remapped by parsing it and writing the new one
    // back as text.
    std::vector<Group> data;
};

class GroupObject : public ObjectOf<GroupObject, DbObject> {
public:
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    std::string description;
    int unnamed = 0;
    int selectable = 1;
    // Members are references: ownedObjects is not overridden here as it is in Dictionary, so this
    // list does not report them as going with the group on copy or erase.
    std::vector<Handle> entities;
};

class Layout : public ObjectOf<Layout, DbObject> {
public:
    static const ObjectSpec& classSpec();
    // Plot settings
    std::string pageSetupName;
    std::string printer = "none_device";
    std::string paperSize = "ISO_A4_(210.00_x_297.00_MM)";
    std::string plotView;
    // With the default sheet these leave 210 - 7.5 - 7.5 = 195 by 297 - 20 - 20 = 257 to print on.
    double marginLeft = 7.5, marginBottom = 20, marginRight = 7.5, marginTop = 20;
    double paperWidth = 210, paperHeight = 297;
    double plotOriginX = 0, plotOriginY = 0;
    double windowMinX = 0, windowMinY = 0, windowMaxX = 0, windowMaxY = 0;
    double customScaleNumerator = 1, customScaleDenominator = 1;
    int plotFlags = 688;
    int paperUnits = 1;
    int plotRotation = 0;
    int plotType = 5;
    std::string styleSheet;
    int standardScaleType = 16;
    double scaleFactor = 1;
    double paperImageOriginX = 0, paperImageOriginY = 0;
    // Layout
    std::string name;
    int layoutFlags = 1;
    int tabOrder = 0;
    Point3d limMin, limMax{420, 297};
    Point3d insBase;
    // Inverted on purpose, minimum above maximum, to mean empty: taking in x = 5 by min and max
    // gives 5 for both.
    Point3d extMin{1e20, 1e20, 1e20}, extMax{-1e20, -1e20, -1e20};
    double elevation = 0;
    Point3d ucsOrigin;
    Vector3d ucsX{1, 0, 0}, ucsY{0, 1, 0};
    int orthoType = 0;
    // The inherited owner is a 330 handle too, so the subclass marker has to tell them apart.
    Handle blockRecord = 0;   // 330 of AcDbLayout
    Handle lastViewport = 0;  // 331
    Handle ucs = 0;           // 345
    Handle baseUcs = 0;       // 346
};

class ImageDefinition : public ObjectOf<ImageDefinition, DbObject> {
public:
    static const ObjectSpec& classSpec();
    int classVersion = 0;
    std::string fileName;
    Point3d imageSize{1, 1};
    Point3d pixelSize{1, 1};
    int loaded = 1;
    int resolutionUnits = 0;
};

class ImageDefinitionReactor : public ObjectOf<ImageDefinitionReactor, DbObject> {
public:
    static const ObjectSpec& classSpec();
    int classVersion = 2;
    Handle image = 0;
};

}  // namespace cad
