#pragma once
// The drawings the frame commands' tests and benchmarks start from: a
// title-block template's drawing and its seal, the lines of a drawing that
// frames are placed over, and the bulk of a large one. Header only, for programs that link the CAD
// database (zunro_testing itself does not).
#include <memory>
#include <string>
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

}  // namespace zt
