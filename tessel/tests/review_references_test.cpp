// The review context and the review references of a drawing: found from the
// review dictionary, a whole-drawing reference or the frames; counted for a
// new annotation; checked at load; refreshed from the catalog; and kept per
// drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/sds.h"
#include "frame_drawing.h"
#include "tessel_support.h"
#include "testing/fixtures.h"

namespace {

namespace sds = cad::sds;
using tessel::CTesselApp;

// Adds a record to the named-object dictionary that holds the review id as text. The sds calls
// work on the current document, so a new document must be open already.
void addReviewDictionary(const std::string& id) {
    sds::EntityName nod, xr;
    ASSERT_EQ(sds::namedobjdict(nod), cad::RTNORM);
    ASSERT_EQ(sds::entmakex(sds::ResBuf{sds::Item(0, "XRECORD"), sds::Item(2, id)}, xr), cad::RTNORM);
    ASSERT_EQ(sds::dictadd(nod, "VOVUZ_ERAVEDEDI", xr), cad::RTNORM);
}

// The frames' tags as the stamp module writes them: "File" where this module
// writes "FILE".
void stampModuleSpelling(cad::Database& db) {
    for (cad::Handle h : db.modelSpace()->entities)
        if (auto* r = db.get<cad::BlockReference>(h))
            for (cad::Attribute* a : db.attributes(*r))
                if (a->tag == "FILE") a->tag = "File";
}

// Each case builds one drawing and checks which source of the review context wins when several are
// present, and what is left in the app when none is found.
TEST(ReviewContext, FoundInItsOrder) {
    zt::TempDir dir("zunro-review");
    const std::string present = dir.file("there.dxf");
    std::ofstream(present) << "0\nEOF\n";
    struct Case {
        const char* name;
        std::function<void(cad::Database&)> build;
        bool found;
        // kind tells the source: 0 the dictionary, 2 a whole-drawing reference, 1 the frames, -1
        // none. design is 1 for frames and 0 for the other two sources. With frames 40 and 41 the
        // id ends as 41, the later one; a lone frame with id 0 sets kind and design but counts as
        // not found.
        int id, kind, design;
        // Entries in referenceList, one for each frame with a nonzero file id where the frames are
        // the source.
        size_t references;
    } cases[] = {
        {"nothing", [](cad::Database&) {}, false, -1, -1, -1, 0},
        {"review dictionary first", [&](cad::Database& db) {
             tt::AddReviewReference(db, 25, 999, present, 0);
             addReviewDictionary("12");
         }, true, 12, 0, 0, 0},
        {"whole-drawing reference", [&](cad::Database& db) {
             tt::AddFrame(db, 0, 0, "0");
             tt::AddReviewReference(db, 25, 999, present, 100);
         }, true, 25, 2, 0, 0},
        {"a markup reference is no context", [&](cad::Database& db) { tt::AddReviewReference(db, 7, 9, present, 0); },
         false, -1, -1, -1, 0},
        {"frames with file ids", [](cad::Database& db) {
             tt::AddFrame(db, 0, 0, "40");
             tt::AddFrame(db, 1, 900, "41");
         }, true, 41, 1, 1, 2},
        {"a frame not in the library", [](cad::Database& db) { tt::AddFrame(db, 0, 0, "0"); }, false, 0, 1, 1, 0},
        {"frames the stamp module tagged", [](cad::Database& db) {
             tt::AddFrame(db, 0, 0, "40");
             tt::AddFrame(db, 1, 900, "41");
             stampModuleSpelling(db);
         }, true, 41, 1, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cad::Editor ed(cad::Release::IntelliCAD);
        ed.newDocument();
        c.build(*ed.database());
        CTesselApp& app = tessel::TheApp();
        // One app object serves all cases, so what the previous case found has to be cleared.
        app.Reset();
        EXPECT_EQ(app.FindReviewContext(), c.found);
        EXPECT_EQ(app.reviewId, c.id);
        EXPECT_EQ(app.reviewKind, c.kind);
        EXPECT_EQ(app.designDrawing, c.design);
        ASSERT_EQ(app.referenceList.size(), c.references);
        if (c.references == 2) {
            EXPECT_EQ(app.referenceList[1].x, 900);
        }
    }
}

// Count returns how many whole-drawing references there are, or -2 if the drawing has a frame
// before or after them. id is the last reference read: 30 and 31 give 31, a frame placed first
// leaves it 0, and one placed after reference 30 leaves it 30.
TEST(ReviewContext, CountAndCheckOfReferences) {
    zt::TempDir dir("zunro-review");
    const std::string present = dir.file("there.dxf");
    std::ofstream(present) << "0\nEOF\n";
    struct Case {
        const char* name;
        std::function<void(cad::Database&)> build;
        // check is -1 when a referenced file is missing, which Count does not look at, and 0 in
        // the other cases.
        int count, id, check;
    } cases[] = {
        {"none", [](cad::Database&) {}, 0, 0, 0},
        {"one", [&](cad::Database& db) { tt::AddReviewReference(db, 30, 999, present, 0); }, 1, 30, 0},
        {"two", [&](cad::Database& db) {
             tt::AddReviewReference(db, 30, 999, present, 0);
             tt::AddReviewReference(db, 31, 999, present, 10);
         }, 2, 31, 0},
        {"markups are not counted", [&](cad::Database& db) { tt::AddReviewReference(db, 5, 9, present, 0); }, 0, 0, 0},
        {"a frame first makes a design drawing", [&](cad::Database& db) {
             tt::AddFrame(db, 0, 0, "0");
             tt::AddReviewReference(db, 30, 999, present, 10);
         }, -2, 0, 0},
        {"a frame after the references too", [&](cad::Database& db) {
             tt::AddReviewReference(db, 30, 999, present, 10);
             tt::AddFrame(db, 0, 0, "0");
         }, -2, 30, 0},
        {"referenced file missing", [&](cad::Database& db) {
             tt::AddReviewReference(db, 30, 999, dir.file("gone.dxf"), 0);
         }, 1, 30, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cad::Editor ed(cad::Release::IntelliCAD);
        ed.newDocument();
        c.build(*ed.database());
        CTesselApp& app = tessel::TheApp();
        int id = 0;
        EXPECT_EQ(app.ScanReviewReferences(CTesselApp::ScanMode::Count, id), c.count);
        // Compared before the Check scan, which is handed the same variable.
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(app.ScanReviewReferences(CTesselApp::ScanMode::Check, id), c.check);
    }
}

// FollowDrawing keeps the app's review state while the drawing is the same and clears it once
// another one is current.
TEST(ReviewContext, StateBelongsToTheDrawing) {
    zt::TempDir dir("zunro-review");
    cad::Editor ed(cad::Release::IntelliCAD);
    ed.newDocument();
    // Each drawing has a file name of its own, a.dxf and b.dxf, before FollowDrawing sees it.
    ASSERT_EQ(ed.saveAs(dir.file("a.dxf")), cad::RTNORM);
    CTesselApp& app = tessel::TheApp();
    app.Reset();
    // This first call ties the state to a.dxf; values set before it could be cleared by it.
    app.FollowDrawing();
    app.reviewId = 12;
    app.reviewKind = 0;
    app.frameList.resize(2);
    app.FollowDrawing();
    EXPECT_EQ(app.reviewId, 12) << "the same drawing keeps its state";
    ed.newDocument();
    ASSERT_EQ(ed.saveAs(dir.file("b.dxf")), cad::RTNORM);
    app.FollowDrawing();
    EXPECT_EQ(app.reviewId, -1);
    EXPECT_EQ(app.reviewKind, -1);
    EXPECT_TRUE(app.frameList.empty());
}

class ReviewRefresh : public tt::TesselTest {};

// c:updateDwg on a framed design drawing: the user's flagged markup comes
// from the catalog, is attached under its block name where its insert was,
// and the refresh is recorded.
TEST_P(ReviewRefresh, MarkupsOfTheFramesComeFromTheCatalog) {
    // The rows form a chain: the frame's id 50 is the drfiles row, auditxref 3 belongs to file 50,
    // and the assign row ties user 17 to pid 7, the pid of that file.
    sql("INSERT INTO users (userid, firstname, specialty) VALUES (17, 'Li', 0)");
    sql("INSERT INTO drfiles (fid, name, pid, spec, create_by) VALUES (50, 'plan_50', 7, 1, 17)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 17, 2, 1)");
    sql("INSERT INTO auditxref (id, fid, userid, required, filename, fblob) VALUES (3, 50, 11, 9, 'm.dxf', " +
        blobLiteral("markup") + ")");
    // fileid 3 is the auditxref id and updateflag 1 marks it as waiting. fileflag is 0 for a
    // markup, and 1 in the later test where fileid names the drawing itself.
    sql("INSERT INTO relationxrefuser (id, fileid, fileflag, updateflag, userid) VALUES (1, 3, 0, 1, 17)");
    login("17");
    const std::string module = installModule(tt::Beside::Vaultdb);
    newHost();
    tt::AddFrame(*ed().database(), 0, 0, "50");
    // The block name is built from the id and the 9: _Strakvel_3_9. No old.dxf is written, which
    // brings the message at load.
    tt::AddReviewReference(*ed().database(), 3, 9, dir.file("old.dxf"), 200);
    run("UPDATEDWG\n", module);
    EXPECT_EQ(ed().failedCommands(), 0) << ed().history();
    // The load finds the markup's file missing and says so; the refresh fetches it.
    ASSERT_EQ(driver->Messages().size(), 1u);
    EXPECT_EQ(driver->Messages()[0].text, "无法找到当前图档所含有的设较审参照图档，请执行[同步刷新]命令以获取图档！");
    EXPECT_EQ(driver->Messages()[0].caption, "提示信息");

    cad::Database& db = *ed().database();
    cad::BlockTableRecord* b = db.block("_Strakvel_3_9");
    ASSERT_NE(b, nullptr);
    // In DXF block flags, bit 4 marks an external reference.
    EXPECT_EQ(b->flags & 4, 4);
    EXPECT_EQ(std::filesystem::path(b->xrefPath).filename(), "_Strakvel_3_9.dxf");
    std::ifstream in(b->xrefPath, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "markup");
    // After the refresh there must be one insert at the old place, not a second one beside it.
    int inserts = 0;
    for (cad::Handle h : db.modelSpace()->entities)
        if (auto* r = db.get<cad::BlockReference>(h); r && r->name == "_Strakvel_3_9") {
            ++inserts;
            EXPECT_EQ(r->position.x, 200);
        }
    EXPECT_EQ(inserts, 1);
    // The client ends a row with a newline. The flag at 0 shows that the markup is no longer
    // waiting.
    EXPECT_EQ(catalog().clientQuery("SELECT updateflag FROM relationxrefuser WHERE id = 1"), "0\n");
}

// The same user and file, but no assign, markup or relation rows. create_by names the user, and
// even so the refresh is refused.
TEST_P(ReviewRefresh, RefusedWithoutRelationToTheDrawing) {
    sql("INSERT INTO users (userid, firstname, specialty) VALUES (17, 'Li', 0)");
    sql("INSERT INTO drfiles (fid, name, pid, spec, create_by) VALUES (50, 'plan_50', 7, 1, 17)");
    login("17");
    const std::string module = installModule(tt::Beside::Vaultdb);
    newHost();
    tt::AddFrame(*ed().database(), 0, 0, "50");
    run("UPDATEDWG\n", module);
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"您不是当前设计图档的相关人员，无法进行当前操作！"});
}

ZT_INSTANTIATE_ENGINES(ReviewRefresh);

}  // namespace

