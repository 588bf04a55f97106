// The walk over the files a drawing refers to and their repointing.
#include <gtest/gtest.h>

#include "cad/database.h"
#include "cad/entities.h"
#include "cad/objects.h"
#include "cad/reference_uses.h"

namespace {

// The path is set by hand and nothing is loaded, so the drawings these tests name need not exist.
cad::BlockTableRecord* xrefBlock(cad::Database& db, const std::string& name, const std::string& path) {
    cad::BlockTableRecord* block = db.addBlock(name);
    // Bit 4 is the DXF block flag for an external reference.
    block->flags |= 4;
    block->xrefPath = path;
    return block;
}

// The insertion refers to its block by name, and the database owns it; the returned pointer is
// only borrowed.
cad::BlockReference* insert(cad::Database& db, cad::BlockTableRecord* space, const std::string& name) {
    auto r = std::make_unique<cad::BlockReference>();
    r->name = name;
    return static_cast<cad::BlockReference*>(db.appendEntity(space, std::move(r)));
}

cad::ImageDefinition* image(cad::Database& db, cad::BlockTableRecord* space, const std::string& file) {
    auto def = std::make_unique<cad::ImageDefinition>();
    def->fileName = file;
    // The definition goes into the dictionary first, because the image entity below links to it by
    // the handle it has there. The key is fixed, so this helper suits one image per database.
    auto* d = static_cast<cad::ImageDefinition*>(
        db.addToDictionary(db.subDictionary(db.namedObjects(), "ACAD_IMAGE_DICT"), "PHOTO", std::move(def)));
    auto img = std::make_unique<cad::RasterImage>();
    img->imageDef = d->handle;
    db.appendEntity(space, std::move(img));
    return d;
}

TEST(ReferenceUses, ModelSpaceThenPaperSpaceEveryInsertionItsOwnUse) {
    cad::Database db;
    cad::BlockTableRecord* plan = xrefBlock(db, "plan", "D:\\proj\\plan.dwg");
    db.addBlock("local");
    // Paper space first in the file: the walk still takes model space first.
    insert(db, db.paperSpace(), "plan");
    insert(db, db.modelSpace(), "local");  // no external reference
    cad::BlockReference* erased = insert(db, db.modelSpace(), "plan");
    // Only the flag is set, without db.erase, so the walk has to skip this insertion itself.
    erased->erased = true;
    insert(db, db.modelSpace(), "plan");
    cad::ImageDefinition* photo = image(db, db.modelSpace(), "/pics/photo.png");

    const auto uses = cad::CollectReferenceUses(db);
    // Five entities give three uses: the local insertion and the erased one drop out, leaving plan
    // and photo in model space and plan in paper space.
    ASSERT_EQ(uses.size(), 3u);
    // The owner is the record holding the path, not the inserting entity, so plan appears twice.
    const std::pair<cad::ObjectId, bool> want[] = {{plan->id(), false}, {photo->id(), true}, {plan->id(), false}};
    for (size_t i = 0; i < uses.size(); ++i) {
        EXPECT_EQ(uses[i].owner, want[i].first) << i;
        EXPECT_EQ(uses[i].isImage, want[i].second) << i;
    }
    EXPECT_EQ(uses[0].storedPath, "D:\\proj\\plan.dwg");
    EXPECT_EQ(uses[1].storedPath, "/pics/photo.png");
    EXPECT_FALSE(cad::ReferenceUseOf(db, erased->id()));
    EXPECT_FALSE(cad::ReferenceUseOf(db, plan->id()));  // a block record is no entity

    // Pointed at copies and back; an owner that is gone stops it there.
    EXPECT_TRUE(cad::RepointReferences(db, {plan->id(), photo->id()}, {"/tmp/a.dxf", "/tmp/b.png"}));
    EXPECT_EQ(plan->xrefPath, "/tmp/a.dxf");
    EXPECT_EQ(photo->fileName, "/tmp/b.png");
    // The null id in the middle fails the call, but nothing is rolled back: plan already has "x",
    // while photo, after the gap, keeps its path.
    EXPECT_FALSE(cad::RepointReferences(db, {plan->id(), cad::ObjectId{}, photo->id()}, {"x", "y", "z"}));
    EXPECT_EQ(plan->xrefPath, "x");
    EXPECT_EQ(photo->fileName, "/tmp/b.png");
}

}  // namespace
