// ZADD's bookshelf dialog: the category trees, who may use the public shelf,
// the book's name, and the books stored on one or both shelves from the
// objects the user picked, in the host with the 2000 build loaded. On both
// engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <csignal>
#include <sys/resource.h>

#include <QPixmap>
#include <QWidget>

#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/references.h"
#include "collab/book_shelf_dlg.h"
#include "dbops/bookshelf/books.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "folio_support.h"
#include "host.h"
#include "query/query_pattern.h"
#include "shell/module.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/test_driver.h"
#include "ui/tree_ctrl.h"

namespace {

using folio::CSelBookShelfDlg;

TEST(BookFileName, TrimmedWithTheDrawingSuffixAndNeverAFolderPart) {
    struct Case {
        const char* typed;
        const char* file;
    } cases[] = {{"a", "a.dxf"},   {"a.DXF", "a.DXF"}, {"  b.dxf ", "b.dxf"}, {"../x", ""},
                 {"sub/x", ""},    {"a\\b", ""},       {"..", ""},             {"   ", ""},
                 {"plan.dwg", "plan.dwg.dxf"}};
    for (const Case& c : cases) EXPECT_EQ(folio::BookFileName(c.typed), c.file) << c.typed;
}

// The texts below an item, each child followed by its own, indented.
std::vector<std::string> outline(const ui::TreeCtrl& tree, ui::HTREEITEM parent, const std::string& indent = "") {
    std::vector<std::string> out;
    for (ui::HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h)) {
        out.push_back(indent + tree.GetItemText(h));
        for (auto& s : outline(tree, h, indent + "  ")) out.push_back(s);
    }
    return out;
}

// 王工 (701) holds no right to the public shelf, 李工 (702) is a system
// manager, 张工 (703) holds the right through a role. 王工's shelf holds the
// categories 1 to 6 and one whose parent is gone; the public shelf two.
class BookShelfTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES "
            "(701, '王工', 'wang', 0, 0), (702, '李工', 'li', 1, 0), (703, '张工', 'zhang', 0, 0)");
        sql("INSERT INTO roles (id, name) VALUES (77, 'r77')");
        sql("INSERT INTO role_user (roleid, userid) VALUES (77, 703)");
        sql("INSERT INTO role_right (rightid, roleid) VALUES (148, 77)");
        struct C {
            int cid, pid;
            const char* name;
            int type, uid;
        } cats[] = {{1, 0, "建筑", 3, 701}, {2, 0, "结构", 3, 701}, {3, 0, "给排水", 3, 701},
                    {4, 1, "平面", 3, 701}, {5, 1, "立面", 3, 701}, {6, 2, "基础", 3, 701},
                    {7, 99, "孤儿", 3, 701}, {10, 0, "标准图", 2, 702}, {11, 10, "节点", 2, 702}};
        for (const C& c : cats)
            exec("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (?, ?, ?, ?, ?)",
                 {c.cid, c.pid, c.name, c.type, c.uid});
        ui::EnsureApplication();
        foliotest::LogIn(701);
        folio::State() = folio::ModuleState{};
    }
    void TearDown() override {
        folio::State() = folio::ModuleState{};
        zt::DataLayerTest::TearDown();
    }
    // Runs the dialog in this process; body gets it filled.
    int run(const std::function<void(CSelBookShelfDlg&)>& body) {
        CSelBookShelfDlg dlg;
        driver.QueueDialog("CSelBookShelfDlg", [&](ui::Dialog&) {
            body(dlg);
            if (!dlg.isEnded()) dlg.PressButton(ui::IDCANCEL);
        });
        return dlg.DoModal();
    }
    static void select(ui::TreeCtrl& tree, int cid) {
        ui::HTREEITEM h = folio::FindTreeItemByData(tree, tree.GetRootItem(), cid);
        ASSERT_NE(h, nullptr) << cid;
        tree.UserClick(h);
    }
    int books() { return count("books"); }
    zt::TempDir dir{"folio-shelf"};
    ui::TestDriver driver;
};

