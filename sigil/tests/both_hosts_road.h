#pragma once
// One catalog, two hosts: what the tests that walk a drawing between the
// stamp module in drafthost as AutoCAD and Tessel in drafthost as IntelliCAD
// share. The catalog has the road's project, a reviewer (proof-checking
// speciality 3) and a drawing of another project first, so that no stored
// drawing's id is its markup's.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/document.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "frames.h"
#include "host.h"
#include "sigil_support.h"
#include "template_list.h"
#include "testing/python.h"
#include "testing/widget_fit.h"
#include "title_block_road.h"
#include "ui/color_list_ctrl.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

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

    // The designer's road in the stamp module: the frame placed and checked
    // in; the stored frame drawing written to storedPath.
    void frameAndCheckIn() {
        frameTheDrawing();
        if (HasFatalFailure()) return;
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

    // Tessel's STAMP on the road's drawing as its designer: a lying sheet of
    // the size button (1032 A0 to 1036 A4) at 1 : scale, its lower left
    // corner at the point, the road's name, the number and the designer
    // typed; the drawing saved.
    void tesselFrame(int sizeButton, cad::Point3d at, int scale, const std::string& number,
                     std::map<std::string, std::string>* offered = nullptr) {
        ted().makeCurrent();
        as(kRoadDesigner, drawing);
        tesselStamp(2, at, sizeButton, scale, number, offered);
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
    // The stored drawing open in IntelliCAD: its frame, tagged tag, names
    // the drawing fid and stands where the check-in found it, at 84100,0.
    void expectStoredFrame(const std::string& tag, const std::string& fid) {
        ted().openDocument(storedPath);
        std::string file;
        cad::BlockReference* frame = frameOf(tag, file);
        ASSERT_TRUE(frame) << "the stored drawing holds the frame";
        EXPECT_EQ(file, fid);
        EXPECT_EQ(frame->position.x, 84100);
        EXPECT_EQ(frame->position.y, 0);
    }
    std::vector<cad::BlockReference*> insertsOf(const std::string& block) {
        cad::Database& db = *ted().database();
        std::vector<cad::BlockReference*> out;
        for (cad::Handle h : db.modelSpace()->entities)
            if (auto* r = db.get<cad::BlockReference>(h); r && !r->erased && r->name == block) out.push_back(r);
        return out;
    }
    // The reviewer's markup checked in: a new drawing made the review drawing
    // of the stored one, one annotation, AUSTAMP; the review drawing's path.
    std::string reviewAndCheckIn(const std::string& fid) {
        LogIn(kReviewer);
        SetSpecialty("3");
        ted().newDocument();
        EXPECT_EQ(ted().saveAs(dir.file("review.dxf")), cad::RTNORM);
        driver.QueueDialog("CGetAuditDwg", [fid](ui::Dialog& d) {
            auto* list = d.Item<ui::ListCtrl>(1124);
            EXPECT_EQ(list->GetItemCount(), 1);
            if (list->GetItemCount() > 0) {
                EXPECT_EQ(std::to_string(list->GetItemData(0)), fid);
            }
            // The drawing's row reads whole, its designer and date too.
            for (const auto& problem : zt::FitProblems(*d.widget()->window())) ADD_FAILURE() << problem;
            d.PressButton(ui::IDOK);
        });
        tessel("MKAUDIT\n");
        // The reviewer sees the design drawing attached by its base point.
        cad::Point3d base;
        if (const cad::BlockTableRecord* design = ted().database()->block("_Strakvel_" + fid + "_999"))
            base = design->basePoint;
        const auto seen = [&base](double x, double y) {
            return std::to_string(static_cast<long>(x - base.x)) + "," + std::to_string(static_cast<long>(y - base.y)) + "\n";
        };
        driver.QueueDialog("CRedlineDlg", [](ui::Dialog& d) {
            d.Item<ui::Edit>(1122)->SetWindowText("标高有误");
            d.PressButton(ui::IDOK);
        });
        driver.QueueDialog("CAuditStampDlg", [](ui::Dialog& d) {
            // The annotation's row reads whole, its time too.
            for (const auto& problem : zt::FitProblems(*d.widget()->window())) ADD_FAILURE() << problem;
            d.PressButton(ui::IDOK);
        });
        driver.Answer(ui::IDOK);
        // The arrow points at the plan's circle (centre 25000,25000, radius 5000)
        // as the reviewer sees it.
        tessel("MKAUDIT\n" + seen(30000, 25000) + seen(33000, 29000) + seen(36000, 29000) + "AUSTAMP\n");
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"入库成功！"});
        return ted().document()->path();
    }

    // Where the markup's arrow point lands in the designer's drawing saved at
    // path, and how far that is from the plan's circle, as ezdxf reads both:
    // "x y distance".
    std::string arrowOnDesign(const std::string& path, const std::string& block) {
        const std::string script =
            "import ezdxf,sys,math\n"
            "d=ezdxf.readfile(sys.argv[1])\n"
            "ins=[e for e in d.modelspace().query('INSERT') if e.dxf.name==sys.argv[2]][0]\n"
            "b=d.blocks.get(sys.argv[2])\n"
            "m=ezdxf.readfile(b.block.dxf.xref_path)\n"
            "p=[e for e in m.modelspace().query('LWPOLYLINE')][0].get_points('xy')[0]\n"
            "b0=m.header.get('$INSBASE',(0,0,0))\n"
            "x=ins.dxf.insert.x+p[0]-b0[0]; y=ins.dxf.insert.y+p[1]-b0[1]\n"
            "c=[e for e in d.modelspace().query('CIRCLE')][0]\n"
            "print('%.0f %.0f %.0f' % (x, y, abs(math.hypot(x-c.dxf.center.x, y-c.dxf.center.y)-c.dxf.radius)))\n";
        std::string out;
        zt::RunPython({"-c", script, path, block}, &out);
        return out;
    }
    // Tessel's STAMP on the open drawing: a lying sheet of the size button
    // (A1 unless told) at 1 : scale with the road's values, the chosen corner
    // (0 右下角, 2 左下角) at at; what the grid showed for each attribute
    // into offered.
    void tesselStamp(int corner, const cad::Point3d& at, int sizeButton = 1033, int scale = 100,
                     const std::string& number = kRoadDrawingNo,
                     std::map<std::string, std::string>* offered = nullptr) {
        driver.QueueDialog("CStampFrameDlg", [=](ui::Dialog& d) {
            d.PressButton(sizeButton);
            d.PressButton(1029);  // lying
            d.Item<ui::ComboBox>(1042)->SetCurSel(corner);
            d.Item<ui::ComboBox>(1040)->SetWindowText("1");
            d.Item<ui::ComboBox>(1017)->SetWindowText(std::to_string(scale));
            auto* grid = d.Item<ui::GridCtrl>(1043);
            for (int r = 1; r < grid->GetRowCount(); ++r) {
                const std::string name = grid->GetItemText(r, 0);
                if (name == "图名") grid->UserEdit(r, 1, kRoadName);
                if (name == "图号") grid->UserEdit(r, 1, number);
                if (name == "设计人") grid->UserEdit(r, 1, "李四");
                if (offered) (*offered)[name] = grid->GetItemText(r, 1);
            }
            d.PressButton(ui::IDOK);
        });
        ted().input().pushScript("STAMP\n");
        ted().input().push(cad::InputItem::point_(at));
        tessel("");
    }

    // Tessel's COMXREF on the open design drawing: the reviewer's markup is
    // listed off and switched on, which attaches it.
    void tesselRelatesMarkup() {
        bool listed = false;
        driver.QueueDialog("CComXrefDlg", [&](ui::Dialog& d) {
            auto* list = d.Item<ui::CColorListCtrl>(1091);
            ASSERT_EQ(list->GetItemCount(), 1);
            EXPECT_EQ(list->GetItemText(0, 4), "王五");
            EXPECT_EQ(list->GetItemImage(0, 1), 2);
            // The row reads whole, its time too.
            for (const auto& problem : zt::FitProblems(*d.widget()->window())) ADD_FAILURE() << problem;
            list->UserClick(0, 1);
            EXPECT_EQ(list->GetItemImage(0, 1), 1);
            listed = true;
            d.PressButton(ui::IDCANCEL);
        });
        tessel("COMXREF\n");
        EXPECT_TRUE(driver.MessageTexts().empty()) << driver.MessageTexts().front();
        EXPECT_TRUE(listed);
    }

    // FolioArx's reviewer (loaded in the AutoCAD host) on a new review
    // drawing: the stored drawing fid picked for proof-checking (mkAudit)
    // and one annotation drawn, on the plan's circle, nothing checked in.
    void folioMarkup(const std::string& fid) {
        auto& ed = host.editor();
        ASSERT_EQ(ed.newDocument(), cad::RTNORM);
        ASSERT_EQ(ed.saveAs(dir.file("folio-review.dxf")), cad::RTNORM);
        driver.QueueDialog("CGetAuditDwg", [&](ui::Dialog& d) {
            auto* tree = d.Item<ui::TreeCtrl>(1110);
            tree->UserClick(tree->GetChildItem(tree->GetRootItem()));
            auto* list = d.Item<ui::ListCtrl>(1059);
            ASSERT_EQ(list->GetItemCount(), 1);
            EXPECT_EQ(std::to_string(list->GetItemData(0)), fid);
            list->UserClick(0);
            d.PressButton(ui::IDOK);
        });
        ASSERT_EQ(ed.runCommand("mkAudit"), cad::RTNORM) << ed.history();
        for (cad::Point3d p : {cad::Point3d{30000, 25000, 0}, cad::Point3d{33000, 29000, 0}, cad::Point3d{36000, 29000, 0}})
            ed.input().pushPoint(p);
        driver.QueueDialog("CRedlineDlg", [](ui::Dialog& d) {
            d.SetDlgItemText(1147, "标高有误");
            d.PressButton(ui::IDOK);
        });
        ASSERT_EQ(ed.runCommand("mkAudit"), cad::RTNORM) << ed.history();
    }

    // FolioArx's COMXREF on the stored drawing written to path, in drafthost
    // as AutoCAD (a host of its own, the one the module then works in): the
    // markup switched on; the drawing saved.
    void folioRelatesMarkup(const std::string& path) {
        cad::Host autocad{cad::HostOptions{}};
        ASSERT_TRUE(writeStoredDrawing(path));
        LogIn(kRoadDesigner);
        ASSERT_EQ(autocad.modules().load(PluginPath("FolioArx2000.so")), cad::RTNORM) << autocad.editor().history();
        ASSERT_EQ(autocad.editor().openDocument(path), cad::RTNORM);
        bool folioListed = false;
        driver.QueueDialog("CComXrefDlg", [&](ui::Dialog& d) {
            auto* list = d.Item<ui::CColorListCtrl>(1145);
            ASSERT_EQ(list->GetItemCount(), 1);
            list->UserClick(0, 1);
            EXPECT_EQ(list->GetItemImage(0, 1), 1);
            folioListed = true;
            d.PressButton(ui::IDCANCEL);
        });
        driver.ClearMessages();
        ASSERT_EQ(autocad.editor().runCommand("COMXREF"), cad::RTNORM) << autocad.editor().history();
        EXPECT_TRUE(driver.MessageTexts().empty()) << driver.MessageTexts().front();
        EXPECT_TRUE(folioListed);
        ASSERT_EQ(autocad.editor().save(), cad::RTNORM);
        ASSERT_TRUE(autocad.modules().unload("FolioArx2000.so"));
    }

    std::string storedPath = dir.file("stored.dxf");
    std::unique_ptr<cad::Host> intellicad;
};

}  // namespace sigiltest
