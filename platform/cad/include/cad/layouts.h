#pragma once
// The layout manager: paper-space layouts with their blocks, the active one
// and the overall viewport of each.
#include <string>
#include <string_view>
#include <vector>

#include "cad/database.h"
#include "cad/entities/viewport.h"

namespace cad {

// Every layout, model space included, in tab order.
std::vector<Layout*> layouts(const Database& db);
// The block that holds the layout's entities; nullptr when it is gone.
BlockTableRecord* layoutBlock(const Database& db, const Layout& layout);
// The layout a block belongs to; nullptr for a block that is no layout.
Layout* layoutOf(const Database& db, const BlockTableRecord& block);
// The name of the layout whose block is "*Paper_Space" (the active paper
// layout), "" when there is none.
std::string activePaperLayout(const Database& db);
// Makes the named paper layout the active one: its block becomes
// "*Paper_Space" and the one active before takes a "*Paper_Space<n>" name
// free in the drawing. false when there is no such paper layout.
bool activateLayout(Database& db, std::string_view name);
// A new paper layout with an empty block, after the last tab; nullptr when
// the name is taken.
Layout* createLayout(Database& db, const std::string& name);
// Erases a paper layout that is not active, with its block and entities.
bool eraseLayout(Database& db, std::string_view name);
// The layout's own viewport (the sheet seen as a whole, number 1): the first
// viewport of its block; nullptr when it has none.
Viewport* overallViewport(const Database& db, const BlockTableRecord& block);

}  // namespace cad
