#pragma once
// The drawings the frame commands' tests and benchmarks start from: a
// title-block template's drawing and its seal, the lines of a drawing that
// frames are placed over, and the bulk of a large one. Header only, for programs that link the CAD
// database (zunro_testing itself does not).
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cad/database.h"
#include "cad/entities.h"

namespace zt {

// A title block of 18000 x 5000 drawn into s: its six texts from the bottom
// up, 700 apart, are the labels "图号:" and "设计:", then three empty ones
// (the drawing number, the bar code, the designer) and "说明", a note.
inline void DrawTitleBlock(cad::Database& s) {
    const char* texts[] = {"图号:", "设计:", "", "", "", "说明"};
    double y = 500;
    for (const char* t : texts) {
        auto tx = std::make_unique<cad::Text>();
        tx->text = t;
        tx->position = {13000, y, 0};
        tx->height = 350;
        s.appendEntity(std::move(tx));
        y += 700;
    }
    auto outline = std::make_unique<cad::LwPolyline>();
    outline->points = {{0, 0}, {0, 5000}, {18000, 5000}, {18000, 0}};
    outline->setClosed(true);
    s.appendEntity(std::move(outline));
}

// The seal that goes with it: one line from the origin to (2000, 3000).
inline void DrawSeal(cad::Database& l) {
    auto line = std::make_unique<cad::Line>();
    line->end = {2000, 3000, 0};
    l.appendEntity(std::move(line));
}

// frames places side by side, 100000 apart, each with lines vertical lines
// from y 5000 to 50000, the first 5000 into its place and spacing apart:
// what a frame placed at each place's origin stands over. Drawn into db.
inline void DrawLinesUnderFrames(cad::Database& db, int frames, int lines, double spacing) {
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < lines; ++i) {
            const double x = 100000.0 * f + 5000 + spacing * i;
            auto l = std::make_unique<cad::Line>();
            l->start = {x, 5000, 0};
            l->end = {x, 50000, 0};
            db.appendEntity(std::move(l));
        }
}

// One short line outside the frames carrying chunks x 240 bytes of extended
// data: the bulk of a large drawing that no frame's file holds.
inline void AddBulkLine(cad::Database& db, int chunks) {
    auto bulk = std::make_unique<cad::Line>();
    bulk->start = {-10000, 5000, 0};
    bulk->end = {-9900, 5000, 0};
    std::vector<cad::Group> groups;
    const std::string chunk(240, 'z');
    for (int k = 0; k < chunks; ++k) groups.push_back(cad::Group::str(1000, chunk));
    db.registerApp("ZUNRO_BULK");
    bulk->setXdata("ZUNRO_BULK", std::move(groups));
    db.appendEntity(std::move(bulk));
}

// An old-style 2-D polyline from a to b whose one segment is an arc of that
// bulge (1: a half circle to the right of the way from a to b).
inline void AddArcPolyline(cad::Database& db, cad::Point3d a, cad::Point3d b, double bulge) {
    auto pl = std::make_unique<cad::Polyline2d>();
    for (auto [p, bu] : {std::pair{a, bulge}, std::pair{b, 0.0}}) {
        auto v = std::make_unique<cad::Vertex2d>();
        v->position = p;
        v->bulge = bu;
        pl->addVertex(std::move(v));
    }
    db.appendEntity(std::move(pl));
}

// An entity the host keeps as read (a dimension, a leader), with its groups,
// appended to model space as the reader leaves it.
inline void AddKeptAsRead(cad::Database& db, const char* type, std::vector<cad::Group> groups) {
    auto o = std::make_unique<cad::RawObject>(type, true);
    o->groups = std::move(groups);
    cad::BlockTableRecord* ms = db.modelSpace();
    ms->entities.push_back(db.add(std::move(o), ms->handle)->handle);
}

// An aligned dimension from a to b (level), its line `up` above them, with
// its picture block *D1 of three lines.
inline void AddDimension(cad::Database& db, cad::Point3d a, cad::Point3d b, double up) {
    cad::BlockTableRecord* picture = db.addBlock("*D1");
    picture->flags = 1;
    const cad::Point3d aUp{a.x, a.y + up, 0}, bUp{b.x, b.y + up, 0};
    for (auto [s, e] : {std::pair{a, aUp}, std::pair{b, bUp}, std::pair{aUp, bUp}}) {
        auto l = std::make_unique<cad::Line>();
        l->start = s;
        l->end = e;
        db.appendEntity(picture, std::move(l));
    }
    using G = cad::Group;
    AddKeptAsRead(db, "DIMENSION",
                  {G::str(100, "AcDbEntity"), G::str(8, "0"), G::str(100, "AcDbDimension"), G::str(2, "*D1"),
                   G::real(10, bUp.x), G::real(20, bUp.y), G::real(30, 0), G::integer(70, 0),
                   G::str(100, "AcDbAlignedDimension"), G::real(13, a.x), G::real(23, a.y), G::real(33, 0),
                   G::real(14, b.x), G::real(24, b.y), G::real(34, 0)});
}

// A leader of two points.
inline void AddLeader(cad::Database& db, cad::Point3d p, cad::Point3d q) {
    using G = cad::Group;
    AddKeptAsRead(db, "LEADER",
                  {G::str(100, "AcDbEntity"), G::str(8, "0"), G::str(100, "AcDbLeader"), G::integer(76, 2),
                   G::real(10, p.x), G::real(20, p.y), G::real(30, 0), G::real(10, q.x), G::real(20, q.y),
                   G::real(30, 0)});
}

// What a drawing keeps as read in model space: the types, sorted, and how
// many entities the picture block of its (first) dimension holds, -1 when
// there is no such block.
struct KeptAsRead {
    std::vector<std::string> types;
    long pictureEntities = -1;
};
inline KeptAsRead KeptAsReadOf(const cad::Database& db) {
    KeptAsRead out;
    std::string picture;
    for (cad::Handle h : db.modelSpace()->entities)
        if (auto* o = db.get<cad::RawObject>(h); o && !o->erased) {
            out.types.emplace_back(o->dxfName());
            for (const cad::Group& g : o->groups)
                if (o->dxfName() == "DIMENSION" && g.code == 2 && picture.empty()) picture = g.value;
        }
    std::sort(out.types.begin(), out.types.end());
    if (const cad::BlockTableRecord* b = picture.empty() ? nullptr : db.block(picture))
        out.pictureEntities = static_cast<long>(b->entities.size());
    return out;
}

}  // namespace zt