namespace {

class ReviewDrawingRefresh : public tt::TesselTest {};

// A review drawing's reference to the whole design drawing: the newest
// version comes from the catalog and the attached file is one that stays.
TEST_P(ReviewDrawingRefresh, NewestVersionIsAttachedFromAFileThatStays) {
    sql("INSERT INTO users (userid, firstname, specialty) VALUES (17, 'Li', 0)");
    sql("INSERT INTO drfiles (fid, name, fileext, pid, spec, create_by, lastversion) "
        "VALUES (50, 'plan_50', 'dxf', 7, 1, 17, 0)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 17, 2, 1)");
    // lastversion 0 in drfiles matches this history row of version 0, whose blob is the content
    // expected below.
    sql("INSERT INTO drfilehistory (fid, version, fblob) VALUES (50, 0, " + blobLiteral("newest") + ")");
    sql("INSERT INTO relationxrefuser (id, fileid, fileflag, updateflag, userid) VALUES (1, 50, 1, 1, 17)");
    login("17");
    const std::string module = installModule(tt::Beside::Vaultdb);
    newHost();
    const std::string old = dir.file("old.dxf");
    // Here the old file exists, so the load has nothing to report and no message is expected.
    std::ofstream(old) << "old";
    // 50 is the drawing's own fid and 999 marks a whole-drawing reference, which gives the block
    // name _Strakvel_50_999.
    tt::AddReviewReference(*ed().database(), 50, 999, old, 300);
    run("UPDATEDWG\n", module);
    EXPECT_EQ(ed().failedCommands(), 0) << ed().history();
    EXPECT_TRUE(driver->Messages().empty()) << driver->MessageTexts().front();
    cad::BlockTableRecord* b = ed().database()->block("_Strakvel_50_999");
    ASSERT_NE(b, nullptr);
    // Asserted, since the folder listed at the end is taken from this path: with the old path it
    // would be the test's own folder.
    ASSERT_NE(b->xrefPath, old);
    std::ifstream in(b->xrefPath, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "newest") << b->xrefPath;
    EXPECT_EQ(catalog().clientQuery("SELECT updateflag FROM relationxrefuser WHERE id = 1"), "0\n");
    // Of what the refresh fetched, only the attached file stays in the temporary folder.
    std::vector<std::string> drawings;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(b->xrefPath).parent_path()))
        if (e.path().extension() == ".dxf") drawings.push_back(e.path().string());
    EXPECT_EQ(drawings, std::vector<std::string>{b->xrefPath});
}

ZT_INSTANTIATE_ENGINES(ReviewDrawingRefresh);

}  // namespace
