#pragma once
// One catalog, two hosts: what the tests that walk a drawing between the
// stamp module in drafthost as AutoCAD and Tessel in drafthost as IntelliCAD
// share. The catalog has the road's project, a reviewer (proof-checking
// speciality 3) and a drawing of another project first, so that no stored
// drawing's id is its markup's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/document.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "host.h"
#include "sigil_support.h"
#include "title_block_road.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"

namespace sigiltest {

inline constexpr int kReviewer = 902;

class BothHostsRoad : public TitleBlockRoad {
protected:
    void SetUp() override {
        TitleBlockRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The reviewer proof-checks (work stage 2) speciality 3 of the project.
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (902, '王五', 'ww', 0)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (10, 902, 2, 3)");
        // Drawings of another project came first: the stored drawing's id is
        // not the markup's.
        sql("INSERT INTO drfiles (fid, name, pid, spec) VALUES (40, '旧图', 99, 3)");
    }
    void TearDown() override {
        intellicad.reset();
        TitleBlockRoad::TearDown();
    }

    // The template as the stamp module's CSTAMP makes it and the project's
    // set, the stamp module loaded on the drawing.
    void stampTemplate() {
        drawFiles(Outline::FourLines);
        ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << host.editor().history();
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
        createTemplate();
        storeProjectSet(SetHandles::NoneForTheRest);
    }

    // The designer's road in the stamp module: the frame placed and checked
    // in; the stored frame drawing written to storedPath.
    void frameAndCheckIn() {
        stampTemplate();
        if (HasFatalFailure()) return;
        placeFrame();
        const std::vector<std::string> said = checkInFrames();
        ASSERT_FALSE(said.empty());
        ASSERT_EQ(said.back(), "1 图框入库");
        ASSERT_TRUE(writeStoredDrawing(storedPath));
        ASSERT_TRUE(host.modules().unload("Sigil2000.so"));
        driver.ClearMessages();
    }

    // drafthost as IntelliCAD, headless, with nothing loaded yet.
    cad::Editor& ted() {
        if (!intellicad) {
            cad::HostOptions opt;
            opt.release = cad::Release::IntelliCAD;
            opt.registered = false;
            opt.headless = true;
            intellicad = std::make_unique<cad::Host>(opt);
        }
        return intellicad->editor();
    }
    // The user at the workstation and the drawing open before a command.
    void as(int user, const std::string& path) {
        LogIn(user);
        SetSpecialty("3");
        ASSERT_EQ(ted().openDocument(path), cad::RTNORM) << path;
        driver.ClearMessages();
    }
    // Loads Tessel, which runs the script until the input is used up. The
    // module and the libraries it loads beside it are copies of this test's
    // own: a library loaded before in the process keeps the catalog it opened.
    void tessel(const std::string& script) {
        const std::string folder = dir.file("intellicad");
        if (!std::filesystem::exists(folder)) {
            std::filesystem::create_directories(folder);
            for (const char* file : {"Tessel.so", "Vaultdb.so", "Sheetguard.so"})
                std::filesystem::copy_file(zt::BinDir() + file, folder + "/" + file);
        }
        ted().input().pushScript(script);
        ASSERT_EQ(intellicad->modules().load(folder + "/Tessel.so"), cad::RTNORM) << ted().history();
        EXPECT_EQ(ted().failedCommands(), 0) << ted().history();
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    }

    // Tessel's STAMP: a lying sheet of the size button (1032 A0 to 1036 A4)
    // at 1 : scale, its lower left corner at the point, the road's name, the
    // number and the designer typed; the drawing saved.
    void tesselFrame(int sizeButton, cad::Point3d at, int scale, const std::string& number) {
        ted().makeCurrent();
        as(kRoadDesigner, drawing);
        driver.QueueDialog("CStampFrameDlg", [=](ui::Dialog& d) {
            d.PressButton(sizeButton);
            d.PressButton(1029);  // lying
            d.Item<ui::ComboBox>(1042)->SetCurSel(2);
            d.Item<ui::ComboBox>(1040)->SetWindowText("1");
            d.Item<ui::ComboBox>(1017)->SetWindowText(std::to_string(scale));
            auto* grid = d.Item<ui::GridCtrl>(1043);
            for (int r = 1; r < grid->GetRowCount(); ++r) {
                const std::string name = grid->GetItemText(r, 0);
                if (name == "图名") grid->UserEdit(r, 1, kRoadName);
                if (name == "图号") grid->UserEdit(r, 1, number);
                if (name == "设计人") grid->UserEdit(r, 1, "李四");
            }
            d.PressButton(ui::IDOK);
        });
        ted().input().pushScript("STAMP\n");
        ted().input().push(cad::InputItem::point_(at));
        tessel("");
        ASSERT_EQ(ted().save(), cad::RTNORM);
    }

    // Fstamp in the IntelliCAD host on the drawing, every row ticked and the
    // mode pressed; the messages shown.
    std::vector<std::string> tesselCheckIn(int modeButton) {
        ted().makeCurrent();
        as(kRoadDesigner, drawing);
        driver.QueueDialog("CFrameCheckinDlg", [modeButton](ui::Dialog& d) {
            d.PressButton(modeButton);
            auto* list = d.Item<ui::ListCtrl>(1053);
            for (int r = 0; r < list->GetItemCount(); ++r) list->SetCheck(r, true);
            d.PressButton(ui::IDOK);
        });
        driver.Answers({ui::IDOK, ui::IDOK, ui::IDOK});
        tessel("FSTAMP\n");
        return driver.MessageTexts();
    }

    // A review mark of the open drawing: an xrecord of the named-object
    // dictionary with its value in group 2.
    std::optional<std::string> mark(const char* key) {
        cad::Database& db = *ted().database();
        auto* rec = db.get<cad::XRecord>(db.namedObjects()->find(key));
        if (!rec) return std::nullopt;
        for (const cad::Group& g : rec->data)
            if (g.code == 2) return g.value;
        return std::string();
    }
    void setMark(const char* key, const std::string& value) {
        auto rec = std::make_unique<cad::XRecord>();
        rec->data = {cad::Group::str(2, value)};
        ted().database()->addToDictionary(ted().database()->namedObjects(), key, std::move(rec));
    }

    // The frame reference of the open drawing and the text of its attribute
    // tagged exactly tag; nullptr without a frame.
    cad::BlockReference* frameOf(const std::string& tag, std::string& value) {
        cad::Database& db = *ted().database();
        for (cad::Handle h : db.modelSpace()->entities)
            if (auto* r = db.get<cad::BlockReference>(h); r && sigil::ParseFrameBlockName(r->name, nullptr, nullptr, nullptr, nullptr)) {
                for (const cad::Attribute* a : db.attributes(*r))
                    if (a->tag == tag) value = a->text;
                return r;
            }
        return nullptr;
    }
    std::vector<cad::BlockReference*> insertsOf(const std::string& block) {
        cad::Database& db = *ted().database();
        std::vector<cad::BlockReference*> out;
        for (cad::Handle h : db.modelSpace()->entities)
            if (auto* r = db.get<cad::BlockReference>(h); r && !r->erased && r->name == block) out.push_back(r);
        return out;
    }
    std::string storedPath = dir.file("stored.dxf");
    std::unique_ptr<cad::Host> intellicad;
};

}  // namespace sigiltest
