#pragma once
// Entities of the drawing database.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/geom.h"
#include "cad/object.h"

namespace cad {

class Entity : public DbObject {
public:
    // Moves the entity; false when the type cannot follow the transform (a
    // circle under a non-uniform scale) and nothing changed.
    virtual bool transformBy(const Matrix3d& m);
    // Geometric extents; texts by the host's metrics rule.
    virtual std::optional<Extents3d> extents() const;

    std::string layer = "0";
    std::string linetype = "ByLayer";
    int color = 256;  // 256 ByLayer, 0 ByBlock
    int lineweight = -1;
    double linetypeScale = 1.0;
    int invisible = 0;
    int paperSpace = 0;
    std::string layout;  // 410, as read
    // Attributes or vertices of an entity not yet stored; appendEntity stores them.
    std::vector<std::shared_ptr<Entity>> pending;
};

// Extents of e under the transform m, in the database that defines its blocks.
std::optional<Extents3d> extentsUnder(const Database& db, const Entity& e, const Matrix3d& m, int depth = 0);

// The groups every entity starts with.
std::vector<FieldDef> entityFields();

class Line : public ObjectOf<Line, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    Point3d start, end;
    double thickness = 0;
    Vector3d normal{0, 0, 1};
};

class Circle : public ObjectOf<Circle, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    Point3d center;
    double radius = 1;
    double thickness = 0;
    Vector3d normal{0, 0, 1};
};

class Arc : public ObjectOf<Arc, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    Point3d center;
    double radius = 1;
    double thickness = 0;
    Vector3d normal{0, 0, 1};
    double startAngle = 0, endAngle = 0;  // radians
};

class PointEntity : public ObjectOf<PointEntity, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    Point3d position;
    double thickness = 0;
    Vector3d normal{0, 0, 1};
    double xAxisAngle = 0;
};

// VERTEX of a 2-D polyline; owned by its polyline.
class Vertex2d : public ObjectOf<Vertex2d, Entity> {
public:
    static const ObjectSpec& classSpec();
    Point3d position;
    double startWidth = 0, endWidth = 0, bulge = 0;
    int flags = 0;
    double tangent = 0;
};

// SEQEND closing the vertices of a polyline or the attributes of a reference.
class SequenceEnd : public ObjectOf<SequenceEnd, Entity> {
public:
    static const ObjectSpec& classSpec();
};

class Polyline2d : public ObjectOf<Polyline2d, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    void ownedObjects(std::vector<Handle>& out) const override;
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    bool closed() const { return (flags & 1) != 0; }
    void addVertex(std::unique_ptr<Vertex2d> v);
    int followFlag = 1;
    Point3d elevation;  // 10: (0, 0, elevation)
    double thickness = 0;
    int flags = 0;
    double defaultStartWidth = 0, defaultEndWidth = 0;
    int surfaceType = 0;
    Vector3d normal{0, 0, 1};
    std::vector<Handle> vertices;  // Vertex2d
    Handle seqend = 0;
};

class LwPolyline : public ObjectOf<LwPolyline, Entity> {
public:
    struct Vertex {
        double x = 0, y = 0;
        double startWidth = 0, endWidth = 0, bulge = 0;
        bool operator==(const Vertex&) const = default;
    };
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    bool closed() const { return (flags & 1) != 0; }
    void setClosed(bool c) { flags = c ? (flags | 1) : (flags & ~1); }
    int flags = 0;
    double constantWidth = 0;
    double elevation = 0;
    double thickness = 0;
    Vector3d normal{0, 0, 1};
    std::vector<Vertex> points;
};

// Horizontal and vertical alignment of a text (DXF 72 and 73/74).
enum TextHAlign { kTextLeft = 0, kTextCenter = 1, kTextRight = 2, kTextAligned = 3, kTextMiddle = 4, kTextFit = 5 };
enum TextVAlign { kTextBase = 0, kTextBottom = 1, kTextVMid = 2, kTextTop = 3 };

class Text : public ObjectOf<Text, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    // The four corners of the text box by the metrics rule, counterclockwise
    // from the lower left.
    std::array<Point3d, 4> box() const;
    double thickness = 0;
    Point3d position;
    double height = 2.5;
    std::string text;
    double rotation = 0;
    double widthFactor = 1;
    double oblique = 0;
    std::string style = "Standard";
    int generation = 0;
    int hAlign = 0;
    Point3d alignmentPoint;
    Vector3d normal{0, 0, 1};
    int vAlign = 0;
};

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