TEST_P(BookShelfTest, CategoriesStandUnderTheirParentsInPlacingOrder) {
    run([&](CSelBookShelfDlg& dlg) {
        EXPECT_TRUE(driver.MessageTexts().empty());
        auto& personal = *dlg.m_treePersonal;
        ASSERT_EQ(personal.GetItemText(personal.GetRootItem()), "您的个人图档");
        EXPECT_EQ(outline(personal, personal.GetRootItem()),
                  (std::vector<std::string>{"建筑", "  立面", "  平面", "给排水", "结构", "  基础"}));
        EXPECT_EQ(outline(*dlg.m_treePublic, dlg.m_treePublic->GetRootItem()),
                  (std::vector<std::string>{"标准图", "  节点"}));
        // The one whose parent is gone is never placed.
        EXPECT_EQ(folio::FindTreeItemByData(personal, personal.GetRootItem(), 7), nullptr);
        EXPECT_EQ(dlg.m_personalCats.size(), 6u);
        int image = -1, selected = -1;
        personal.GetItemImage(personal.GetRootItem(), image, selected);
        EXPECT_EQ(image, 2);
        personal.GetItemImage(dlg.m_personalCats[0].hItem, image, selected);
        EXPECT_EQ(std::make_pair(image, selected), std::make_pair(0, 1));
        if (const char* out = std::getenv("ZUNRO_ARTIFACT_DIR")) {
            dlg.SetDlgItemText(CSelBookShelfDlg::IDC_NAME, "节点图");
            select(personal, 5);
            std::filesystem::create_directories(out);
            dlg.widget()->grab().save(QString::fromStdString(std::string(out) + "/dialog105-bookshelf.png"));
        }
    });
}

TEST_P(BookShelfTest, ThePublicShelfIsOpenToManagersAndHoldersOfItsRightOnly) {
    struct Case {
        int user;
        bool publicEnabled, publicChecked, personalChecked;
    } cases[] = {{701, false, false, true}, {702, true, true, true}, {703, true, true, true}};
    for (const Case& c : cases) {
        foliotest::LogIn(c.user);
        run([&](CSelBookShelfDlg& dlg) {
            auto* publicBox = dlg.Item<ui::Button>(CSelBookShelfDlg::IDC_PUBLIC_CHECK);
            EXPECT_EQ(publicBox->IsWindowEnabled(), c.publicEnabled) << c.user;
            EXPECT_EQ(dlg.m_treePublic->IsWindowEnabled(), c.publicEnabled) << c.user;
            EXPECT_EQ(publicBox->GetCheck() != 0, c.publicChecked) << c.user;
            // Only 王工 has personal categories: the others' personal tree is off.
            EXPECT_EQ(dlg.Item<ui::Button>(CSelBookShelfDlg::IDC_PERSONAL_CHECK)->GetCheck() != 0,
                      c.personalChecked && c.user == 701)
                << c.user;
        });
    }
    // Without the public shelf the personal one must be ticked.
    foliotest::LogIn(701);
    run([&](CSelBookShelfDlg& dlg) {
        dlg.SetDlgItemText(CSelBookShelfDlg::IDC_NAME, "a");
        dlg.PressButton(CSelBookShelfDlg::IDC_PERSONAL_CHECK);
        EXPECT_FALSE(dlg.m_treePersonal->IsWindowEnabled());
        dlg.PressButton(ui::IDOK);
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"请选择个人目录！"});
        EXPECT_FALSE(dlg.isEnded());
    });
    EXPECT_EQ(books(), 0);
}

