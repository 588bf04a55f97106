// External references as modules change them: the quiet attach under a
// block name, reloading a name that holds one, unload and reload, erasing a
// definition, -XREF's Unload, Reload and Detach, and the path in the file.
#include <gtest/gtest.h>

#include <filesystem>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities/curves.h"
#include "cad/operations.h"
#include "cad/references.h"
#include "cad/xrefs.h"
#include "host.h"
#include "test_util.h"

namespace {

class XrefCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = cadtest::tempDir();
        // The drafthost it starts keeps its registry here, never the user's
        // that other tests and programs share.
        ::setenv("ZUNRO_REGISTRY_DIR", dir.c_str(), 1);
        ::setenv("ZUNRO_TEMP_DIR", dir.c_str(), 1);
        writePart(dir + "/part.dxf", 4);
        ASSERT_EQ(ed.newDocument(), cad::RTNORM);
        ed.clearHistory();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // A drawing of n lines side by side, 10 units apart.
    static void writePart(const std::string& path, int n) {
        cad::Database part;
        for (int i = 0; i < n; ++i) {
            auto l = std::make_unique<cad::Line>();
            l->start = {10.0 * i, 0, 0};
            l->end = {10.0 * i, 50, 0};
            part.appendEntity(std::move(l));
        }
        cad::writeDxfFile(part, path);
    }
    cad::Database& db() { return *ed.database(); }
    size_t refsTo(const std::string& name) { return cad::blockReferencesTo(db(), name).size(); }
    cad::Editor ed;
    std::string dir;
};

TEST_F(XrefCallsTest, AQuietAttachInsertsOneReferenceAtTheOriginAndAnAttachAgainReloads) {
    ASSERT_EQ(cad::xrefAttach(ed, dir + "/part.dxf", "_Strakvel_12_999"), cad::RTNORM);
    cad::BlockTableRecord* block = db().block("_Strakvel_12_999");
    ASSERT_TRUE(block && block->isXref());
    EXPECT_EQ(block->xrefPath, dir + "/part.dxf");
    EXPECT_EQ(block->entities.size(), 4u);
    auto* ref = dynamic_cast<cad::BlockReference*>(ed.lastEntity());
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->name, "_Strakvel_12_999");
    EXPECT_TRUE(cad::isEqual(ref->position, {0, 0, 0}));
    EXPECT_TRUE(cad::isEqual(ref->scale, {1, 1, 1}));
    EXPECT_DOUBLE_EQ(ref->rotation, 0);
    EXPECT_EQ(ed.history(), "");  // quiet

    // The same name again, from a file that changed: the content is the new
    // file's, the reference is the one there was.
    writePart(dir + "/part2.dxf", 2);
    ASSERT_EQ(cad::xrefAttach(ed, dir + "/part2.dxf", "_Strakvel_12_999"), cad::RTNORM);
    EXPECT_EQ(db().block("_Strakvel_12_999")->entities.size(), 2u);
    EXPECT_EQ(db().block("_Strakvel_12_999")->xrefPath, dir + "/part2.dxf");
    EXPECT_EQ(refsTo("_Strakvel_12_999"), 1u);
    EXPECT_DOUBLE_EQ(cad::geometricExtents(db(), ref->id())->max.x, 10);

    // Refused, and nothing changes: a missing file (new name or a reload) and
    // an ordinary block's name.
    const size_t entities = db().modelSpace()->entities.size();
    EXPECT_EQ(cad::xrefAttach(ed, dir + "/gone.dxf", "OTHER"), cad::RTERROR);
    EXPECT_FALSE(db().block("OTHER"));
    EXPECT_EQ(cad::xrefAttach(ed, dir + "/gone.dxf", "_Strakvel_12_999"), cad::RTERROR);
    EXPECT_EQ(db().block("_Strakvel_12_999")->entities.size(), 2u);
    EXPECT_EQ(db().block("_Strakvel_12_999")->xrefPath, dir + "/part2.dxf");
    db().addBlock("PLAIN");
    EXPECT_EQ(cad::xrefAttach(ed, dir + "/part.dxf", "PLAIN"), cad::RTERROR);
    EXPECT_FALSE(db().block("PLAIN")->isXref());
    EXPECT_EQ(db().modelSpace()->entities.size(), entities);
    EXPECT_EQ(ed.history(), "");
}

