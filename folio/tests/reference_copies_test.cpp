// The reference drawings that travel with a drawing: one copy per insertion
// under its own running number in the module's temporary folder, a saved
// copy that points at the copies while the drawing keeps its sources; a
// reference without its folder named and left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/entities/insert.h"
#include "cad/references.h"
#include "cad/tables.h"
#include "collab/book_shelf_dlg.h"
#include "collab/reference_files.h"
#include "collab/send_inter_dlg.h"
#include "dbops/settings/registry.h"
#include "dbops/sql/conn.h"
#include "query/query_pattern.h"
#include "shell/module.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/tree_ctrl.h"
#include "win/registry.h"
#include "folio_support.h"
#include "host.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"

namespace {

namespace fs = std::filesystem;

// A drawing saved in work/ with the references each case attaches; the
// sources lie in proj/ and, for one, only beside the drawing.
class CollectXrefPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        foliotest::UseFolders(dir.path());
        fs::create_directories(dir.path() + "/proj");
        fs::create_directories(dir.path() + "/work");
        foliotest::WriteDrawing(plan, 2);
        foliotest::WriteDrawing(copyOfCopy, 3);
        foliotest::WriteDrawing(dir.path() + "/work/local.dxf", 4);
        foliotest::WriteDrawing(drawing, 0);
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    }
    void TearDown() override {
        if (!driver.Faults().empty()) ADD_FAILURE() << driver.Faults().front();
    }
    cad::Database& db() { return *host.editor().database(); }
    // An external reference block of that name to path, inserted once in
    // each space named ("M" model, "P" paper); its stored path is then storedAs.
    void reference(const std::string& name, const std::string& path, const std::string& spaces,
                   const std::string& storedAs = {}) {
        cad::BlockTableRecord* block = cad::attachXref(db(), name, path);
        ASSERT_NE(block, nullptr) << path;
        if (!storedAs.empty()) block->xrefPath = storedAs;
        for (char s : spaces) {
            auto ref = std::make_unique<cad::BlockReference>();
            ref->name = name;
            db().appendEntity(s == 'P' ? db().paperSpace() : db().modelSpace(), std::move(ref));
        }
    }
    std::string stored(const std::string& block) { return db().block(block)->xrefPath; }
    zt::TempDir dir{"folio-xref-copies"};
    std::string plan = dir.path() + "/proj/plan.dxf";
    std::string copyOfCopy = dir.path() + "/proj/母图外部参照_plan_12_0_3.dxf";
    std::string drawing = dir.path() + "/work/host.dxf";
    cad::Host host{cad::HostOptions{}};
    ui::TestDriver driver;
};

