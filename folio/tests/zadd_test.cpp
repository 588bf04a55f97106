// ZADD: the selected objects block-written into the module's temporary
// drawing for the bookshelf, and the texts of a cancel and of nothing chosen.
#include "cad/editor.h"
#include "cad/entities/curves.h"
#include "folio_support.h"
#include "host.h"
#include "shell/handlers.h"
#include "shell/module.h"
#include "testing/fixtures.h"

namespace {

// Fixture that calls the ZADD code directly, without loading a plug-in. The module's state and the
// shelf dialog hook are shared by the process, so they are reset around each test. The host
// supplies the selection and the prompts from its input queue, and watchShelf() stands in for the
// dialog and records what it would find.
class ZaddTest : public ::testing::Test {
protected:
    void SetUp() override {
        foliotest::UseFolders(dir.path());
        folio::State() = folio::ModuleState{};
        ASSERT_EQ(host.editor().newDocument(), cad::RTNORM);
        // Lines with different ends, so a test can choose two of three and tell a partial
        // selection from the whole drawing.
        for (int i = 0; i < 3; ++i) {
            auto line = std::make_unique<cad::Line>();
            line->end = {10.0 + i, 0, 0};
            ids.push_back(host.editor().addEntity(std::move(line))->id());
        }
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be dropped before the fixture is destroyed.
        folio::BookShelfDialog() = nullptr;
        folio::State() = folio::ModuleState{};
    }
    // The temporary drawing as the shelf dialog finds it: its lines and base.
    void watchShelf() {
        folio::BookShelfDialog() = [this] {
            shelved = true;
            // The temporary drawing exists while the hook runs and is gone afterwards, so its
            // contents are copied into the fixture here.
            auto* db = folio::State().moduleTempDb.get();
            ASSERT_NE(db, nullptr);
            lines = 0;
            for (cad::Handle h : db->modelSpace()->entities)
                if (db->get<cad::Line>(h)) ++lines;
            base = db->insertionBase();
        };
    }
    zt::TempDir dir{"folio-zadd"};
    cad::Host host{cad::HostOptions{}};
    std::vector<cad::ObjectId> ids;
    bool shelved = false;
    int lines = -1;
    cad::Point3d base{-1, -1, -1};
};

TEST_F(ZaddTest, TheSelectionIsBlockWrittenAtTheBasePointOrTheOrigin) {
    auto& ed = host.editor();
    watchShelf();
    struct Case {
        bool enter;  // Enter at the base point prompt
        cad::Point3d picked;
        cad::Point3d wantBase;
    } cases[] = {{true, {}, {0, 0, 0}}, {false, {5, 7, 0}, {5, 7, 0}}};
    for (const Case& c : cases) {
        shelved = false;
        ed.clearHistory();
        // The first Enter closes the selection. The next input answers the base point prompt: a
        // second Enter gives (0, 0, 0), a point gives itself.
        ed.input().push(cad::InputItem::selection({ids[0], ids[2]}));
        ed.input().pushEnter();
        if (c.enter) ed.input().pushEnter();
        else ed.input().pushPoint(c.picked);
        folio::AddSelectionToShelf();
        EXPECT_TRUE(shelved);
        EXPECT_EQ(lines, 2);
        EXPECT_TRUE(cad::isEqual(base, c.wantBase)) << base.x << "," << base.y;
        EXPECT_NE(ed.history().find("选取成功\n"), std::string::npos) << ed.history();
        EXPECT_NE(ed.history().find("所选的对象数为: 2 \n"), std::string::npos) << ed.history();
        EXPECT_NE(ed.history().find("请选择基点[原点]:"), std::string::npos);
        EXPECT_EQ(folio::State().moduleTempDb, nullptr);  // gone after the dialog
    }
}

// Runs four times on one module state: cancelled selection, empty selection, cancelled base point,
// cancelled selection again. The shelf must not open in the first three.
TEST_F(ZaddTest, ACancelOrAnEmptySelectionSaysSoAndTheNextRunClearsALeftover) {
    auto& ed = host.editor();
    watchShelf();
    ed.input().pushCancel();
    folio::AddSelectionToShelf();
    EXPECT_NE(ed.history().find("操作取消\n"), std::string::npos) << ed.history();
    ed.clearHistory();
    ed.input().pushEnter();  // nothing chosen
    folio::AddSelectionToShelf();
    EXPECT_NE(ed.history().find("选取成功\n所选为空\n"), std::string::npos) << ed.history();
    // A cancel at the base point leaves the temporary drawing for the next run.
    ed.input().push(cad::InputItem::selection({ids[1]}));
    ed.input().pushEnter();
    ed.input().pushCancel();
    folio::AddSelectionToShelf();
    EXPECT_NE(folio::State().moduleTempDb, nullptr);
    EXPECT_FALSE(shelved);
    // This run stops at the selection, yet the leftover is gone, so the clearing comes before the
    // prompt.
    ed.input().pushCancel();
    folio::AddSelectionToShelf();
    EXPECT_EQ(folio::State().moduleTempDb, nullptr);
}

}  // namespace