TEST_F(XrefCallsTest, UnloadKeepsDefinitionAndReferencesAndDrawsNothingUntilReload) {
    ASSERT_EQ(cad::xrefAttach(ed, dir + "/part.dxf", "PART"), cad::RTNORM);
    const cad::ObjectId ref = ed.lastEntity()->id();
    ASSERT_EQ(cad::xrefUnload(ed, "PART"), cad::RTNORM);
    ASSERT_TRUE(db().block("PART"));
    EXPECT_TRUE(db().block("PART")->entities.empty());
    EXPECT_EQ(refsTo("PART"), 1u);
    EXPECT_FALSE(cad::geometricExtents(db(), ref));  // nothing drawn

    // Saved unloaded, the file still names its path.
    ASSERT_EQ(ed.saveAs(dir + "/host.dxf"), cad::RTNORM);
    EXPECT_TRUE(cad::readDxfFile(dir + "/host.dxf")->block("PART")->entities.empty());

    ASSERT_EQ(cad::xrefReload(ed, "PART"), cad::RTNORM);
    EXPECT_EQ(db().block("PART")->entities.size(), 4u);
    EXPECT_DOUBLE_EQ(cad::geometricExtents(db(), ref)->max.x, 30);

    // A reload whose file is gone leaves the content there was.
    std::filesystem::rename(dir + "/part.dxf", dir + "/away.dxf");
    EXPECT_EQ(cad::xrefReload(ed, "PART"), cad::RTERROR);
    EXPECT_EQ(db().block("PART")->entities.size(), 4u);
    // Names that are no external reference.
    db().addBlock("PLAIN");
    for (const char* name : {"PLAIN", "NONE"}) {
        EXPECT_EQ(cad::xrefUnload(ed, name), cad::RTERROR) << name;
        EXPECT_EQ(cad::xrefReload(ed, name), cad::RTERROR) << name;
        EXPECT_EQ(cad::xrefDetach(ed, name), cad::RTERROR) << name;
    }
}

TEST_F(XrefCallsTest, ABlockDefinitionIsErasedOnlyWithoutReferences) {
    ASSERT_EQ(cad::xrefAttach(ed, dir + "/part.dxf", "PART"), cad::RTNORM);
    // A reference inside another block counts as well.
    cad::BlockTableRecord* holder = db().addBlock("HOLDER");
    auto inner = std::make_unique<cad::BlockReference>();
    inner->name = "part";
    db().appendEntity(holder, std::move(inner));
    EXPECT_FALSE(cad::eraseBlockDefinition(db(), "PART"));
    db().erase(ed.lastEntity()->handle);
    EXPECT_FALSE(cad::eraseBlockDefinition(db(), "PART"));
    EXPECT_TRUE(cad::eraseBlockDefinition(db(), "HOLDER"));
    EXPECT_TRUE(cad::eraseBlockDefinition(db(), "PART"));
    EXPECT_FALSE(db().block("PART"));
    EXPECT_FALSE(cad::eraseBlockDefinition(db(), "PART"));
    EXPECT_FALSE(cad::eraseBlockDefinition(db(), "*Model_Space"));
}

TEST_F(XrefCallsTest, TheXrefCommandUnloadsReloadsAndDetaches) {
    ASSERT_EQ(cad::xrefAttach(ed, dir + "/part.dxf", "PART"), cad::RTNORM);
    ASSERT_EQ(cad::xrefAttach(ed, dir + "/part.dxf", "SECOND"), cad::RTNORM);
    struct Step {
        std::vector<std::string_view> tokens;
        int status;
        size_t partEntities, partRefs;
        bool secondThere;
    } steps[] = {
        {{"-XREF", "U", "PART, SECOND"}, cad::RTNORM, 0, 1, true},
        {{"-XREF", "Reload", "part"}, cad::RTNORM, 4, 1, true},
        {{"-XREF", "D", "SECOND"}, cad::RTNORM, 4, 1, false},
        {{"-XREF", "D", "SECOND"}, cad::RTERROR, 4, 1, false},
    };
    for (const Step& s : steps) {
        std::vector<cad::InputItem> tokens;
        for (auto t : s.tokens) tokens.push_back(cad::InputItem::text_(std::string(t)));
        EXPECT_EQ(ed.command(tokens), s.status) << s.tokens[1];
        ASSERT_TRUE(db().block("PART"));
        EXPECT_EQ(db().block("PART")->entities.size(), s.partEntities) << s.tokens[1];
        EXPECT_EQ(refsTo("PART"), s.partRefs) << s.tokens[1];
        EXPECT_EQ(db().block("SECOND") != nullptr, s.secondThere) << s.tokens[1];
    }
    EXPECT_NE(ed.history().find("No xref \"SECOND\" could be detached."), std::string::npos) << ed.history();
    EXPECT_TRUE(refsTo("SECOND") == 0);
}

TEST_F(XrefCallsTest, TheFileKeepsTheReferencePathAndTheHostResolvesItAgain) {
    // Through the real host: attach by script, save; the independent reader
    // sees the external reference with its path and the one reference.
    const std::string out = dir + "/out.dxf", script = dir + "/run.scr";
    cadtest::writeFile(script, "-xref\n\n" + dir + "/part.dxf\n0,0\n-xref\nU\npart\n-xref\nR\npart\nsaveas\n\n" + out +
                                   "\n");
    const std::string cmd = zt::BinDir() + "drafthost --release 2000 --script '" + script + "' >'" + dir +
                            "/log.txt' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cadtest::readFile(dir + "/log.txt");
    const std::string check = cadtest::ezdxfCheck(out);
    EXPECT_NE(check.find(R"("errors": [])"), std::string::npos) << check;
    EXPECT_NE(check.find(R"("xrefs": {"part": ")" + dir + R"(/part.dxf"})"), std::string::npos) << check;
    EXPECT_NE(check.find(R"("insert": [0.0, 0.0, 0.0], "layer": "0", "name": "part")"), std::string::npos) << check;
    cad::Editor other;
    ASSERT_EQ(other.openDocument(out), cad::RTNORM);
    EXPECT_EQ(other.database()->block("part")->entities.size(), 4u);
}