TEST_P(BookShelfTest, OkRefusesWhatNamesNoBookOrNoCategory) {
    foliotest::LogIn(702);
    exec("UPDATE ztcategory SET uid = 702 WHERE type = 3");
    struct Case {
        const char* name;
        int personal, publicCid;  // -1: the root stays selected
        const char* message;
    } cases[] = {{"  ", 1, 10, "请指定文件名！"},
                 {"a", -1, 10, "请选择您的个人图档下的一个目录！"},
                 {"a", 1, -1, "请选择公共目录下的一个目录！"},
                 {"../x", 1, 10, "书籍名称不能含有路径！"}};
    for (const Case& c : cases) {
        driver.ClearMessages();
        run([&](CSelBookShelfDlg& dlg) {
            dlg.SetDlgItemText(CSelBookShelfDlg::IDC_NAME, c.name);
            if (c.personal > 0) select(*dlg.m_treePersonal, c.personal);
            else dlg.m_treePersonal->UserClick(dlg.m_treePersonal->GetRootItem());
            if (c.publicCid > 0) select(*dlg.m_treePublic, c.publicCid);
            else dlg.m_treePublic->UserClick(dlg.m_treePublic->GetRootItem());
            dlg.PressButton(ui::IDOK);
            EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{c.message}) << c.name;
            EXPECT_FALSE(dlg.isEnded());
        });
    }
    EXPECT_EQ(books(), 0);
}

// ZADD in the host with the 2000 build: the picked objects (a line and a
// reference to another drawing) onto both shelves of 李工.
class ZaddRoadTest : public BookShelfTest {
protected:
    void SetUp() override {
        BookShelfTest::SetUp();
        if (IsSkipped()) return;
        exec("UPDATE ztcategory SET uid = 702 WHERE type = 3");
        foliotest::LogIn(702);
        foliotest::MakeBackupFolder();
        foliotest::WriteDrawing(refPath, 2);
        foliotest::WriteDrawing(drawing, 0);
        ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM)
            << host.editor().history();
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
        auto& ed = host.editor();
        auto line = std::make_unique<cad::Line>();
        line->end = {10, 5, 0};
        picked.push_back(ed.addEntity(std::move(line))->id());
        cad::Database& db = *ed.database();
        ASSERT_NE(cad::attachXref(db, "REF", refPath), nullptr);
        auto ref = std::make_unique<cad::BlockReference>();
        ref->name = "REF";
        picked.push_back(ed.addEntity(std::move(ref))->id());
    }
    void TearDown() override {
        host.modules().unload("FolioArx2000.so");
        BookShelfTest::TearDown();
    }
    // ZADD with the picked objects and the origin as base; the dialog named
    // as typed and ticked on the shelves given (-1: left unticked), then OK.
    void zadd(const std::string& name, int personal, int publicCid, const std::function<void(ui::Dialog&)>& after = {}) {
        auto& ed = host.editor();
        driver.QueueDialog("CSelBookShelfDlg", [=, this](ui::Dialog& d) {
            d.SetDlgItemText(CSelBookShelfDlg::IDC_NAME, name);
            auto* personalTree = d.Item<ui::TreeCtrl>(CSelBookShelfDlg::IDC_PERSONAL_TREE);
            auto* publicTree = d.Item<ui::TreeCtrl>(CSelBookShelfDlg::IDC_PUBLIC_TREE);
            if (personal > 0) select(*personalTree, personal);
            else d.PressButton(CSelBookShelfDlg::IDC_PERSONAL_CHECK);
            if (publicCid > 0) select(*publicTree, publicCid);
            else d.PressButton(CSelBookShelfDlg::IDC_PUBLIC_CHECK);
            d.PressButton(ui::IDOK);
            if (after) after(d);
            if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
        });
        ed.input().push(cad::InputItem::selection(picked));
        ed.input().pushEnter();
        ed.input().pushEnter();
        ASSERT_EQ(ed.runCommand("ZADD"), cad::RTNORM) << ed.history();
    }
    // The bytes of the book, as ezdxf reads them.
    std::string bookCheck(int bookId) {
        const std::string out = dir.file("book" + std::to_string(bookId) + ".dxf");
        dbops::Conn c = dbops::Conn::PerCall();
        EXPECT_TRUE(folio::ReadBlobToFile(c.db(), "books", "id", "fblob", bookId, out));
        return foliotest::EzdxfCheck(out);
    }
    std::string drawing = dir.file("plan.dxf");
    std::string refPath = dir.file("detail.dxf");
    cad::Host host{cad::HostOptions{}};
    std::vector<cad::ObjectId> picked;
};

