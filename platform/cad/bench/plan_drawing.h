/*
 * Builds two synthetic drawings in memory, so that a benchmark needs no input file. Both start
 * from a new Database, add their block definitions first, fill those blocks through the pointer
 * addBlock returned, and then append entities and block references that name the blocks by string.
 * An entity is built in full and then moved into the database, which owns it from there on.
 * Coordinates and sizes come from loop indices and constants, so the same argument gives the same
 * drawing.
 */
#pragma once
// Drawings the CAD benchmarks share, built in code.
#include <cmath>
#include <memory>
#include <string>

#include "cad/database.h"
#include "cad/entities.h"

namespace cad_bench {

// A floor plan of rooms: walls, door swings, columns, labels, furniture
// blocks inserted at several scales, outlines and a few heavy polylines.
inline std::unique_ptr<cad::Database> makeDrawing(int rooms = 18400) {
    auto db = std::make_unique<cad::Database>();
    for (const char* l : {"墙体", "门窗", "柱", "标注", "家具"}) db->addLayer(l);
    cad::BlockTableRecord* frame = db->addBlock("图框");
    auto outline = std::make_unique<cad::LwPolyline>();
    outline->points = {{0, 0, 0, 0, 0}, {420, 0, 0, 0, 0}, {420, 297, 0, 0, 0}, {0, 297, 0, 0, 0}};
    outline->setClosed(true);
    db->appendEntity(frame, std::move(outline));
    cad::BlockTableRecord* desk = db->addBlock("办公桌");
    for (int k = 0; k < 4; ++k) {
        auto l = std::make_unique<cad::Line>();
        l->start = {k % 2 ? 1.6 : 0.0, k < 2 ? 0.0 : 0.8, 0};
        l->end = {k % 2 ? 0.0 : 1.6, k < 2 ? 0.8 : 0.0, 0};
        db->appendEntity(desk, std::move(l));
    }
    auto chair = std::make_unique<cad::Circle>();
    chair->center = {0.8, 1.1, 0};
    chair->radius = 0.25;
    db->appendEntity(desk, std::move(chair));

    // A room adds eight entities: three walls, a door, a column, a label, an outline and a desk.
    // The default of 18400 rooms fills 115 rows and gives 147200 of them, plus 460 frames and 460
    // polylines from the branch at the end of the loop.
    for (int i = 0; i < rooms; ++i) {
        // Rooms run 160 to a row on a 12 by 9 grid: room 161 stands at x = 12, y = 9.
        double x = (i % 160) * 12.0, y = (i / 160) * 9.0;
        for (int w = 0; w < 3; ++w) {
            auto l = std::make_unique<cad::Line>();
            l->start = {x + w * 0.125, y + w * 4.5, 0};
            // The second and third walls rise by 0.003125 and 0.00625 over their length, so they
            // are not quite horizontal.
            l->end = {x + 11.875, y + w * 4.5 + 0.003125 * w, 0};
            l->layer = "墙体";
            db->appendEntity(std::move(l));
        }
        auto door = std::make_unique<cad::Arc>();
        door->center = {x + 3, y, 0};
        door->radius = 0.9;
        door->startAngle = 0;
        door->endAngle = cad::kPi / 2;
        door->layer = "门窗";
        db->appendEntity(std::move(door));
        auto column = std::make_unique<cad::Circle>();
        column->center = {x, y, 0};
        column->radius = 0.3 + (i % 3) * 0.05;
        column->layer = "柱";
        db->appendEntity(std::move(column));
        auto t = std::make_unique<cad::Text>();
        t->position = {x + 1, y + 1, 0};
        t->height = 2.5;
        t->text = "房间 " + std::to_string(i);
        t->layer = "标注";
        db->appendEntity(std::move(t));
        auto p = std::make_unique<cad::LwPolyline>();
        // The 0.5 is a bulge on the segment that leaves (x + 1, y), which bends it into an arc of
        // 4 atan(0.5), about 106 degrees.
        p->points = {{x, y, 0, 0, 0}, {x + 1, y, 0, 0, 0.5}, {x + 1, y + 1, 0, 0, 0}, {x, y + 1.5, 0, 0, 0}};
        p->layer = "家具";
        db->appendEntity(std::move(p));
        auto r = std::make_unique<cad::BlockReference>();
        r->name = "办公桌";
        r->position = {x + 6, y + 2, 0};
        // Rooms 0, 4, 8 and so on stretch the desk in y alone, so that some references carry a
        // non-uniform scale.
        r->scale = {1, i % 4 ? 1.0 : 1.25, 1};
        r->rotation = (i % 8) * cad::kPi / 4;
        r->layer = "家具";
        db->appendEntity(std::move(r));
        if (i % 40 == 0) {
            auto f = std::make_unique<cad::BlockReference>();
            f->name = "图框";
            f->position = {x, y, 0};
            auto a = std::make_unique<cad::Attribute>();
            a->tag = "图号";
            a->text = "ZN-" + std::to_string(i);
            // The attribute waits on the reference until appendEntity gives it a handle, so it has
            // to be attached before the move below.
            f->addAttribute(std::move(a));
            db->appendEntity(std::move(f));
            auto pl = std::make_unique<cad::Polyline2d>();
            for (int v = 0; v < 6; ++v) {
                auto vx = std::make_unique<cad::Vertex2d>();
                vx->position = {x + v, y + std::sin(v), 0};
                pl->addVertex(std::move(vx));
            }
            db->appendEntity(std::move(pl));
        }
    }
    return db;
}

// A library of block definitions (a symbol library, a drawing that inserted
// many details): each block a few lines, a circle and a label, and one
// reference to each in model space.
inline std::unique_ptr<cad::Database> makeBlockLibrary(int blocks) {
    auto db = std::make_unique<cad::Database>();
    for (int b = 0; b < blocks; ++b) {
        const std::string name = "DETAIL-" + std::to_string(b);
        cad::BlockTableRecord* blk = db->addBlock(name);
        for (int k = 0; k < 8; ++k) {
            auto l = std::make_unique<cad::Line>();
            l->start = {0, 0.5 * k, 0};
            // The slope and the radius below depend on b, so no two blocks hold the same geometry.
            l->end = {10, 0.5 * k + 0.01 * b, 0};
            db->appendEntity(blk, std::move(l));
        }
        auto c = std::make_unique<cad::Circle>();
        c->center = {5, 2, 0};
        c->radius = 1 + 0.001 * b;
        db->appendEntity(blk, std::move(c));
        auto t = std::make_unique<cad::Text>();
        t->position = {0, -1, 0};
        t->height = 0.5;
        t->text = name;
        db->appendEntity(blk, std::move(t));
        auto r = std::make_unique<cad::BlockReference>();
        r->name = name;
        // References stand 100 to a row, 12 apart: block 250 goes to (600, 24).
        r->position = {12.0 * (b % 100), 12.0 * (b / 100), 0};
        db->appendEntity(std::move(r));
    }
    return db;
}

}  // namespace cad_bench
