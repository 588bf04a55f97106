// A drawing with two references, framed from CSTAMP's template and STAMP,
// checked in by FSTAMP three times as new versions, one reference changed
// before the third: each stored version fetches the reference files its own
// check-in stored, and a reference stored before with the same bytes is not
// stored again. On both engines.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/references.h"
#include "checkin_dialog.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "host.h"
#include "sigil_support.h"
#include "testing/fixtures.h"
#include "title_block_road.h"
#include "ui/list_ctrl.h"

namespace {

using namespace sigiltest;

class ReferenceVersionsTest : public TitleBlockRoad {
protected:
    // A referenced drawing: one line of that length.
    void drawReference(const std::string& name, double length) {
        cad::Database part;
        auto line = std::make_unique<cad::Line>();
        line->end = {length, 1000, 0};
        part.appendEntity(std::move(line));
        cad::writeDxfFile(part, dir.file(name + ".dxf"));
    }
    // A file's bytes, short enough to be shown when they differ.
    static std::string digest(const std::string& bytes) {
        return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
    }
    std::map<std::string, std::string> referenced() {
        return {{"ref1", digest(zt::ReadFile(dir.file("ref1.dxf")))}, {"ref2", digest(zt::ReadFile(dir.file("ref2.dxf")))}};
    }
    // Each fetched reference of the version, by the reference's own file
    // name, with its bytes.
    std::map<std::string, std::string> fetched(int fid, int version) {
        auto c = dbops::Conn::PerCall();
        std::vector<std::string> paths, names;
        dbops::FetchXrefFiles(c, fid, version, paths, names, false);
        std::map<std::string, std::string> out;
        for (size_t i = 0; i < paths.size(); ++i) {
            // The copy's name: 子图外部参照_<base>_<fid>_<version>_<counter>.
            const std::string name = names[i];
            const size_t from = name.find('_') + 1;
            out[name.substr(from, name.find('_', from) - from)] = digest(zt::ReadFile(paths[i]));
        }
        return out;
    }
};

TEST_P(ReferenceVersionsTest, EachVersionFetchesTheReferencesItsCheckInStored) {
    drawFiles(Outline::FourLines);
    drawReference("ref1", 5000);
    drawReference("ref2", 7000);
    {
        // Both references inside the sheet that STAMP places at (84100, 0).
        std::unique_ptr<cad::Database> plan = cad::readDxfFile(drawing);
        ASSERT_TRUE(plan);
        double x = 12000;
        for (const char* name : {"ref1", "ref2"}) {
            ASSERT_TRUE(cad::attachXref(*plan, name, dir.file(std::string(name) + ".dxf")));
            auto ref = std::make_unique<cad::BlockReference>();
            ref->name = name;
            ref->position = {x, 42000, 0};
            plan->appendEntity(std::move(ref));
            x += 10000;
        }
        cad::writeDxfFile(*plan, drawing);
    }
    ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << host.editor().history();
    ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    createTemplate();
    storeProjectSet(SetHandles::NoneForTheRest);
    placeFrame();

    // What each check-in found in the files it referenced.
    std::vector<std::map<std::string, std::string>> checkedIn;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("check-in " + std::to_string(k + 1));
        if (k == 2) drawReference("ref1", 9000);
        if (k > 0) {
            ASSERT_EQ(host.editor().closeDocument(), cad::RTNORM);
            ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
        }
        driver.ClearMessages();
        std::string mode;
        driver.QueueDialog("CCheckinDlg", [&](ui::Dialog& d) {
            d.PressButton(sigil::IDC_CI_ALL);
            // The references stay references of the stored drawing.
            d.CheckDlgButton(sigil::IDC_CI_BIND, 0);
            mode = d.Item<ui::ListCtrl>(sigil::IDC_CI_FRAMES)->GetItemText(0, 0);
            d.PressButton(ui::IDOK);
        });
        driver.Answers({ui::IDOK, ui::IDOK});
        ASSERT_EQ(host.editor().runCommand("FSTAMP"), cad::RTNORM) << host.editor().history();
        EXPECT_EQ(mode, k == 0 ? "新图/新图" : "新版本/旧图");
        ASSERT_FALSE(driver.MessageTexts().empty());
        EXPECT_EQ(driver.MessageTexts().back(), "1 图框入库");
        ASSERT_EQ(host.editor().save(), cad::RTNORM);
        checkedIn.push_back(referenced());
    }
    ASSERT_NE(checkedIn[2].at("ref1"), checkedIn[1].at("ref1"));
    const int fid = std::stoi(row("SELECT fid FROM drfiles WHERE pid = 10", 1).at(0));
    ASSERT_EQ(column("SELECT version FROM drfilehistory ORDER BY version", {}),
              (std::vector<std::string>{"0", "1", "2"}));

    for (int version = 0; version <= 2; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        EXPECT_EQ(fetched(fid, version), checkedIn[static_cast<size_t>(version)]);
    }
    // Two files the first time, none the second (the same bytes), the changed
    // one the third.
    EXPECT_EQ(column("SELECT filepath FROM drfilexref WHERE flag = 1 ORDER BY id", {}).size(), 3u);
}

ZT_INSTANTIATE_ENGINES(ReferenceVersionsTest);

}  // namespace
