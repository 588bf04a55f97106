#pragma once
// The fixture of the annotation tests: a reviewer (901, 王五) assigned to
// drawing 12 of project 7, its designer (902) and a user of nobody's
// project (904); stock remarks of two kinds; a review copy at level 9 with
// its design reference, open in a host with a build loaded.
#include <memory>
#include <string>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities/insert.h"
#include "folio_support.h"
#include "host.h"
#include "review/review_marks.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"

namespace foliotest {

class ReviewCopyTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (901, '王五', 'w5', 0, 1)");
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (902, '李四', 'l4', 0, 1)");
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (904, '钱七', 'q7', 0, 1)");
        sql("INSERT INTO projects (id, name, pstatus) VALUES (7, 'Plant', 1)");
        sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (7, 0, 'Plant')");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 901, 2, 1)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 902, 1, 1)");
        exec("INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, create_by, create_date) "
             "VALUES (12, 'plan12', 'dxf', 7, 1, 1, 902, ?)",
             {*win::DateTime::Parse("2024-03-05 10:20:30")});
        sql("INSERT INTO MContentType (id, TypeName) VALUES (1, '尺寸')");
        sql("INSERT INTO MContentType (id, TypeName) VALUES (2, '文字')");
        sql("INSERT INTO ModifyContent (id, ContentType, Contents) VALUES (1, 1, '尺寸缺失')");
        sql("INSERT INTO ModifyContent (id, ContentType, Contents) VALUES (2, 1, '尺寸错误')");
        sql("INSERT INTO ModifyContent (id, ContentType, Contents) VALUES (3, 2, '字高不对')");
        drawing = dir.path() + "/copy.dxf";
        writeReviewCopy();
        MakeBackupFolder();
        LogIn(901);
    }
    void TearDown() override {
        if (!driver.Faults().empty()) ADD_FAILURE() << driver.Faults().front();
        zt::DataLayerTest::TearDown();
    }
    // The review copy: its design reference, and the level mark when marked.
    void writeReviewCopy(bool marked = true) {
        cad::Database db;
        db.addBlock("_Strakvel_12_999");
        auto ref = std::make_unique<cad::BlockReference>();
        ref->name = "_Strakvel_12_999";
        db.appendEntity(std::move(ref));
        if (marked) folio::WriteReviewMark(db, folio::kReviewLevelKey, 9);
        cad::writeDxfFile(db, drawing);
    }
    // A host with the build (the 2000 one unless told) and the review copy
    // open, on the test's clock; the 2004 build runs in the 2004 host.
    std::unique_ptr<cad::Host> start(const std::string& plugin = "FolioArx2000.so") {
        cad::HostOptions options;
        if (plugin == "FolioArx2004.so") options.release = cad::Release::R2004;
        auto host = std::make_unique<cad::Host>(options);
        EXPECT_EQ(host->modules().load(PluginPath(plugin.c_str())), cad::RTNORM) << host->editor().history();
        EXPECT_EQ(host->editor().openDocument(drawing), cad::RTNORM);
        host->editor().setClock(&clock);
        return host;
    }
    cad::ManualClock clock;
    zt::TempDir dir{"folio-review-copy"};
    std::string drawing;
    ui::TestDriver driver;
};

}  // namespace foliotest