TEST_P(ZaddRoadTest, BothShelvesGetABookEachWithItsBytesAndReferenceFiles) {
    zadd("  节点图 ", 4, 11);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"所选图形已成功加入到电子书架！"});
    EXPECT_NE(host.editor().history().find("\n操作成功完成\n"), std::string::npos);
    // The picked objects were saved in the temporary folder under the book's name.
    const auto saved = std::filesystem::file_size(foliotest::TempFolder() + "节点图.dxf");
    const auto savedKB = std::max<std::uintmax_t>(1, saved / 1024);
    const auto ids = column("SELECT id FROM books ORDER BY id");
    ASSERT_EQ(ids.size(), 2u);
    for (const std::string& idText : ids) {
        const int id = std::stoi(idText);
        EXPECT_EQ(row("SELECT name, type, usedcount, filesize FROM books WHERE id = ?", 4, {id}),
                  (std::vector<std::string>{"节点图.dxf", "0", "1", std::to_string(savedKB)}));
        EXPECT_EQ(count("userbooks", "uid = 702 AND bid = ?", {id}), 1);
        EXPECT_EQ(count("ztcatsbooks", "bid = ?", {id}), 1);
        // Both books' copies are named for the id the first one got.
        EXPECT_EQ(row("SELECT filepath, type FROM drfilexref WHERE fid = ? AND flag = 4", 2, {id}),
                  (std::vector<std::string>{"母图外部参照_detail_" + ids[0] + "_0_0.dxf", "dxf"}));
        const std::string check = bookCheck(id);
        EXPECT_NE(check.find(R"("errors": [])"), std::string::npos) << check;
        EXPECT_NE(check.find("母图外部参照_detail_" + ids[0] + "_0_0.dxf"), std::string::npos) << check;
    }
    EXPECT_EQ(count("ztcatsbooks", "cid = 4"), 1);
    EXPECT_EQ(count("ztcatsbooks", "cid = 11"), 1);
    // The same name again meets the public shelf's book first, and nothing more is stored.
    driver.ClearMessages();
    zadd("节点图.dxf", 5, 11);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"公共目录上同类书架中已存在此图档名称，请重新命名！"});
    EXPECT_EQ(count("books"), 2);
    // Letter case makes another name.
    driver.ClearMessages();
    zadd("节点图.DXF", 5, 11);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"所选图形已成功加入到电子书架！"});
    EXPECT_EQ(count("books"), 4);
}

TEST_P(ZaddRoadTest, AFailureOnTheSecondShelfLeavesNoRowOfEither) {
    catalog().refuse("zt_no_public_book", "INSERT", "ztcatsbooks", "NEW.cid = 11");
    zadd("b", 4, 11);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"操作数据库失败！"});
    for (const char* table : {"books", "userbooks", "ztcatsbooks", "drfilexref"}) EXPECT_EQ(count(table), 0) << table;
    // Without the failure the same OK stores both.
    catalog().dropTrigger("zt_no_public_book", "ztcatsbooks");
    driver.ClearMessages();
    zadd("b", 4, 11);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"所选图形已成功加入到电子书架！"});
    EXPECT_EQ(count("books", "name = 'b.dxf'"), 2);
}

// The database server's clock now, to the millisecond.
win::DateTime serverNow() {
    dbops::Conn c = dbops::Conn::PerCall();
    adodb::Variant now;
    EXPECT_EQ(dbops::stmt::FirstValue(c, "SELECT GETDATE() AS now", {}, now), 1);
    return now.vt() == adodb::VT_DATE ? now.AsDate() : win::DateTime{};
}

