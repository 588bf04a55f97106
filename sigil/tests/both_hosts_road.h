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
#include "ui/dialog.h"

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
