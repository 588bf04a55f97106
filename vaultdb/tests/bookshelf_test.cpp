// The bookshelf's categories and books through the loaded library; on a
// personal shelf only the owner changes what is there.
#include <gtest/gtest.h>

#include <fstream>

#include "people_support.h"
#include "ui/test_driver.h"

namespace {

class Bookshelf : public vt::PeopleTest {
protected:
    void category(int cid, int pid, const std::string& name, int type, int uid) {
        sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (" + std::to_string(cid) + ", " +
            std::to_string(pid) + ", '" + name + "', " + std::to_string(type) + ", " + std::to_string(uid) + ")");
    }

    // A book with its placements and shelf rows.
    void book(int id, const std::string& name, int count, std::vector<int> cids, std::vector<int> owners) {
        sql("INSERT INTO books (id, name, type, usedcount) VALUES (" + std::to_string(id) + ", '" + name + "', 0, " +
            std::to_string(count) + ")");
        for (int c : cids)
            sql("INSERT INTO ztcatsbooks (cid, bid) VALUES (" + std::to_string(c) + ", " + std::to_string(id) + ")");
        for (int u : owners)
            sql("INSERT INTO userbooks (uid, bid) VALUES (" + std::to_string(u) + ", " + std::to_string(id) + ")");
    }

    std::string file(const std::string& name, size_t bytes) { return PeopleTest::file(name, std::string(bytes, 'b')); }

