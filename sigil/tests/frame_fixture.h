#pragma once
// Drawings with system frames built in code, as the frame builder leaves
// them: a frame block per frame, its border a closed four-vertex polyline,
// the title block's own texts first and the template's grabbed copies after
// them, and the frame attributes on the reference.
#include <string>
#include <utility>
#include <vector>

#include "cad/database.h"
#include "cad/entities/insert.h"
#include "template_list.h"

namespace sigiltest {

struct FrameText {
    std::string text;
    bool multiLine = false;
};

// A block of that name whose border runs from lo to hi (block coordinates,
// base point at the origin), holding the texts in order.
cad::BlockTableRecord* AddFrameBlock(cad::Database& db, const std::string& name, cad::Point3d lo, cad::Point3d hi,
                                     const std::vector<FrameText>& texts);
// A reference to the block in the space, with attributes (tag, value).
cad::BlockReference* InsertFrame(cad::Database& db, cad::BlockTableRecord* space, const std::string& blockName,
                                 cad::Point3d at, const std::vector<std::pair<std::string, std::string>>& attributes = {},
                                 double rotation = 0, double scale = 1);
// The texts of the block, in block order.
std::vector<std::string> BlockTexts(const cad::Database& db, const std::string& blockName);

// Template 12 with three attributes: 501 carried by an attribute of its own,
// 502 grabbed from text 2 of the frame block, 503 from texts 3 and 4.
sigil::StampTemplateEntry TemplateTwelve();
// The texts of a frame block of template 12: two labels of the title block,
// then the copies that 502 and 503 grab, then a further copy.
std::vector<FrameText> TemplateTwelveTexts(const std::string& number, const std::string& designer,
                                           const std::string& checker);

}  // namespace sigiltest
