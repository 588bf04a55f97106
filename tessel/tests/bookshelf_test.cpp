// ZADD walked in drafthost as IntelliCAD: the pick and base point through
// the input queue, dialog 204 driven, then the stored book read back and its
// drawing read by an independent reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bookshelf_dlg.h"
#include "cad/entities.h"
#include "query_rows.h"
#include "tessel_support.h"
#include "testing/python.h"
#include "ui/controls.h"
#include "ui/tree_ctrl.h"

namespace {

// Walks the whole tree in order, nested items included, and returns the first exact match. A
// category nested under another is found without opening its parent.
ui::HTREEITEM findItem(const ui::TreeCtrl& tree, const std::string& text) {
    for (ui::HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextItemInOrder(h))
        if (tree.GetItemText(h) == text) return h;
    return nullptr;
}

// Turns the hex text of a stored drawing back into bytes: "4142" gives "AB". Upper and lower case
// digits both work, so the output of either engine's hex function will do; an odd last digit is
// dropped.
std::string unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Gives each test a catalog with public and personal categories, a second user and an installed
// module, plus a helper that draws the picked entities. The test parameter is the database engine.
class Bookshelf : public tt::TesselTest {
protected:
    void SetUp() override {
        TesselTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before the catalog is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        // Public: 标准图 with 详图 under it, listed before its parent; one whose parent is missing.
        sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (2, 1, '详图', 1, 1)");
        sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (1, 0, '标准图', 1, 1)");
        sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (9, 77, '孤立', 1, 1)");
        // The rows of type 1 feed the public tree; this one, of type 0 and owned by user 1, is the
        // sole entry of the personal tree.
        sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (5, 0, '我的', 0, 1)");
        // User 2 owns no category, which the second test relies on to find the personal shelf
        // switched off.
        sql("INSERT INTO users (userid, firstname, department, specialty) VALUES (2, '张三', 1, 0)");
        module = installModule(tt::Beside::Vaultdb);
    }

    // A saved drawing A1.dxf with a line, a circle and an external reference; the handles of the three.
    std::vector<cad::Handle> drawA1() {
        newHost();
        cad::Database& db = *ed().database();
        auto line = std::make_unique<cad::Line>();
        line->start = {10, 10, 0};
        line->end = {110, 60, 0};
        const cad::Handle l = db.appendEntity(std::move(line))->handle;
        auto circle = std::make_unique<cad::Circle>();
        circle->center = {50, 50, 0};
        circle->radius = 5;
        const cad::Handle c = db.appendEntity(std::move(circle))->handle;
        cad::BlockTableRecord* xref = db.addBlock("WALLS");
        xref->flags = 4;
        xref->xrefPath = dir.file("walls.dxf");
        auto ref = std::make_unique<cad::BlockReference>();
        ref->name = "WALLS";
        ref->position = {200, 0, 0};
        db.appendEntity(std::move(ref));
        // The reference was appended last, so the last entity of model space is its handle.
        const cad::Handle x = db.modelSpace()->entities.back();
        // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
        // value. The file name matters: the dialog offers "A1" as the book's name.
        EXPECT_EQ(ed().saveAs(dir.file("A1.dxf")), cad::RTNORM);
        return {l, c, x};
    }

    tt::Rows rows(const std::string& q) const { return tt::QueryRows(catalog(), q); }

    cad::ObjectId id(cad::Handle h) { return ed().database()->idOf(h); }

    std::string module;
};

// Stores a pick of a line and a reference in one category of each shelf, then checks the messages,
// the rows and the stored drawing itself.
TEST_P(Bookshelf, OneBookInTwoCategoriesAndThePickStaysDrawn) {
    const auto ids = drawA1();
    std::string publicTree, personalTree, name;
    // The handler is queued now but runs when the command opens the dialog inside run(). What it
    // captures by reference is therefore checked after run() returns.
    driver->QueueDialog("CSelBookShelfDlg", [&](ui::Dialog& d) {
        auto& pub = *d.Item<ui::TreeCtrl>(tessel::IDC_SHELF_PUBLIC_TREE);
        auto& own = *d.Item<ui::TreeCtrl>(tessel::IDC_SHELF_PERSONAL_TREE);
        publicTree = tt::TreeText(pub, pub.GetRootItem());
        personalTree = tt::TreeText(own, own.GetRootItem());
        name = d.GetDlgItemText(tessel::IDC_SHELF_NAME);
        EXPECT_EQ(d.IsDlgButtonChecked(tessel::IDC_SHELF_PUBLIC), 1);
        EXPECT_EQ(d.IsDlgButtonChecked(tessel::IDC_SHELF_PERSONAL), 1);
        d.PressButton(ui::IDOK);  // the roots are selected: refused
        pub.UserClick(findItem(pub, "详图"));
        own.UserClick(findItem(own, "我的"));
        d.PressButton(ui::IDOK);
    });
    ed().input().pushScript("ZADD\n");
    // The circle is not picked, so it must be absent from the book, just as the reference must be.
    ed().input().push(cad::InputItem::selection({id(ids[0]), id(ids[2])}));
    ed().input().push(cad::InputItem::enter());
    ed().input().push(cad::InputItem::point_({10, 10, 0}));
    ASSERT_EQ(run("", module), cad::RTNORM);
    // Category 详图 nests correctly although its row was inserted before its parent's, and 孤立, whose
    // parent 77 does not exist, is not shown.
    EXPECT_EQ(publicTree, "公共目录(标准图(详图))") << ed().history();
    EXPECT_EQ(personalTree, "您的个人图档(我的)");
    EXPECT_EQ(name, "A1");
    // The order is part of the check: the warning about references precedes the dialog, then come
    // the refusal of the root selection and the success message.
    EXPECT_EQ(driver->MessageTexts(),
              (std::vector<std::string>{"\r\n 您选择的实体中包含有外部参照\r\n这些外部参照将不被发送电子书架！",
                                        "请选择您的个人图档下的一个目录！", "发送到电子书架成功！"}));

    const auto books = rows("SELECT id, name, usedcount FROM books");
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0][1], "A1.dxf");
    // One book row serves both shelves and counts 2 uses, matching the two category links checked
    // next.
    EXPECT_EQ(books[0][2], "2");
    EXPECT_EQ(rows("SELECT cid FROM ztcatsbooks WHERE bid = " + books[0][0] + " ORDER BY cid"),
              (tt::Rows{{"2"}, {"5"}}));
    EXPECT_EQ(rows("SELECT uid FROM userbooks WHERE bid = " + books[0][0]), (tt::Rows{{"1"}}));
    // The book holds the line with the picked base point, and no reference.
    const std::string hex = rows(GetParam() == zt::EngineKind::Sqlite
                                     ? "SELECT hex(fblob) FROM books"
                                     : "SELECT encode(fblob, 'hex') FROM books")[0][0];
    // The file is written inside its own braces so that the stream is closed and flushed before
    // Python opens it.
    const std::string book = dir.file("book.dxf");
    { std::ofstream(book, std::ios::binary) << unhex(hex); }
    std::string out;
    zt::RunPython({"-c",
                   "import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\n"
                   "b=d.header['$INSBASE']; print('base', round(b[0]), round(b[1]))\n"
                   "for e in d.modelspace(): print(e.dxftype(), round(e.dxf.end.x), round(e.dxf.end.y))",
                   book},
                  &out);
    // The base point is the picked (10, 10), while the line still ends at (110, 60): the base is
    // recorded in the header and the geometry is not shifted. A single entity line shows that
    // neither circle nor reference was stored.
    EXPECT_EQ(out, "base 10 10\nLINE 110 60\n");
    // The picked entities are back in the working drawing.
    for (cad::Handle h : ids) EXPECT_NE(ed().database()->get<cad::Entity>(h), nullptr) << h;
}