    std::vector<std::string> snapshot() {
        std::vector<std::string> all;
        for (const char* q : {"SELECT COUNT(*) FROM books", "SELECT COUNT(*) FROM ztcatsbooks",
                              "SELECT COUNT(*) FROM userbooks", "SELECT COUNT(*) FROM drfilexref",
                              "SELECT SUM(usedcount) FROM books"})
            for (const auto& v : column(q)) all.push_back(v);
        return all;
    }
};

TEST_P(Bookshelf, CategoryCases) {
    category(1, 0, "A", 2, 10);
    category(2, 1, "B", 2, 10);
    category(7, 2, "C", 2, 10);
    auto add = VT_BIND(lib(), AddCategory);
    EXPECT_EQ(add("D", 2, 0, 10), 8);
    EXPECT_EQ(add("D", 2, 0, 10), -1);  // taken under the same parent
    EXPECT_EQ(add("D", 2, 1, 10), 9);   // another parent
    EXPECT_EQ(add("D", 2, 0, 11), 10);  // another owner

    auto move = VT_BIND(lib(), MoveCategory);
    struct Case {
        const char* what;
        long cid, newPid;
        int result;
    } cases[] = {{"under itself", 1, 1, 0},
                 {"under its child", 1, 2, 0},
                 {"under its grandchild", 1, 7, 0},
                 {"to the top", 7, 0, 0},
                 {"under a missing one", 7, 99, 0},
                 {"under a sibling tree", 7, 8, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(move(c.cid, c.newPid, 10), c.result);
    }
    EXPECT_EQ(column("SELECT pid FROM ztcategory WHERE cid = 1"), std::vector<std::string>{"0"});
    EXPECT_EQ(column("SELECT pid FROM ztcategory WHERE cid = 7"), std::vector<std::string>{"8"});

    // A personal category moved under a public one takes its type and the caller.
    category(20, 0, "Mine", 3, 10);
    category(21, 20, "Sub", 3, 10);
    EXPECT_EQ(move(20, 1, 10), 1);
    EXPECT_EQ(column("SELECT type FROM ztcategory WHERE cid = 20"), std::vector<std::string>{"2"});
    EXPECT_EQ(column("SELECT type FROM ztcategory WHERE cid = 21"), std::vector<std::string>{"3"});

    for (const char* name : {"新建分类", "新建分类3", "新建分类12", "新建分类x"}) add(name, 5, 0, 10);
    add("新建分类40", 4, 0, 10);
    EXPECT_EQ(VT_BIND(lib(), GetTypeMaxID)(5), 12);
    EXPECT_EQ(VT_BIND(lib(), GetTypeMaxID)(6), 0);

    std::vector<vaultdb::CategoryItem> list{{-5, "kept", 0}};
    EXPECT_EQ(VT_BIND(lib(), GetCategory)(11, 2, list), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].cid, 10);
    EXPECT_EQ(VT_BIND(lib(), GetCategory)(-1, 2, list), 7);
}

TEST_P(Bookshelf, PersonalCategoriesAndBooksAnswerToTheirOwner) {
    category(30, 0, "Anns", 3, 10);
    category(31, 0, "Public", 2, 10);
    book(1, "a.dxf", 2, {30, 31}, {10});
    login(11);
    const auto before = snapshot();
    EXPECT_EQ(VT_BIND(lib(), RenameCategory)("Bobs", 30, 11), 0);
    EXPECT_EQ(VT_BIND(lib(), DelCategory)(30), 0);
    EXPECT_EQ(VT_BIND(lib(), MoveCategory)(30, 31, 11), 0);
    EXPECT_EQ(VT_BIND(lib(), DelFileInCategory)(30, 1, 10, "", ""), 0);
    EXPECT_EQ(VT_BIND(lib(), CopyFile4Folio)(31, 1, 30, 0, 11), 0);
    EXPECT_EQ(VT_BIND(lib(), updateFileAttribute)(1, "b.dxf", "r"), -1);
    EXPECT_EQ(column("SELECT category FROM ztcategory WHERE cid = 30"), std::vector<std::string>{"Anns"});
    EXPECT_EQ(column("SELECT name FROM books"), std::vector<std::string>{"a.dxf"});
    EXPECT_EQ(snapshot(), before);
    // The public shelf is everybody's.
    EXPECT_EQ(VT_BIND(lib(), RenameCategory)("Shared", 31, 11), 1);

    login(10);
    EXPECT_EQ(VT_BIND(lib(), RenameCategory)("Anns", 30, 10), 0);  // its own present name
    EXPECT_EQ(VT_BIND(lib(), RenameCategory)("Mine", 30, 10), 1);
    EXPECT_EQ(VT_BIND(lib(), updateFileAttribute)(1, "b.dxf", "r"), 0);
    EXPECT_EQ(VT_BIND(lib(), DelCategory)(30), 0);  // still holds the book
}

TEST_P(Bookshelf, UseCountsOfTakingBooksOut) {
    category(40, 0, "X", 2, 10);
    category(41, 0, "Y", 2, 10);
    book(1, "two.dxf", 2, {40, 41}, {10});
    book(2, "one.dxf", 1, {40}, {10});
    sql("INSERT INTO drfilexref (id, fid, version, type, filepath, flag) VALUES (1, 2, 0, 'dwg', 'r.dxf', 4)");
    sql("INSERT INTO drfilexref (id, fid, version, type, filepath, flag) VALUES (2, 2, 0, 'dwg', 'q.dxf', 3)");
    auto out = VT_BIND(lib(), DelFileInCategory);
    EXPECT_EQ(out(41, 1, 10, "", ""), 1);
    EXPECT_EQ(column("SELECT usedcount FROM books WHERE id = 1"), std::vector<std::string>{"1"});
    EXPECT_EQ(out(40, 2, 10, "", ""), 1);
    EXPECT_EQ(column("SELECT id FROM books"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT flag FROM drfilexref"), std::vector<std::string>{"3"});
    EXPECT_EQ(out(40, 77, 10, "", ""), 1);
    EXPECT_EQ(VT_BIND(lib(), DelCategory)(41), 1);

    EXPECT_EQ(VT_BIND(lib(), CopyFile4Folio)(41, 1, 40, 2, 10), 1);  // a move
    EXPECT_EQ(column("SELECT cid FROM ztcatsbooks WHERE bid = 1"), std::vector<std::string>{"41"});
    EXPECT_EQ(column("SELECT usedcount FROM books WHERE id = 1"), std::vector<std::string>{"1"});
    EXPECT_EQ(VT_BIND(lib(), CopyFile4Folio)(40, 1, 41, 0, 10), 1);  // a copy
    EXPECT_EQ(column("SELECT usedcount FROM books WHERE id = 1"), std::vector<std::string>{"2"});
    EXPECT_EQ(VT_BIND(lib(), hadBookName)("two.dxf", 40, -1), 1);
    EXPECT_EQ(VT_BIND(lib(), hadBookName)("TWO.dxf", 40, 41), 3);
}

TEST_P(Bookshelf, ShelvingADrawingIsOneTransaction) {
    category(12, 0, "Pub", 1, 10);
    category(13, 0, "Own", 0, 10);
    auto shelve = VT_BIND(lib(), InserTotBooksShelf);
    std::vector<std::string> refs{file("r1.dxf", 3000), file("r2.dxf", 10)};
    const std::string drawing = file("plan.dxf", 100);

    catalog().refuse("zt_refuse_blob", "UPDATE", "drfilexref", "new.filepath = 'r2.dxf'");
    EXPECT_FALSE(shelve(12, 13, "plan.dxf", drawing, refs));
    catalog().dropTrigger("zt_refuse_blob", "drfilexref");
    EXPECT_EQ(snapshot(), (std::vector<std::string>{"0", "0", "0", "0", ""}));

    ASSERT_TRUE(shelve(12, 13, "plan.dxf", drawing, refs));
    EXPECT_EQ(column("SELECT usedcount FROM books"), std::vector<std::string>{"2"});
    EXPECT_EQ(column("SELECT filesize FROM books"), std::vector<std::string>{"0"});
    EXPECT_EQ(column("SELECT cid FROM ztcatsbooks ORDER BY cid"), (std::vector<std::string>{"12", "13"}));
    EXPECT_EQ(column("SELECT uid FROM userbooks"), std::vector<std::string>{"10"});
    EXPECT_EQ(column("SELECT filepath FROM drfilexref WHERE flag = 4 AND fid = 1 ORDER BY id"),
              (std::vector<std::string>{"r1.dxf", "r2.dxf"}));
    EXPECT_EQ(column("SELECT filesize FROM drfilexref ORDER BY id"), (std::vector<std::string>{"2", "0"}));
    std::vector<std::string> none;
    ASSERT_TRUE(shelve(-1, 13, "one.dxf", drawing, none));
    EXPECT_EQ(column("SELECT usedcount FROM books WHERE id = 2"), std::vector<std::string>{"1"});

    std::vector<vaultdb::BookFileItem> books;
    EXPECT_EQ(VT_BIND(lib(), GetDwgFiles4Folio)(13, books), 1);
    EXPECT_EQ(books.size(), 2u);
    EXPECT_EQ(VT_BIND(lib(), GetDocFiles4Folio)(13, books), 0);
    EXPECT_EQ(books.size(), 2u);
}

TEST_P(Bookshelf, AddFile2DirAsksBeforeReplacing) {
    category(50, 0, "Site", 2, 10);
    category(51, 0, "Other", 2, 10);
    book(9, "site.dxf", 2, {50, 51}, {10, 11});
    const std::string path = file("site.dxf", 100);
    auto add = VT_BIND(lib(), AddFile2Dir);
    ui::TestDriver driver;

    // Names are told apart by case: no question for another case.
    book(8, "SITE.dxf", 1, {50}, {10});
    std::string local = path;
    const auto before = snapshot();
    driver.Answer(ui::IDNO);
    EXPECT_EQ(add(50, local, 0), 0);
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, "已存在同名文件 “site.dxf”,是否覆盖!");
    EXPECT_EQ(driver.Messages()[0].buttons(), ui::MB_YESNO);
    EXPECT_EQ(driver.Messages()[0].icon(), ui::MB_ICONINFORMATION);

    driver.Answer(ui::IDYES);
    const long id = add(50, local, 1);
    EXPECT_EQ(id, 10);
    EXPECT_EQ(driver.Messages().size(), 2u);
    // The old book leaves this category and Anns shelf; Bobs shelf and the
    // other category keep it.
    EXPECT_EQ(column("SELECT usedcount FROM books WHERE id = 9"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT cid FROM ztcatsbooks WHERE bid = 9"), std::vector<std::string>{"51"});
    EXPECT_EQ(column("SELECT uid FROM userbooks WHERE bid = 9"), std::vector<std::string>{"11"});
    EXPECT_EQ(column("SELECT type FROM books WHERE id = 10"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT filesize FROM books WHERE id = 10"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT cid FROM ztcatsbooks WHERE bid = 10"), std::vector<std::string>{"50"});
    EXPECT_TRUE(driver.Faults().empty());

    // A write that fails is reported and leaves nothing.
    std::string other = file("new.dxf", 10);
    const auto kept = snapshot();
    catalog().refuse("zt_refuse_place", "INSERT", "ztcatsbooks");
    EXPECT_EQ(add(51, other, 0), -1);
    catalog().dropTrigger("zt_refuse_place", "ztcatsbooks");
    EXPECT_EQ(snapshot(), kept);
}

TEST_P(Bookshelf, StoredDrawingsOnTheShelf) {
    category(60, 0, "S", 2, 10);
    category(61, 0, "T", 2, 10);
    sql("INSERT INTO drfiles (fid, name, create_date, modified_date) "
        "VALUES (57, 'plan', '2004-03-07 10:00:00', '2005-11-02 10:00:00')");
    auto put = VT_BIND(lib(), addFile2Books);
    const std::string local = file("copy.dxf", 3000);
    ASSERT_EQ(put(60, 10, local.c_str(), "plan.dwg57"), 1);
    EXPECT_EQ(column("SELECT name FROM books"), std::vector<std::string>{"plan.dwg"});
    EXPECT_EQ(column("SELECT fileid FROM books"), std::vector<std::string>{"57"});
    EXPECT_EQ(column("SELECT filesize FROM books"), std::vector<std::string>{"2"});
    std::vector<vaultdb::BookFileItem> listed;
    ASSERT_EQ(VT_BIND(lib(), GetDwgFiles4Folio)(60, listed), 1);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].createDate, "2004-03-07");
    EXPECT_EQ(listed[0].modifyDate, "2005-11-02");

    // The same name again: no second book, the count rises, one shelf row.
    ASSERT_EQ(put(61, 10, local.c_str(), "plan.dwg57"), 1);
    EXPECT_EQ(column("SELECT COUNT(*) FROM books"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT usedcount FROM books"), std::vector<std::string>{"2"});
    EXPECT_EQ(column("SELECT COUNT(*) FROM userbooks"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT COUNT(*) FROM ztcatsbooks"), std::vector<std::string>{"2"});
    // Upper case ends in .dwg too (no file id); the server's comparison finds
    // the book, whose count stays (no book of file id 0), and Bob shelves it.
    ASSERT_EQ(put(61, 11, local.c_str(), "PLAN.DWG"), 1);
    EXPECT_EQ(column("SELECT COUNT(*) FROM books"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT usedcount FROM books"), std::vector<std::string>{"2"});
    EXPECT_EQ(column("SELECT uid FROM userbooks ORDER BY uid"), (std::vector<std::string>{"10", "11"}));

    const auto before = snapshot();
    catalog().refuse("zt_refuse_place", "INSERT", "ztcatsbooks");
    EXPECT_EQ(put(60, 11, local.c_str(), "new.dwg57"), -1);
    catalog().dropTrigger("zt_refuse_place", "ztcatsbooks");
    EXPECT_EQ(snapshot(), before);

    EXPECT_EQ(VT_BIND(lib(), existBookName)("plan.dwg", 61), 1);
    EXPECT_EQ(VT_BIND(lib(), existBookName)("plan.dwg", 62), 0);
    sql("UPDATE books SET name = ' plan.dwg ' WHERE name = 'plan.dwg'");
    EXPECT_EQ(VT_BIND(lib(), hadBookName)("plan.dwg", -1, 60), 2);
    EXPECT_EQ(VT_BIND(lib(), hadBookName)("plan.dwg", -1, -1), 3);

    const std::string back = dir_.file("back.dxf");
    EXPECT_TRUE(VT_BIND(lib(), GetFile2Local)(1, back.c_str()));
    std::ifstream in(back, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<long>(in.tellg()), 3000);
}

TEST_P(Bookshelf, UserInfoAndModulePath) {
    sql("INSERT INTO userrights (userid, actionid) VALUES (10, 7)");
    sql("INSERT INTO userrights (userid, actionid) VALUES (10, 9)");
    sql("UPDATE users SET firstname = 'Ann  ', priority = 2 WHERE userid = 10");
    std::string name;
    int priority = 0;
    std::vector<unsigned> rights{1};
    EXPECT_EQ(VT_BIND(lib(), GetUserInfo4Folio)(10, name, priority, rights), 1);
    EXPECT_EQ(name, "Ann");
    EXPECT_EQ(priority, 2);
    EXPECT_EQ(rights.size(), 3u);
    EXPECT_EQ(VT_BIND(lib(), GetUserInfo4Folio)(77, name, priority, rights), 0);

    auto modulePath = VT_BIND(lib(), GetModulePath);
    std::string path;
    EXPECT_FALSE(modulePath(path, 0));
    struct Case {
        const char* stored;
        const char* expected;
    } cases[] = {{"/srv/zunro  ", "/srv/zunro/"}, {"/srv/zunro/", "/srv/zunro/"}, {"D:\\zunro\\", "D:\\zunro\\"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        sql("DELETE FROM pathtab");
        sql(std::string("INSERT INTO pathtab (pathid, cwdpath, zu_type) VALUES (1, '") + c.stored + "', 0)");
        ASSERT_TRUE(modulePath(path, 0));
        EXPECT_EQ(path, c.expected);
    }
}

ZT_INSTANTIATE_ENGINES(Bookshelf);

}  // namespace