// A book of the day before it on the same shelf: one an older release stored
// with the date alone, one the bookshelf client put there with the server's
// time. ZADD's book stands first, imported at the server's time; each shows
// the date it was imported.
TEST_P(ZaddRoadTest, TheShelfListsTheDaysBooksNewestFirstByTheirImportTime) {
    {
        dbops::Conn c = dbops::Conn::PerCall();
        const std::string today = dbops::GetServerDateText(c);
        ASSERT_FALSE(today.empty());
        exec("INSERT INTO books (id, name, type, usedcount, fimport_time, filesize) VALUES (1, '旧.dxf', 0, 1, ?, 1)",
             {dbops::DateParam(today)});
        exec("INSERT INTO ztcatsbooks (cid, bid) VALUES (4, 1)");
        ASSERT_EQ(dbops::addFile2Books(c, 4, 702, drawing, "别处.dxf", 702), 1);
    }
    const win::DateTime before = serverNow();
    zadd("节点图", 4, -1);
    const win::DateTime after = serverNow();
    ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{"所选图形已成功加入到电子书架！"});

    dbops::Conn c = dbops::Conn::PerCall();
    const auto stored = dbops::stmt::Rows(c, "SELECT name, fimport_time FROM books", {}, 2);
    ASSERT_TRUE(stored);
    std::map<std::string, win::DateTime> imported;
    for (const auto& r : *stored) {
        ASSERT_EQ(r[1].vt(), adodb::VT_DATE) << dbops::stmt::Text(r[0]);
        imported[dbops::stmt::Text(r[0])] = r[1].AsDate();
    }
    ASSERT_EQ(imported.size(), 3u);
    // The canonical texts sort as the times do.
    const std::string zadded = imported["节点图.dxf"].ToCanonical();
    EXPECT_LE(before.ToCanonical(), zadded);
    EXPECT_LE(zadded, after.ToCanonical());

    std::vector<dbops::ShelfBookRow> listed;
    ASSERT_TRUE(dbops::ListShelfBooks(c, 4, 0, listed, 702));
    std::vector<std::string> names;
    for (const auto& b : listed) {
        names.push_back(b.name);
        EXPECT_EQ(b.importDate, dbops::GetTimeStampText(imported[b.name]).substr(0, 10)) << b.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"节点图.dxf", "别处.dxf", "旧.dxf"}));
}

// The disk is full while the book's drawing is saved at path: nothing the
// process writes can grow, from the save's start to its failure.
class NoRoomToSave : public cad::EditorReactor {
public:
    NoRoomToSave(cad::Editor& ed, std::string path) : ed_(ed), path_(std::move(path)) {
        ed_.addReactor(this);
        ed_.onOutput = [this](std::string_view text) {
            if (text.starts_with("Cannot save")) room();
        };
    }
    ~NoRoomToSave() override {
        room();
        ed_.onOutput = nullptr;
        ed_.removeReactor(this);
    }
    void beginSave(cad::Database*, const std::string& intendedName) override {
        if (struck_ || std::filesystem::path(intendedName) != std::filesystem::path(path_)) return;
        struck_ = full_ = true;
        getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
    }
    bool struck() const { return struck_; }

private:
    void room() {
        if (!full_) return;
        full_ = false;
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    cad::Editor& ed_;
    std::string path_;
    bool struck_ = false, full_ = false;
    rlimit before_{};
    void (*signal_)(int) = SIG_DFL;
};

// The book's drawing cannot be saved while an earlier book's drawing of the
// same name lies where it goes: the earlier file is not stored for it.
TEST_P(ZaddRoadTest, ABookWhoseDrawingCannotBeSavedIsNotStored) {
    const std::string path = foliotest::TempFolder() + "节点图.dxf";
    foliotest::WriteDrawing(path, 7);
    {
        NoRoomToSave full(host.editor(), path);
        zadd("节点图", 4, 11);
        EXPECT_TRUE(full.struck());
    }
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"操作数据库失败！"});
    for (const char* table : {"books", "userbooks", "ztcatsbooks", "drfilexref"}) EXPECT_EQ(count(table), 0) << table;
    // With room again the same OK stores the picked objects: one line.
    driver.ClearMessages();
    zadd("节点图", 4, 11);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"所选图形已成功加入到电子书架！"});
    const auto ids = column("SELECT id FROM books ORDER BY id");
    ASSERT_EQ(ids.size(), 2u);
    const std::string stored = dir.file("stored.dxf");
    dbops::Conn c = dbops::Conn::PerCall();
    ASSERT_TRUE(folio::ReadBlobToFile(c.db(), "books", "id", "fblob", std::stoi(ids[0]), stored));
    EXPECT_EQ(foliotest::LineCount(stored), 1);
}

ZT_INSTANTIATE_ENGINES(BookShelfTest);
ZT_INSTANTIATE_ENGINES(ZaddRoadTest);

}  // namespace