TEST_F(CollectXrefPathsTest, EachInsertionGetsItsCopyAndTheSavedCopyPointsAtThem) {
    const std::string temp = foliotest::TempFolder();
    struct Case {
        const char* what;
        std::function<void()> attach;
        int owner;
        std::vector<std::string> names;
        std::vector<int> lines;                                     // of each copy
        std::vector<std::pair<std::string, std::string>> savedPaths;  // block, path it is saved with
        const char* message;
    } cases[] = {
        {"no reference", [] {}, 5, {}, {}, {}, nullptr},
        {"model and paper space", [&] { reference("PLAN", plan, "MP"); }, 12,
         {"母图外部参照_plan_12_0_0.dxf", "母图外部参照_plan_12_0_1.dxf"}, {2, 2},
         // One block inserted twice points at the copy of its last insertion.
         {{"PLAN", temp + "母图外部参照_plan_12_0_1.dxf"}}, nullptr},
        {"a copy of a copy", [&] { reference("OLD", copyOfCopy, "M"); }, 30, {"母图外部参照_plan_30_0_0.dxf"}, {3},
         {{"OLD", temp + "母图外部参照_plan_30_0_0.dxf"}}, nullptr},
        {"only beside the drawing",
         [&] { reference("LOCAL", dir.path() + "/work/local.dxf", "M", dir.path() + "/gone/local.dxf"); }, 8,
         {"母图外部参照_local_8_0_0.dxf"}, {4}, {{"LOCAL", temp + "母图外部参照_local_8_0_0.dxf"}}, nullptr},
        {"one without its folder",
         [&] {
             reference("BARE", plan, "M", "plan.dxf");
             reference("PLAN", plan, "P");
         },
         9, {"母图外部参照_plan_9_0_0.dxf"}, {2}, {{"PLAN", temp + "母图外部参照_plan_9_0_0.dxf"}, {"BARE", "plan.dxf"}},
         "您在插入外部参照时没有选择保留路径，外部参照plan.dxf无法写入数据库\n下次浏览该图时将无法显示外部参照！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        foliotest::WriteDrawing(drawing, 0);
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
        c.attach();
        std::map<std::string, std::string> before;
        for (const auto& [block, copy] : c.savedPaths) before[block] = stored(block);
        driver.ClearMessages();
        if (c.message) driver.Answer(ui::IDOK);
        const std::string saved = dir.path() + "/saved.dxf";
        fs::remove(saved);
        std::vector<std::string> names{"kept"};
        EXPECT_TRUE(folio::CollectXrefPaths(db(), names, saved, c.owner));
        std::vector<std::string> want{"kept"};
        want.insert(want.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(names, want);
        for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(foliotest::LineCount(temp + c.names[i]), c.lines[i]);
        EXPECT_EQ(driver.MessageTexts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        // The saved copy, read back, points at the copies; the drawing at its sources.
        ASSERT_TRUE(fs::exists(saved));
        auto back = cad::readDxfFile(saved);
        for (const auto& [block, copy] : c.savedPaths) {
            ASSERT_NE(back->block(block), nullptr) << block;
            EXPECT_EQ(back->block(block)->xrefPath, copy) << block;
            EXPECT_EQ(stored(block), before[block]) << block;
        }
        EXPECT_EQ(host.editor().document()->path(), drawing);
    }
}

// A copy is named by the rule the stamp module's check-in names its copies
// by: an earlier copy (a name that starts with a prefix and ends in three
// numbers) gives its source's base, any other name is kept whole.
TEST_F(CollectXrefPathsTest, ACopyIsNamedFromItsSourceByTheCatalogsRule) {
    struct Case {
        const char* file;  // the reference's file in proj/, without ".dxf"
        int form;
        const char* name;
    } cases[] = {
        {"plan", 1, "母图外部参照_plan_12_0_0.dxf"},
        {"plan", 0, "子图外部参照_plan_12_0_0.dxf"},
        {"母图外部参照_plan_12_0_3", 1, "母图外部参照_plan_12_0_0.dxf"},
        {"子图外部参照_my_plan_7_0_11", 1, "母图外部参照_my_plan_12_0_0.dxf"},
        {"母图外部参照_x", 1, "母图外部参照_母图外部参照_x_12_0_0.dxf"},  // too few numbers: not a copy's
        {"母图外部参照_1_2_3", 1, "母图外部参照_母图外部参照_1_2_3_12_0_0.dxf"},  // no base left
        {"旧母图外部参照_a_1_2_3", 0, "子图外部参照_旧母图外部参照_a_1_2_3_12_0_0.dxf"},  // a prefix inside
        {"a_b_c", 1, "母图外部参照_a_b_c_12_0_0.dxf"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.path() + "/proj/" + c.file + ".dxf";
        foliotest::WriteDrawing(path, 1);
        const std::string block = "B" + std::to_string(n++);
        reference(block, path, "M");
        std::vector<cad::ObjectId> blocks;
        std::vector<std::string> sources, names;
        int running = 0;
        folio::CopyXrefOfInsert(db(), db().get<cad::Entity>(db().modelSpace()->entities.back())->id(), blocks, sources, names, 12, 0,
                                running, c.form);
        EXPECT_EQ(names, std::vector<std::string>{c.name});
        EXPECT_EQ(sources, std::vector<std::string>{path});
        EXPECT_EQ(running, 1);
    }
}

TEST_F(CollectXrefPathsTest, TheDrawingsPathAndWhetherItWasEverSaved) {
    std::string path;
    EXPECT_EQ(folio::GetDwgPathVars(path), 0);
    EXPECT_EQ(path, drawing);
    ASSERT_EQ(host.editor().newDocument(), cad::RTNORM);
    path.clear();
    EXPECT_EQ(folio::GetDwgPathVars(path), 1);
    const std::string prefix = host.editor().sysvars().getString("DWGPREFIX").value_or("");
    EXPECT_EQ(path, prefix + host.editor().sysvars().getString("DWGNAME").value_or(""));
    EXPECT_FALSE(path.empty());
}

namespace roads {

// A designer's drawing whose reference detail.dxf is attached twice (REF and
// REF2, one insertion each), put on the bookshelf with ZADD and sent with
// ZINTER in a host with the 2000 build (and the stamp module) loaded.
class ReferenceRoadTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES "
            "(701, '王工', 'wang', 0, 0), (702, '李工', 'li', 1, 0)");
        sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (4, 0, '平面', 3, 702)");
        sql("INSERT INTO projects (id, name, pstatus) VALUES (7, 'Plant', 0)");
        sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (7, 0, 'Plant')");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 701, 1, 1), (7, 702, 1, 1)");
        sql("INSERT INTO roles (id, name) VALUES (77, 'r77')");
        sql("INSERT INTO role_user (roleid, userid) VALUES (77, 702)");
        sql("INSERT INTO role_right (rightid, roleid) VALUES (82, 77)");
        ui::EnsureApplication();
        foliotest::LogIn(702);
        foliotest::MakeBackupFolder();
        folio::State() = folio::ModuleState{};
        foliotest::WriteDrawing(refPath, 2);
        foliotest::WriteDrawing(drawing, 0);
    }
    void TearDown() override {
        if (!driver.Faults().empty()) ADD_FAILURE() << driver.Faults().front();
        for (const char* m : {"FolioArx2000.so", "Sigil2000.so"}) host.modules().unload(m);
        folio::State() = folio::ModuleState{};
        zt::DataLayerTest::TearDown();
    }
    void start(bool withStampModule = false) {
        if (withStampModule) {
            ASSERT_EQ(host.modules().load(foliotest::PluginPath("Sigil2000.so")), cad::RTNORM) << ed().history();
        }
        ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM) << ed().history();
        ASSERT_EQ(ed().openDocument(drawing), cad::RTNORM);
        cad::Database& db = *ed().database();
        auto line = std::make_unique<cad::Line>();
        line->end = {10, 5, 0};
        picked.push_back(ed().addEntity(std::move(line))->id());
        for (const char* name : {"REF", "REF2"}) {
            ASSERT_NE(cad::attachXref(db, name, refPath), nullptr);
            auto ref = std::make_unique<cad::BlockReference>();
            ref->name = name;
            picked.push_back(ed().addEntity(std::move(ref))->id());
        }
    }
    cad::Editor& ed() { return host.editor(); }
    void zadd(const std::string& name) {
        driver.QueueDialog("CSelBookShelfDlg", [=](ui::Dialog& d) {
            d.SetDlgItemText(folio::CSelBookShelfDlg::IDC_NAME, name);
            auto* tree = d.Item<ui::TreeCtrl>(folio::CSelBookShelfDlg::IDC_PERSONAL_TREE);
            tree->UserClick(folio::FindTreeItemByData(*tree, tree->GetRootItem(), 4));
            d.PressButton(ui::IDOK);
            if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
        });
        driver.Answer(ui::IDOK);
        ed().input().push(cad::InputItem::selection(picked));
        ed().input().pushEnter();
        ed().input().pushEnter();
        ASSERT_EQ(ed().runCommand("ZADD"), cad::RTNORM) << ed().history();
    }
    // The stored drawing and its reference rows written into another
    // workstation's folder, the copies of this one gone, and opened there:
    // the saved paths of the references, and whether each came in.
    std::map<std::string, std::pair<std::string, bool>> fetchElsewhere(const std::string& table, int ownerId,
                                                                        int flag) {
        const std::string other = dir.path() + "/elsewhere/";
        fs::remove_all(other);
        fs::create_directories(other);
        dbops::Conn c = dbops::Conn::PerCall();
        EXPECT_TRUE(folio::ReadBlobToFile(c.db(), table, "id", "fblob", ownerId, other + "fetched.dxf"));
        const auto rows = column("SELECT id || '|' || filepath FROM drfilexref WHERE fid = " +
                                 std::to_string(ownerId) + " AND flag = " + std::to_string(flag) + " ORDER BY id");
        for (const std::string& r : rows) {
            const auto bar = r.find('|');
            EXPECT_TRUE(folio::ReadBlobToFile(c.db(), "drfilexref", "id", "fblob", std::stoi(r.substr(0, bar)),
                                              other + r.substr(bar + 1)));
        }
        for (const auto& e : fs::directory_iterator(foliotest::TempFolder())) {
            if (e.path().filename().string().starts_with(folio::kMotherXrefPrefix)) fs::remove(e.path());
        }
        std::map<std::string, std::pair<std::string, bool>> refs;
        auto read = cad::readDxfFile(other + "fetched.dxf");
        for (const char* b : {"REF", "REF2"}) {
            if (auto* block = read->block(b)) refs[b].first = block->xrefPath;
        }
        cad::Host there{cad::HostOptions{}};
        EXPECT_EQ(there.editor().openDocument(other + "fetched.dxf"), cad::RTNORM);
        for (auto& [b, r] : refs) r.second = !there.editor().database()->block(b)->entities.empty();
        return refs;
    }
    zt::TempDir dir{"folio-xref-road"};
    std::string drawing = dir.file("plan.dxf");
    std::string refPath = dir.file("detail.dxf");
    cad::Host host{cad::HostOptions{}};
    std::vector<cad::ObjectId> picked;
    ui::TestDriver driver;
};