// A drawing whose reference DETAIL is stored relative, as "detail.dxf" beside
// it, saved to a copy in another folder and autosaved: the working drawing
// keeps its name and path, so DETAIL is still found beside it.
class RelativeXrefTest : public XrefCallsTest {
protected:
    void SetUp() override {
        XrefCallsTest::SetUp();
        writePart(dir + "/detail.dxf", 3);
        cad::Database host;
        cad::BlockTableRecord* block = cad::attachXref(host, "DETAIL", dir + "/detail.dxf");
        ASSERT_TRUE(block);
        block->xrefPath = "detail.dxf";
        auto ref = std::make_unique<cad::BlockReference>();
        ref->name = "DETAIL";
        host.appendEntity(std::move(ref));
        cad::writeDxfFile(host, dir + "/host.dxf");
        std::filesystem::create_directories(dir + "/other");
    }
    // The stored drawing's DETAIL: its path and how many entities it has once
    // the file is opened again.
    std::pair<std::string, size_t> storedDetail(const std::string& path) {
        auto stored = cad::readDxfFile(path);
        cad::BlockTableRecord* block = stored->block("DETAIL");
        if (!block) return {"", 0};
        const std::string xrefPath = block->xrefPath;
        cad::Editor reader;
        if (reader.openDocument(path) != cad::RTNORM || !reader.database()->block("DETAIL")) return {xrefPath, 0};
        return {xrefPath, reader.database()->block("DETAIL")->entities.size()};
    }
};

TEST_F(RelativeXrefTest, ASaveToAnotherNameLeavesTheReferenceFoundBesideTheDrawing) {
    // Through the real program, where the drawing opens and the copy goes
    // to a folder of its own; the drawing is then saved under its own name.
    cadtest::writeFile(dir + "/run.scr",
                       "-XREF\nReload\nDETAIL\nSAVE\nother/copy.dxf\n-XREF\nReload\nDETAIL\nLINE\n0,0\n1,1\n\nQSAVE\n");
    const std::string cmd = "cd '" + dir + "' && " + zt::BinDir() +
                            "drafthost --no-registered --open host.dxf --script run.scr >log.txt 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string log = cadtest::readFile(dir + "/log.txt");
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("could be reloaded"), std::string::npos) << log;
    EXPECT_EQ(storedDetail(dir + "/other/copy.dxf"), (std::pair<std::string, size_t>{"detail.dxf", 0}))
        << "the copy refers as the drawing does";
    // QSAVE wrote the drawing where it was opened, with the line and DETAIL
    // whole beside it; the copy has no line.
    EXPECT_EQ(storedDetail(dir + "/host.dxf"), (std::pair<std::string, size_t>{"detail.dxf", 3}));
    EXPECT_EQ(cad::readDxfFile(dir + "/host.dxf")->modelSpace()->entities.size(), 2u);
    EXPECT_EQ(cad::readDxfFile(dir + "/other/copy.dxf")->modelSpace()->entities.size(), 1u);
}

TEST_F(RelativeXrefTest, AnAutosaveLeavesTheReferenceFoundBesideTheDrawing) {
    cad::HostOptions options;
    options.registered = false;
    options.open = dir + "/host.dxf";
    ::setenv("ZUNRO_REGISTRY_DIR", dir.c_str(), 1);
    cad::Host host(options);
    ASSERT_TRUE(host.start());
    cad::Editor& e = host.editor();
    cad::ManualClock clock;
    e.setClock(&clock);
    ASSERT_EQ(e.sysvars().set("SAVEFILEPATH", dir + "/other"), cad::RTNORM);
    ASSERT_EQ(e.sysvars().set("SAVETIME", 1), cad::RTNORM);
    e.input().pushScript("LINE\n0,0\n1,1\n\n");
    ASSERT_EQ(host.runQueued(), 0) << e.history();
    clock.advance(std::chrono::minutes(2));
    ASSERT_TRUE(e.pollTimers());
    const std::string autosaved = cad::Editor::autosaveName(dir + "/other", "host.dxf");
    ASSERT_EQ(*e.sysvars().getString("SAVEFILE"), autosaved);
    EXPECT_EQ(e.database()->path, dir + "/host.dxf");
    EXPECT_EQ(*e.sysvars().getString("DWGPREFIX"), dir + "/");
    e.clearHistory();
    e.input().pushScript("-XREF\nReload\nDETAIL\n");
    EXPECT_EQ(host.runQueued(), 0) << e.history();
    EXPECT_EQ(e.history().find("could be reloaded"), std::string::npos) << e.history();
    EXPECT_EQ(e.database()->block("DETAIL")->entities.size(), 3u);
    EXPECT_EQ(storedDetail(autosaved).first, "detail.dxf");
}

}  // namespace