// Walks the refusals of the dialog for a user with a public shelf only, then three picks that must
// store nothing.
TEST_P(Bookshelf, AUserWithoutPersonalShelfAndAPickOfReferencesOnly) {
    login("2");
    auto ids = drawA1();
    bool personalEnabled = true;
    driver->QueueDialog("CSelBookShelfDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(tessel::IDC_SHELF_PERSONAL), 0);
        personalEnabled = d.GetDlgItem(tessel::IDC_SHELF_PERSONAL_TREE)->IsWindowEnabled();
        // The personal box is already off, so this leaves both off and the next OK is refused with
        // the first expected message.
        d.PressButton(tessel::IDC_SHELF_PUBLIC);  // untick: no shelf left
        d.PressButton(ui::IDOK);
        d.PressButton(tessel::IDC_SHELF_PUBLIC);
        auto& pub = *d.Item<ui::TreeCtrl>(tessel::IDC_SHELF_PUBLIC_TREE);
        pub.UserClick(findItem(pub, "标准图"));
        // A name of blanks counts as no name and is refused; the padded one that follows is
        // accepted and stored trimmed, as 墙身.dxf.
        d.SetDlgItemText(tessel::IDC_SHELF_NAME, "  ");
        d.PressButton(ui::IDOK);
        d.SetDlgItemText(tessel::IDC_SHELF_NAME, " 墙身 ");
        d.PressButton(ui::IDOK);
    });
    ed().input().pushScript("ZADD\n");
    // The circle alone, so no warning about references is expected in this run.
    ed().input().push(cad::InputItem::selection({id(ids[1])}));
    ed().input().push(cad::InputItem::enter());
    ed().input().push(cad::InputItem::point_({0, 0, 0}));
    // Then the reference alone: nothing to store, no dialog; nothing picked
    // at all is told the same way; a cancelled pick ends without a word.
    ed().input().pushScript("ZADD\n");
    ed().input().push(cad::InputItem::selection({id(ids[2])}));
    ed().input().push(cad::InputItem::enter());
    ed().input().pushScript("ZADD\n");
    ed().input().push(cad::InputItem::enter());
    ed().input().pushScript("ZADD\n");
    ed().input().push(cad::InputItem::cancel());
    // A single run works through all four queued ZADD commands.
    ASSERT_EQ(run("", module), cad::RTNORM);
    EXPECT_FALSE(personalEnabled);
    // Two refusals and the success come from the first command, then one message each from the
    // reference alone and the empty pick. The cancelled pick adds none.
    EXPECT_EQ(driver->MessageTexts(),
              (std::vector<std::string>{"请选择个人目录！", "请指定文件名！", "发送到电子书架成功！",
                                        "您所选择的实体无效！", "您所选择的实体无效！"}));
    // One dialog for four commands: those without a usable entity end before it opens.
    EXPECT_EQ(driver->Dialogs().size(), 1u);
    const auto books = rows("SELECT id, name, usedcount FROM books");
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0][1], "墙身.dxf");
    EXPECT_EQ(books[0][2], "1");
    // The single link goes to category 1, 标准图, so the unticked personal shelf received nothing;
    // the owner checked next is the logged-in user 2.
    EXPECT_EQ(rows("SELECT cid FROM ztcatsbooks"), (tt::Rows{{"1"}}));
    EXPECT_EQ(rows("SELECT uid FROM userbooks"), (tt::Rows{{"2"}}));
}

// gtest runs TEST_P bodies only for instantiated parameters. This supplies the engines that
// GetParam() returns, by which the first test chooses its hex query.
ZT_INSTANTIATE_ENGINES(Bookshelf);

}  // namespace