TEST_P(ReferenceRoadTest, ZaddStoresACopyPerInsertionAndTheBookOpensElsewhereWithThem) {
    start();
    zadd("节点图");
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"所选图形已成功加入到电子书架！"});
    ASSERT_EQ(column("SELECT id FROM books"), std::vector<std::string>{"1"});
    const std::string a = "母图外部参照_detail_1_0_0.dxf", b = "母图外部参照_detail_1_0_1.dxf";
    const long kb = static_cast<long>(fs::file_size(refPath) / 1024);
    EXPECT_EQ(column("SELECT filepath || '|' || type || '|' || version || '|' || filesize FROM drfilexref "
                     "WHERE fid = 1 AND flag = 4 ORDER BY id"),
              (std::vector<std::string>{a + "|dxf|0|" + std::to_string(kb), b + "|dxf|0|" + std::to_string(kb)}));
    // The working drawing still points at its source.
    EXPECT_EQ(ed().database()->block("REF")->xrefPath, refPath);
    EXPECT_EQ(ed().database()->block("REF2")->xrefPath, refPath);
    const std::string temp = foliotest::TempFolder();
    const auto refs = fetchElsewhere("books", 1, 4);
    EXPECT_EQ(refs.at("REF"), std::make_pair(temp + a, true));
    EXPECT_EQ(refs.at("REF2"), std::make_pair(temp + b, true));
}