// Attachment point of an mtext, 1..9 (top left .. bottom right).
enum MTextAttachment { kTopLeft = 1, kTopCenter, kTopRight, kMiddleLeft, kMiddleCenter, kMiddleRight, kBottomLeft, kBottomCenter, kBottomRight };

class MText : public ObjectOf<MText, Entity> {
public:
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;

    // Layout by the metrics rule.
    struct Line {
        std::string text;
        Point3d position;  // start of the baseline
        double width = 0;
    };
    std::vector<Line> layoutLines() const;
    double actualWidthByRule() const;
    double actualHeightByRule() const;
    double directionAngle() const;

    Point3d location;
    double height = 2.5;
    double width = 0;  // box width, 0 without a box
    int attachment = kTopLeft;
    int drawingDirection = 1;
    std::string contents;
    std::string style = "Standard";
    Vector3d normal{0, 0, 1};
    Vector3d direction{1, 0, 0};
    double actualWidth = 0;
    double actualHeight = 0;
    double rotation = 0;
    int lineSpacingStyle = 1;
    double lineSpacingFactor = 1;
};

class BlockReference : public ObjectOf<BlockReference, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    void ownedObjects(std::vector<Handle>& out) const override;
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    void writeHook(int hook, DxfSink& out) const override;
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
    std::vector<Handle> attributes;  // Attribute
    Handle seqend = 0;
};

class Hatch : public ObjectOf<Hatch, Entity> {
public:
    struct Edge {
        int type = 1;  // 1 line, 2 arc, 3 elliptic arc, 4 spline (kept as groups)
        Point3d p1, p2;  // line ends; centre and major axis end of an ellipse
        double radius = 0, startAngle = 0, endAngle = 0;  // degrees as in the file
        int ccw = 1;
        std::vector<Group> raw;  // spline edge data
    };
    struct Loop {
        int flags = 2;  // bit 2 (2): polyline loop
        bool hasBulge = false;
        bool closed = true;
        std::vector<LwPolyline::Vertex> points;
        std::vector<Edge> edges;
        std::vector<Handle> sources;
    };
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    void forEachHandle(const std::function<void(Handle&)>& fn) override;
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    Point3d elevation;
    Vector3d normal{0, 0, 1};
    std::string pattern = "SOLID";
    int solid = 1;
    int associative = 0;
    std::vector<Loop> loops;
    int style = 0;
    int patternType = 1;
    std::vector<Group> patternData;  // angle, scale, lines of a pattern fill
    std::vector<Point3d> seeds;
};

class Spline : public ObjectOf<Spline, Entity> {
public:
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    Vector3d normal{0, 0, 1};
    int flags = 8;
    int degree = 3;
    double knotTolerance = 1e-10, controlTolerance = 1e-10, fitTolerance = 1e-10;
    Vector3d startTangent, endTangent;
    std::vector<double> knots, weights;
    std::vector<Point3d> controlPoints, fitPoints;
};

class Viewport : public ObjectOf<Viewport, Entity> {
public:
    static const ObjectSpec& classSpec();
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    Point3d center;
    double width = 0, height = 0;
    int status = 1;
    int number = 1;
    Point3d viewCenter;  // 2-D
    Point3d snapBase, snapSpacing{10, 10}, gridSpacing{10, 10};
    Vector3d viewDirection{0, 0, 1};
    Point3d viewTarget;
    double lensLength = 50, frontClip = 0, backClip = 0, viewHeight = 1;
    double snapAngle = 0, twist = 0;
    int circleZoom = 1000;
    int flags = 32864;
    Handle clipBoundary = 0;
    std::string plotStyleSheet;
    int renderMode = 0;
    int ucsPerViewport = 0;
    int ucsIcon = 0;
};

class RasterImage : public ObjectOf<RasterImage, Entity> {
public:
    static const ObjectSpec& classSpec();
    size_t readHook(std::span<const Group> groups, size_t i, int version) override;
    void writeHook(int hook, DxfSink& out) const override;
    void referencedObjects(std::vector<Handle>& out) const override;
    void ownedObjects(std::vector<Handle>& out) const override;
    bool transformBy(const Matrix3d& m) override;
    std::optional<Extents3d> extents() const override;
    int classVersion = 0;
    Point3d position;
    Vector3d u{1, 0, 0}, v{0, 1, 0};
    Point3d imageSize{1, 1};  // pixels
    Handle imageDef = 0;
    int display = 7;
    int clipping = 0;
    int brightness = 50, contrast = 50, fade = 0;
    Handle imageDefReactor = 0;
    int clipType = 1;
    std::vector<Point3d> clipVertices;  // pixel coordinates
};

}  // namespace cad
