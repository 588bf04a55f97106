/*
 * Builds the drawings that frame tests run on and reads their texts back. A block is first defined
 * with its texts and a closed border, then placed by name as a reference carrying attributes;
 * afterwards the block's texts can be listed in the order they were added. The template entry and
 * its text list belong together, since the entry points at texts by their zero-based place in that
 * list.
 */
#include "frame_fixture.h"

#include "cad/entities/polylines.h"
#include "cad/entities/text.h"

namespace sigiltest {

cad::BlockTableRecord* AddFrameBlock(cad::Database& db, const std::string& name, cad::Point3d lo, cad::Point3d hi,
                                     const std::vector<FrameText>& texts) {
    auto* block = db.addBlock(name);
    double y = lo.y + 10;
    for (const auto& t : texts) {
        if (t.multiLine) {
            auto mt = std::make_unique<cad::MText>();
            mt->contents = t.text;
            mt->location = {hi.x - 100, y, 0};
            mt->height = 3.5;
            mt->width = 40;
            mt->lineSpacingFactor = 1.2;
            db.appendEntity(block, std::move(mt));
        } else {
            auto tx = std::make_unique<cad::Text>();
            tx->text = t.text;
            tx->position = {hi.x - 100, y, 0};
            db.appendEntity(block, std::move(tx));
        }
        // Each text gets its own height: with lo.y = 0 the third stands at y = 30.
        y += 10;
    }
    auto border = std::make_unique<cad::LwPolyline>();
    border->points = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
    border->setClosed(true);
    db.appendEntity(block, std::move(border));
    return block;
}

cad::BlockReference* InsertFrame(cad::Database& db, cad::BlockTableRecord* space, const std::string& blockName,
                                 cad::Point3d at, const std::vector<std::pair<std::string, std::string>>& attributes,
                                 double rotation, double scale) {
    auto ref = std::make_unique<cad::BlockReference>();
    ref->name = blockName;
    ref->position = at;
    ref->rotation = rotation;
    ref->scale = {scale, scale, scale};
    // The move leaves ref empty, so the attributes are hung on the stored object through r.
    auto* r = static_cast<cad::BlockReference*>(db.appendEntity(space, std::move(ref)));
    for (const auto& [tag, value] : attributes) {
        auto a = std::make_unique<cad::Attribute>();
        a->tag = tag;
        a->text = value;
        a->attFlags = 1;
        db.appendAttribute(r, std::move(a));
    }
    return r;
}

std::vector<std::string> BlockTexts(const cad::Database& db, const std::string& blockName) {
    std::vector<std::string> out;
    auto* block = db.block(blockName);
    // An unknown block name gives the same empty list as a block without texts.
    if (!block) return out;
    for (cad::Handle h : block->entities) {
        auto* e = db.object(h);
        // Single-line texts must match the class name exactly, which leaves out objects of classes
        // derived from cad::Text.
        if (auto* mt = dynamic_cast<cad::MText*>(e)) out.push_back(mt->contents);
        else if (auto* t = dynamic_cast<cad::Text*>(e); t && e->className() == "AcDbText") out.push_back(t->text);
    }
    return out;
}

sigil::StampTemplateEntry TemplateTwelve() {
    sigil::StampTemplateEntry e;
    e.templateId = 12;
    e.label = "标准图框";
    // No text place is given: a scan takes this value from the reference's attribute A501.
    sigil::AddTemplateAttr(e, "工程名称", 501, "", "", "", "1");
    sigil::AddTemplateAttr(e, "图号", 502, "", "", "2", "7");
    // Two places make one composite value: texts 3 and 4 holding 甲 and 乙 scan as "[甲],[乙]".
    sigil::AddTemplateAttr(e, "设计", 503, "", "", "3,4", "5");
    return e;
}

std::vector<FrameText> TemplateTwelveTexts(const std::string& number, const std::string& designer,
                                           const std::string& checker) {
    // Reordering these breaks the places in TemplateTwelve; the multi-line checker makes the
    // composite span both text kinds.
    return {{"图号:"}, {"设计:"}, {number}, {designer}, {checker, true}, {"说明"}};
}

}  // namespace sigiltest