TEST_P(ReferenceRoadTest, ZinterStoresTheCopiesOnTheDrawingsRowAndItOpensElsewhereWithThem) {
    start();
    driver.OnDialog("CSendInterDlg", [&](ui::Dialog& d) {
        auto& projects = *d.Item<ui::ComboBox>(folio::CSendInterDlg::IDC_PROJECT);
        ASSERT_TRUE(projects.UserSelect(projects.FindStringExact(-1, "Plant")));
        auto& receivers = *d.Item<ui::ListBox>(folio::CSendInterDlg::IDC_RECEIVERS);
        ASSERT_EQ(receivers.GetCount(), 1);
        receivers.UserSelect(0);
        ASSERT_TRUE(d.PressButton(ui::IDOK));
    });
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed().runCommand("ZINTER"), cad::RTNORM) << ed().history();
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"互提资料成功!"});
    const auto drawingRow = column("SELECT id FROM intermsg_files WHERE flag = 2");
    ASSERT_EQ(drawingRow.size(), 1u);
    const int id = std::stoi(drawingRow[0]);
    const std::string a = "母图外部参照_detail_" + drawingRow[0] + "_0_0.dxf",
                      b = "母图外部参照_detail_" + drawingRow[0] + "_0_1.dxf";
    EXPECT_EQ(column("SELECT filepath FROM drfilexref WHERE fid = " + drawingRow[0] + " AND flag = 3 ORDER BY id"),
              (std::vector<std::string>{a, b}));
    EXPECT_EQ(ed().database()->block("REF")->xrefPath, refPath);
    EXPECT_EQ(ed().document()->path(), drawing);  // saved again under its own name
    EXPECT_EQ(foliotest::LineCount(drawing), 1);
    const std::string temp = foliotest::TempFolder();
    const auto refs = fetchElsewhere("intermsg_files", id, 3);
    EXPECT_EQ(refs.at("REF"), std::make_pair(temp + a, true));
    EXPECT_EQ(refs.at("REF2"), std::make_pair(temp + b, true));
}

// The module's saves leave the SaveAs marker as they found it (a save of the
// working drawing marks it, and the stamp module's watcher spends it), so the
// user's next save is handled as the user's: copied into the local work folder.
TEST_P(ReferenceRoadTest, AfterTheModulesSaveTheUsersNextSaveIsTheUsers) {
    namespace reg = win::reg;
    reg::SetString(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\localWorkPath", "702", dir.path());
    const std::string localCopy = dir.path() + "/Zunro Local Work Directory(李工)/临时工作目录/plan.dxf";
    start(true);
    reg::SetString(reg::Hive::LocalMachine, dbops::kSaveAsKey, "", "0");
    zadd("节点图");
    ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{"所选图形已成功加入到电子书架！"});
    std::string marker;
    dbops::ReadRegString(dbops::kSaveAsKey, marker);
    EXPECT_EQ(marker, "0");
    fs::remove(localCopy);  // the command's own start saved the drawing as well
    ed().addEntity(std::make_unique<cad::Line>());
    ASSERT_EQ(ed().save(), cad::RTNORM);
    ASSERT_TRUE(fs::exists(localCopy));
    EXPECT_EQ(foliotest::LineCount(localCopy), 2);
}

ZT_INSTANTIATE_ENGINES(ReferenceRoadTest);

}  // namespace roads

}  // namespace
