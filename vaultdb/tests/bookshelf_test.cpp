// The bookshelf's categories and books through the loaded library; on a
// personal shelf only the owner changes what is there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "people_support.h"
#include "ui/test_driver.h"

namespace {

// Fixture for the bookshelf tests. Its helpers write rows straight into the tables with SQL, so a
// test's starting state does not depend on the exports it checks. Being parameterised, each test
// runs once per engine given at the foot of the file.
class Bookshelf : public vt::PeopleTest {
protected:
    // The caller picks cid, and later expectations lean on it: AddCategory answers one more than
    // the highest cid present, so a test that seeds up to 7 expects 8 next. The uid is the owner,
    // which decides access for the personal types 0 and 3 but not for the public type 2.
    void category(int cid, int pid, const std::string& name, int type, int uid) {
        sql("INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (" + std::to_string(cid) + ", " +
            std::to_string(pid) + ", '" + name + "', " + std::to_string(type) + ", " + std::to_string(uid) + ")");
    }

    // A book with its placements and shelf rows.
    void book(int id, const std::string& name, int count, std::vector<int> cids, std::vector<int> owners) {
        // The use count is stored as given and not worked out from cids. Pass the number of
        // placements, as in a count of 2 with {40, 41}, or the counts checked after a removal or a
        // copy will not add up.
        sql("INSERT INTO books (id, name, type, usedcount) VALUES (" + std::to_string(id) + ", '" + name + "', 0, " +
            std::to_string(count) + ")");
        // One placement row per category and one shelf row per user. The two are independent: a
        // book can lie on a shelf without being in a category, and the other way round.
        for (int c : cids)
            sql("INSERT INTO ztcatsbooks (cid, bid) VALUES (" + std::to_string(c) + ", " + std::to_string(id) + ")");
        for (int u : owners)
            sql("INSERT INTO userbooks (uid, bid) VALUES (" + std::to_string(u) + ", " + std::to_string(id) + ")");
    }

    // Hides the base helper that takes the contents and fills the file with a given number of
    // bytes instead. The size matters where a test reads a filesize column: 3000 bytes are stored
    // as 2, that is 3000 / 1024 with the rest cut off.
    std::string file(const std::string& name, size_t bytes) { return PeopleTest::file(name, std::string(bytes, 'b')); }

    // Four row counts and the sum of the use counts, for a before-and-after comparison. It shows
    // rows added or lost and counts that moved, but not a changed name or owner, so tests that
    // fear those read the columns as well.
    std::vector<std::string> snapshot() {
        std::vector<std::string> all;
        // SUM over an empty books table is NULL, which column() hands back as an empty string. An
        // empty bookshelf is therefore {"0", "0", "0", "0", ""} and not five zeros.
        for (const char* q : {"SELECT COUNT(*) FROM books", "SELECT COUNT(*) FROM ztcatsbooks",
                              "SELECT COUNT(*) FROM userbooks", "SELECT COUNT(*) FROM drfilexref",
                              "SELECT SUM(usedcount) FROM books"})
            for (const auto& v : column(q)) all.push_back(v);
        return all;
    }
};

// Builds the chain 1 > 2 > 7 and works on it step by step. The steps share their rows: the ids,
// the moves and the final count of seven all depend on what ran before, so inserting a category
// early shifts the later numbers.
TEST_P(Bookshelf, CategoryCases) {
    category(1, 0, "A", 2, 10);
    category(2, 1, "B", 2, 10);
    category(7, 2, "C", 2, 10);
    auto add = VT_BIND(lib(), AddCategory);
    // The arguments are name, type, parent and owner. The answer is the new cid, one above the
    // highest so far (7, so 8), or -1 on refusal. The refused call uses up no id, which is why the
    // next success gives 9.
    EXPECT_EQ(add("D", 2, 0, 10), 8);
    EXPECT_EQ(add("D", 2, 0, 10), -1);  // taken under the same parent
    EXPECT_EQ(add("D", 2, 1, 10), 9);   // another parent
    EXPECT_EQ(add("D", 2, 0, 11), 10);  // another owner

    auto move = VT_BIND(lib(), MoveCategory);
    // The first three cases would each close a loop in the tree. The grandchild case needs the
    // whole chain above the target to be walked: 7 hangs under 2, and 2 under 1, so 1 cannot go
    // below 7. Parent 0 is refused as a target too, although top categories are stored with it.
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
    // The return values alone would not show a refused move that still wrote its row. Category 1
    // must have kept parent 0 through its three refusals, and 7 must carry the parent of the one
    // accepted move.
    EXPECT_EQ(column("SELECT pid FROM ztcategory WHERE cid = 1"), std::vector<std::string>{"0"});
    EXPECT_EQ(column("SELECT pid FROM ztcategory WHERE cid = 7"), std::vector<std::string>{"8"});

    // A personal category moved under a public one takes its type and the caller.
    category(20, 0, "Mine", 3, 10);
    // A child of the category about to be moved, there to show how far the change of type reaches.
    category(21, 20, "Sub", 3, 10);
    EXPECT_EQ(move(20, 1, 10), 1);
    EXPECT_EQ(column("SELECT type FROM ztcategory WHERE cid = 20"), std::vector<std::string>{"2"});
    // The new type is written to the moved row alone: 20 went from 3 to 2, while its child 21
    // keeps 3.
    EXPECT_EQ(column("SELECT type FROM ztcategory WHERE cid = 21"), std::vector<std::string>{"3"});

    // Default names with and without a number. Only a clean number at the end counts, so the bare
    // name and the one ending in x add nothing. The highest is found by value and not as text,
    // where "3" would sort after "12". The 40 belongs to type 4 and must not leak into type 5.
    for (const char* name : {"新建分类", "新建分类3", "新建分类12", "新建分类x"}) add(name, 5, 0, 10);
    add("新建分类40", 4, 0, 10);
    EXPECT_EQ(VT_BIND(lib(), GetTypeMaxID)(5), 12);
    // With no default name of that type the answer is 0.
    EXPECT_EQ(VT_BIND(lib(), GetTypeMaxID)(6), 0);

    // The list starts with an entry of its own to show that GetCategory appends and does not
    // clear. The return value is the number of categories found, 1 here, while the list then holds
    // 2.
    std::vector<vaultdb::CategoryItem> list{{-5, "kept", 0}};
    EXPECT_EQ(VT_BIND(lib(), GetCategory)(11, 2, list), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].cid, 10);
    // A uid of -1 asks for the categories of every owner. Of type 2 there are now 1, 2, 7, 8, 9,
    // 10 and also 20, which took that type when it was moved: seven in all.
    EXPECT_EQ(VT_BIND(lib(), GetCategory)(-1, 2, list), 7);
}

// Bob (11) tries to change Ann's (10) personal category 30 and the book in it, then Ann does the
// same kind of work herself. Book 1 is also placed in the public category 31, so the test shows
// that a public placement does not open the book to changes by others.
TEST_P(Bookshelf, PersonalCategoriesAndBooksAnswerToTheirOwner) {
    category(30, 0, "Anns", 3, 10);
    category(31, 0, "Public", 2, 10);
    book(1, "a.dxf", 2, {30, 31}, {10});
    login(11);
    const auto before = snapshot();
    EXPECT_EQ(VT_BIND(lib(), RenameCategory)("Bobs", 30, 11), 0);
    EXPECT_EQ(VT_BIND(lib(), DelCategory)(30), 0);
    EXPECT_EQ(VT_BIND(lib(), MoveCategory)(30, 31, 11), 0);
    // The uid passed is Ann's, yet Bob is the one logged in. The refusal shows that the login
    // decides and that naming the owner in the argument gains nothing.
    EXPECT_EQ(VT_BIND(lib(), DelFileInCategory)(30, 1, 10, "", ""), 0);
    // Argument order of CopyFile4Folio: target category, book, source category, mode, user. Modes
    // 0 and 1 copy, 2 and 3 move. Here the source is Ann's category, and that is enough for a
    // refusal although the target is public.
    EXPECT_EQ(VT_BIND(lib(), CopyFile4Folio)(31, 1, 30, 0, 11), 0);
    // This export answers 0 for success and -1 for refusal, unlike its neighbours, where 0 is the
    // refusal.
    EXPECT_EQ(VT_BIND(lib(), updateFileAttribute)(1, "b.dxf", "r"), -1);
    // The snapshot holds counts only and would miss a rename, so the two names are read directly.
    EXPECT_EQ(column("SELECT category FROM ztcategory WHERE cid = 30"), std::vector<std::string>{"Anns"});
    EXPECT_EQ(column("SELECT name FROM books"), std::vector<std::string>{"a.dxf"});
    EXPECT_EQ(snapshot(), before);
    // The public shelf is everybody's.
    EXPECT_EQ(VT_BIND(lib(), RenameCategory)("Shared", 31, 11), 1);

    login(10);
    // Giving a category the name it already has counts as a name that is taken, hence 0 even for
    // the owner.
    EXPECT_EQ(VT_BIND(lib(), RenameCategory)("Anns", 30, 10), 0);  // its own present name
    EXPECT_EQ(VT_BIND(lib(), RenameCategory)("Mine", 30, 10), 1);
    EXPECT_EQ(VT_BIND(lib(), updateFileAttribute)(1, "b.dxf", "r"), 0);
    // A category has to be empty before it can be deleted. Book 1 is still in it because Bob's
    // attempt to take it out was refused.
    EXPECT_EQ(VT_BIND(lib(), DelCategory)(30), 0);  // still holds the book
}

// Ann's personal categories (30 of the bookshelf, 32 of the CAD module's
// put-on-shelf) are closed to Bob, while the public one (31) and his own (33)
// are open to him; every call Bob makes into Ann's is refused and leaves
// every row as it was, and the same call by Ann goes through.
TEST_P(Bookshelf, EveryCallIntoAnothersPersonalCategoryIsRefused) {
    // The stored drawing that the shelf name "plan.dxf57" points to: the digits behind the
    // extension are this fid.
    sql("INSERT INTO drfiles (fid, name, create_date, modified_date) "
        "VALUES (57, 'plan', '2004-03-07 10:00:00', '2005-11-02 10:00:00')");
    const std::string local = file("copy.dxf", 1500);
    const std::string fetched = dir_.file("fetched.dxf");
    // The engines differ in how a binary literal is written, X'..' for SQLite and decode(..,
    // 'hex') for the other, so the end of the seed text is chosen by engine.
    const bool lite = catalog().kind() == zt::EngineKind::Sqlite;
    // The full starting state as one transaction that first empties the five tables. With the same
    // rows back in place the next ids are known for each call: 34 for a category, since the
    // highest is 33, and 4 for a book. Category 32 stays empty because the deletion case needs an
    // empty one.
    const std::string seedText = std::string(
        "BEGIN; DELETE FROM ztcategory; DELETE FROM books; DELETE FROM ztcatsbooks; DELETE FROM userbooks; "
        "DELETE FROM drfilexref; "
        "INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (30, 0, 'Anns', 3, 10); "
        "INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (31, 0, 'Public', 2, 10); "
        "INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (32, 0, 'AnnsCad', 0, 10); "
        "INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (33, 0, 'Bobs', 3, 11); "
        "INSERT INTO books (id, name, type, usedcount) VALUES (1, 'anns.dxf', 0, 1); "
        "INSERT INTO books (id, name, type, usedcount) VALUES (2, 'pub.dxf', 0, 1); "
        "INSERT INTO books (id, name, type, usedcount) VALUES (3, 'bobs.dxf', 0, 1); "
        "INSERT INTO ztcatsbooks (cid, bid) VALUES (30, 1); INSERT INTO ztcatsbooks (cid, bid) VALUES (31, 2); "
        "INSERT INTO ztcatsbooks (cid, bid) VALUES (33, 3); INSERT INTO userbooks (uid, bid) VALUES (10, 1); "
        "INSERT INTO userbooks (uid, bid) VALUES (10, 2); INSERT INTO userbooks (uid, bid) VALUES (11, 3); ") +
        (lite ? "UPDATE books SET fblob = X'414E4E' WHERE id = 1; "
                "UPDATE books SET fblob = X'505542' WHERE id = 2; COMMIT;"
              : "UPDATE books SET fblob = decode('414E4E', 'hex') WHERE id = 1; "
                "UPDATE books SET fblob = decode('505542', 'hex') WHERE id = 2; COMMIT;");
    // Removing the fetched file belongs to the reset. Otherwise a file written by an earlier
    // successful fetch would look like the result of a refused one.
    auto seed = [&] {
        sql(seedText);
        std::remove(fetched.c_str());
    };
    // Every value of the bookshelf's rows, in key order.
    auto rows = [&] {
        // Each entry pairs a FROM clause with the columns to read. The ORDER BY inside it is
        // needed because the rows are compared as lists, and without it an engine may return them
        // in another order.
        const std::pair<const char*, std::vector<const char*>> tables[] = {
            {"ztcategory ORDER BY cid", {"cid", "pid", "category", "type", "uid"}},
            {"books ORDER BY id", {"id", "name", "usedcount", "fileid", "remark"}},
            {"ztcatsbooks ORDER BY cid, bid", {"cid", "bid"}},
            {"userbooks ORDER BY uid, bid", {"uid", "bid"}},
            {"drfilexref ORDER BY id", {"id"}}};
        // One query per column, as column() reads a single one. Every value is prefixed with its
        // table and column, so a failed comparison names the field that changed. Unlike
        // snapshot(), this also catches renames and changes of owner, type or parent.
        std::vector<std::string> all;
        for (const auto& [from, columns] : tables)
            for (const char* col : columns)
                for (const auto& v : column(std::string("SELECT ") + col + " FROM " + from))
                    all.push_back(std::string(from) + "." + col + "=" + v);
        return all;
    };
    // Turns the boolean answer into 1 or 0 so that the call fits the table's integer results. The
    // same is done for shelving below.
    auto fetch = [&](long bookId) {
        return VT_BIND(lib(), GetFile2Local)(bookId, fetched.c_str()) ? 1 : 0;
    };
    // The first category is passed as -1, meaning none, so that the access check on cid alone
    // decides the outcome.
    auto shelve = [&](long cid) {
        std::vector<std::string> none;
        return VT_BIND(lib(), InserTotBooksShelf)(-1, cid, "new.dxf", local, none) ? 1 : 0;
    };
    // The answer is the id of the new book. After a fresh seed with books 1 to 3 that is 4, the
    // value expected for Ann.
    auto addFile = [&](long cid) {
        std::string path = local;
        return static_cast<int>(VT_BIND(lib(), AddFile2Dir)(cid, path, 0));
    };
    auto toShelf = [&](long cid, int me) {
        return VT_BIND(lib(), addFile2Books)(cid, me, local.c_str(), "plan.dxf57");
    };
    auto addCategory = VT_BIND(lib(), AddCategory);
    auto copy = VT_BIND(lib(), CopyFile4Folio);
    // One call made by both users. Failure values differ by export: -1 from those that answer an
    // id or a status, 0 from those that answer yes or no, so both results are spelled out.
    // bobRefused cannot be told from asBob alone and says whether the rows must also be unchanged.
    struct Case {
        const char* what;
        std::function<int(int me)> call;
        int asBob, asAnn;
        bool bobRefused;
    } cases[] = {
        {"stored drawing into Ann's category", [&](int me) { return toShelf(30, me); }, -1, 1, true},
        {"stored drawing into her CAD category", [&](int me) { return toShelf(32, me); }, -1, 1, true},
        {"category under Ann's", [&](int me) { return addCategory("Sub", 3, 30, me); }, -1, 34, true},
        {"public category under Ann's", [&](int me) { return addCategory("Sub", 2, 30, me); }, -1, 34, true},
        {"move of a public book into Ann's", [&](int me) { return copy(30, 2, 31, 2, me); }, 0, 1, true},
        {"move of a public book into her CAD one", [&](int me) { return copy(32, 2, 31, 3, me); }, 0, 1, true},
        {"copy of a public book into Ann's", [&](int me) { return copy(30, 2, 31, 0, me); }, 0, 1, true},
        {"copy of Ann's book to the public", [&](int me) { return copy(31, 1, 30, 1, me); }, 0, 1, true},
        {"Ann's private book fetched", [&](int) { return fetch(1); }, 0, 1, true},
        {"drawing shelved into Ann's", [&](int) { return shelve(30); }, 0, 1, true},
        {"local file into Ann's", [&](int) { return addFile(30); }, -1, 4, true},
        {"Ann's category renamed", [&](int me) { return VT_BIND(lib(), RenameCategory)("R", 30, me); }, 0, 1, true},
        {"Ann's category moved", [&](int me) { return VT_BIND(lib(), MoveCategory)(30, 31, me); }, 0, 1, true},
        {"Ann's empty category deleted", [&](int) { return VT_BIND(lib(), DelCategory)(32); }, 0, 1, true},
        {"Ann's book taken out",
         [&](int me) { return VT_BIND(lib(), DelFileInCategory)(30, 1, me, "", ""); }, 0, 1, true},
        {"Ann's book renamed",
         [&](int) { return VT_BIND(lib(), updateFileAttribute)(1, "n.dxf", "r"); }, -1, 0, true},
        // What stands open to both.
        {"stored drawing into the public category", [&](int me) { return toShelf(31, me); }, 1, 1, false},
        {"public book fetched", [&](int) { return fetch(2); }, 1, 1, false},
        {"public book moved into one's own",
         [&](int me) { return copy(me == 11 ? 33 : 30, 2, 31, 2, me); }, 1, 1, false},
        {"category under the public one", [&](int me) { return addCategory("Sub", 2, 31, me); }, 34, 34, false},
    };
    // Records the message boxes the library raises while it is in scope. It is created before the
    // first call so that the check after the loop covers all cases: a refusal must come back as a
    // return value and not as a question to the user.
    ui::TestDriver driver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seed();
        login(11);
        const auto before = rows();
        EXPECT_EQ(c.call(11), c.asBob);
        if (c.bobRefused) {
            EXPECT_EQ(rows(), before);
            // A refused fetch must not even leave an empty file behind.
            EXPECT_FALSE(std::ifstream(fetched).good());
        }
        // Ann needs a fresh start as well. Where Bob's call succeeds, it changes the rows: his new
        // category under the public one takes id 34, and without this reset Ann would get 35
        // instead of the expected 34.
        seed();
        login(10);
        EXPECT_EQ(c.call(10), c.asAnn);
    }
    EXPECT_TRUE(driver.Messages().empty());

    // A personal category is made only for the one who asks.
    seed();
    // Bob asks for four top categories. The personal types 3 and 0 are refused when the owner
    // named is Ann, while type 3 for himself and the public type 2 in Ann's name go through. The
    // ids 34 and 35 follow directly on 33, so the refusals consumed none.
    login(11);
    EXPECT_EQ(VT_BIND(lib(), AddCategory)("Top", 3, 0, 10), -1);
    EXPECT_EQ(VT_BIND(lib(), AddCategory)("Top", 0, 0, 10), -1);
    EXPECT_EQ(VT_BIND(lib(), AddCategory)("Top", 3, 0, 11), 34);
    EXPECT_EQ(VT_BIND(lib(), AddCategory)("Top", 2, 0, 10), 35);
    // Bob's own fetch of his book, and Ann's book once a public category holds it.
    EXPECT_EQ(fetch(3), 1);
    // Reading is looser than changing: one placement in a public category is enough to open a book
    // for everybody, even though it still lies in Ann's personal one. The same fetch is refused
    // before the row is added and allowed after it.
    EXPECT_EQ(fetch(1), 0);
    sql("INSERT INTO ztcatsbooks (cid, bid) VALUES (31, 1)");
    EXPECT_EQ(fetch(1), 1);
    // Comparing the contents shows that the file holds book 1, seeded with 414E4E, and not what
    // the earlier fetch of book 3 may have left at the same path.
    EXPECT_EQ(zt::ReadFile(fetched), "ANN");
}

// Bob (11) names ids that are not there, that are Ann's (10), and his own:
// the first two change, copy and read nothing of hers and answer each
// export's failure value; his own work as before.
TEST_P(Bookshelf, MissingForeignAndOwnIdsAsBob) {
    const bool lite = catalog().kind() == zt::EngineKind::Sqlite;
    // The same binary literal in the form each engine understands. Here it is given to all four
    // books, so a fetch cannot fail merely for lack of contents.
    const std::string blob = lite ? "X'414E4E'" : "decode('414E4E', 'hex')";
    auto seed = [&] {
        // Categories 30 and 33 both have default names, 7 for Ann and 2 for Bob, so that the
        // highest number found shows whose names were counted. Category 34 is an empty one of
        // Bob's for the move cases. The next free ids are 35 for a category and 5 for a book.
        sql("BEGIN; DELETE FROM ztcategory; DELETE FROM books; DELETE FROM ztcatsbooks; DELETE FROM userbooks; "
            "DELETE FROM ztmsg; DELETE FROM groupmsgtab; "
            "INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (30, 0, '新建分类7', 3, 10); "
            "INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (31, 0, 'Public', 2, 10); "
            "INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (33, 0, '新建分类2', 3, 11); "
            "INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (34, 0, 'Sub', 3, 11); "
            // Ann's private book 1, her public book 2, her book 4 on her shelf alone, Bob's book 3.
            "INSERT INTO books (id, name, type, usedcount) VALUES (1, 'anns.dxf', 0, 1); "
            "INSERT INTO books (id, name, type, usedcount) VALUES (2, 'pub.dxf', 0, 1); "
            "INSERT INTO books (id, name, type, usedcount) VALUES (3, 'bobs.dxf', 0, 1); "
            "INSERT INTO books (id, name, type, usedcount) VALUES (4, 'loose.dxf', 0, 1); "
            "INSERT INTO ztcatsbooks (cid, bid) VALUES (30, 1); INSERT INTO ztcatsbooks (cid, bid) VALUES (31, 2); "
            "INSERT INTO ztcatsbooks (cid, bid) VALUES (33, 3); INSERT INTO userbooks (uid, bid) VALUES (10, 1); "
            "INSERT INTO userbooks (uid, bid) VALUES (10, 2); INSERT INTO userbooks (uid, bid) VALUES (10, 4); "
            "INSERT INTO userbooks (uid, bid) VALUES (11, 3); "
            "INSERT INTO ztmsg (msgid, subject, suid, msg, delflag, zu_type) VALUES (5, 's', 10, 'm', 0, 6); "
            "UPDATE books SET fblob = " + blob + "; COMMIT;");
    };
    // Every row of Ann's: her categories, books, placements, shelf, messages.
    auto annsRows = [&] {
        // Joins each row into one string, so one query per table is enough. COALESCE is needed
        // because a NULL remark would turn the entire joined string into NULL and hide the other
        // fields. Book 2 is left out of the books and placements, since Bob may rightly copy it
        // and so raise its use count.
        const char* queries[] = {
            "SELECT cid || ':' || pid || ':' || category || ':' || type FROM ztcategory WHERE uid = 10 ORDER BY cid",
            "SELECT id || ':' || name || ':' || usedcount || ':' || COALESCE(remark, '') FROM books "
            "WHERE id IN (1, 4) ORDER BY id",
            "SELECT cid || ':' || bid FROM ztcatsbooks WHERE bid IN (1, 4) OR cid = 30 ORDER BY cid, bid",
            "SELECT bid FROM userbooks WHERE uid = 10 ORDER BY bid",
            "SELECT msgid || ':' || uid FROM groupmsgtab ORDER BY msgid, uid"};
        std::vector<std::string> all;
        for (const char* q : queries)
            for (const auto& v : column(q)) all.push_back(v);
        return all;
    };
    // Adds totals over whole tables to Ann's rows, so a refused call that adds or drops a row on
    // Bob's side is noticed too.
    auto everything = [&] {
        std::vector<std::string> all = annsRows();
        for (const char* q : {"SELECT COUNT(*) FROM books", "SELECT COUNT(*) FROM ztcatsbooks",
                              "SELECT COUNT(*) FROM userbooks", "SELECT COUNT(*) FROM ztcategory",
                              "SELECT SUM(usedcount) FROM books", "SELECT COUNT(*) FROM groupmsgtab"})
            for (const auto& v : column(q)) all.push_back(v);
        return all;
    };
    const std::string local = file("copy.dxf", 1500);
    const std::string fetched = dir_.file("fetched.dxf");
    auto fetch = [&](long bookId) {
        // The old file goes first, so the check for its existence speaks about this call alone.
        // Success needs both a positive answer and a file that can be opened.
        std::remove(fetched.c_str());
        const bool ok = VT_BIND(lib(), GetFile2Local)(bookId, fetched.c_str());
        return ok && std::ifstream(fetched).good() ? 1 : 0;
    };
    auto out = [&](long cid, long bookId, long uid) {
        return VT_BIND(lib(), DelFileInCategory)(cid, bookId, uid, "", "");
    };
    auto copy = VT_BIND(lib(), CopyFile4Folio);
    // Packs two results into one number: the count of books if the listing succeeded, otherwise
    // the export's own answer. That keeps -1, a category that is missing or closed, apart from a
    // real count.
    auto listed = [&](long cid) {
        std::vector<vaultdb::BookFileItem> books;
        const int r = VT_BIND(lib(), GetDwgFiles4Folio)(cid, books);
        return r == 1 ? static_cast<int>(books.size()) : r;
    };
    // A negative answer is passed on, and anything else is replaced by the length of the list,
    // which starts out empty here.
    auto categories = [&](long uid, int type) {
        std::vector<vaultdb::CategoryItem> list;
        const int r = VT_BIND(lib(), GetCategory)(uid, type, list);
        return r < 0 ? r : static_cast<int>(list.size());
    };
    // The name, priority and rights are thrown away; these cases look only at whether the user's
    // details may be read.
    auto info = [&](long uid) {
        std::string name;
        int priority = 0;
        std::vector<unsigned> rights;
        return VT_BIND(lib(), GetUserInfo4Folio)(uid, name, priority, rights);
    };
    auto addFile = [&](long cid) {
        std::string path = local;
        return static_cast<int>(VT_BIND(lib(), AddFile2Dir)(cid, path, 0));
    };
    auto shelve = [&](long cidA, long cidB) {
        std::vector<std::string> none;
        return VT_BIND(lib(), InserTotBooksShelf)(cidA, cidB, "new.dxf", local, none) ? 1 : 0;
    };
    auto toShelf = [&](long cid, long uid, const char* name) {
        return VT_BIND(lib(), addFile2Books)(cid, uid, local.c_str(), name);
    };
    struct Case {
        const char* what;
        std::function<int()> call;
        int result;
    };
    // The calls that must fail, first with ids that do not exist, then with Ann's. Some are aimed
    // at the user argument rather than the category: taking out or copying public book 2 with uid
    // 10 is refused because it would change Ann's shelf. hadBookName answers 0 for a closed or
    // missing category, just as for a name not found, while existBookName answers -1 and keeps the
    // cases apart.
    const Case refused[] = {
        // Ids that name nothing.
        {"book out of a missing category", [&] { return out(99, 1, 11); }, 0},
        {"book out of his category that does not hold it", [&] { return out(33, 1, 11); }, 0},
        {"missing book out of his category", [&] { return out(33, 77, 11); }, 0},
        {"copy between two missing categories", [&] { return copy(98, 1, 99, 0, 11); }, 0},
        {"copy from a missing category into his", [&] { return copy(33, 1, 99, 0, 11); }, 0},
        {"copy from his category that does not hold it", [&] { return copy(33, 1, 33, 1, 11); }, 0},
        {"move from a missing category", [&] { return copy(33, 1, 99, 2, 11); }, 0},
        {"move of his book into a missing category", [&] { return copy(99, 3, 33, 3, 11); }, 0},
        {"missing book fetched", [&] { return fetch(77); }, 0},
        {"missing book renamed", [&] { return VT_BIND(lib(), updateFileAttribute)(77, "n.dxf", "r"); }, -1},
        {"missing category renamed", [&] { return VT_BIND(lib(), RenameCategory)("R", 99, 11); }, 0},
        {"missing category moved", [&] { return VT_BIND(lib(), MoveCategory)(99, 33, 11); }, 0},
        {"his category under a missing one", [&] { return VT_BIND(lib(), MoveCategory)(33, 99, 11); }, 0},
        {"missing category deleted", [&] { return VT_BIND(lib(), DelCategory)(99); }, 0},
        {"category under a missing one", [&] { return VT_BIND(lib(), AddCategory)("S", 3, 99, 11); }, -1},
        {"stored drawing into a missing category", [&] { return toShelf(99, 11, "x.dxf"); }, -1},
        {"local file into a missing category", [&] { return addFile(99); }, -1},
        {"drawing shelved into a missing category", [&] { return shelve(-1, 99); }, 0},
        {"name looked for in a missing category", [&] { return VT_BIND(lib(), hadBookName)("x.dxf", 99, -1); }, 0},
        {"name tested in a missing category", [&] { return VT_BIND(lib(), existBookName)("x.dxf", 99); }, -1},
        {"missing category listed", [&] { return listed(99); }, -1},
        {"receiver of a missing message", [&] { return VT_BIND(lib(), Creategroupmsgtab)(77, 11); }, -1},
        // Ids of Ann's.
        {"Ann's private book out of her category", [&] { return out(30, 1, 11); }, 0},
        {"Ann's public book off her shelf", [&] { return out(31, 2, 10); }, 0},
        {"Ann's private book copied into his", [&] { return copy(33, 1, 30, 0, 11); }, 0},
        {"Ann's private book moved into his", [&] { return copy(33, 1, 30, 2, 11); }, 0},
        {"public book copied onto Ann's shelf", [&] { return copy(33, 2, 31, 0, 10); }, 0},
        {"Ann's private book fetched", [&] { return fetch(1); }, 0},
        {"Ann's book of her shelf alone fetched", [&] { return fetch(4); }, 0},
        {"Ann's book of her shelf alone renamed",
         [&] { return VT_BIND(lib(), updateFileAttribute)(4, "n.dxf", "r"); }, -1},
        {"stored drawing onto Ann's shelf", [&] { return toShelf(31, 10, "x.dxf"); }, -1},
        {"Ann's category listed", [&] { return listed(30); }, -1},
        {"name looked for in Ann's category", [&] { return VT_BIND(lib(), hadBookName)("anns.dxf", -1, 30); }, 0},
        {"name tested in Ann's category", [&] { return VT_BIND(lib(), existBookName)("anns.dxf", 30); }, -1},
        {"Ann's personal tree", [&] { return categories(10, 3); }, -1},
        {"Ann's personal category looked for",
         [&] { return VT_BIND(lib(), IsCatExist)("新建分类7", 3, 0, 10); }, 0},
        {"Ann's rights", [&] { return info(10); }, 0},
        {"receiver of Ann's message", [&] { return VT_BIND(lib(), Creategroupmsgtab)(5, 11); }, -1},
        {"his category moved with Ann as its owner", [&] { return VT_BIND(lib(), MoveCategory)(34, 33, 10); }, 0},
    };
    ui::TestDriver driver;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // Seeding again for each case keeps them independent, so a call that wrongly went through
        // would not spoil the cases after it. The state is read after the login so that it
        // describes the moment just before the call.
        seed();
        login(11);
        const auto before = everything();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(everything(), before);
        EXPECT_FALSE(std::ifstream(fetched).good());
    }

    // His own ids, and what is open to everybody, as before; Ann's rows stay.
    struct Own {
        // The check query shows the effect where the call writes something. For calls that only
        // read, it is a plain count that must still be the seeded one, 4 books or 4 categories.
        // Two results show the narrowing to Bob's own rows: uid -1 with type 3 lists only 33 and
        // 34, and the highest default name is 2 although Ann has a 7.
        const char* what;
        std::function<int()> call;
        int result;
        const char* check;  // a query, and the rows it answers afterwards
        std::vector<std::string> rows;
    } own[] = {
        {"his book out of his category", [&] { return out(33, 3, 11); }, 1, "SELECT COUNT(*) FROM books WHERE id = 3",
         {"0"}},
        {"public book copied into his", [&] { return copy(33, 2, 31, 0, 11); }, 1,
         "SELECT uid FROM userbooks WHERE bid = 2 ORDER BY uid", {"10", "11"}},
        {"his book moved to the public", [&] { return copy(31, 3, 33, 2, 11); }, 1,
         "SELECT cid FROM ztcatsbooks WHERE bid = 3", {"31"}},
        {"his book fetched", [&] { return fetch(3); }, 1, "SELECT COUNT(*) FROM books", {"4"}},
        {"public book fetched", [&] { return fetch(2); }, 1, "SELECT COUNT(*) FROM books", {"4"}},
        {"his book renamed", [&] { return VT_BIND(lib(), updateFileAttribute)(3, "b2.dxf", "r"); }, 0,
         "SELECT name FROM books WHERE id = 3", {"b2.dxf"}},
        {"his category listed", [&] { return listed(33); }, 1, "SELECT COUNT(*) FROM books", {"4"}},
        {"his personal tree", [&] { return categories(11, 3); }, 2, "SELECT COUNT(*) FROM ztcategory", {"4"}},
        {"every owner's personal tree is his", [&] { return categories(-1, 3); }, 2, "SELECT COUNT(*) FROM ztcategory",
         {"4"}},
        {"his default names", [&] { return VT_BIND(lib(), GetTypeMaxID)(3); }, 2, "SELECT COUNT(*) FROM ztcategory",
         {"4"}},
        {"his rights", [&] { return info(11); }, 1, "SELECT COUNT(*) FROM ztcategory", {"4"}},
        {"his category renamed", [&] { return VT_BIND(lib(), RenameCategory)("Mine", 33, 11); }, 1,
         "SELECT category FROM ztcategory WHERE cid = 33", {"Mine"}},
        {"name looked for in his category", [&] { return VT_BIND(lib(), hadBookName)("bobs.dxf", 31, 33); }, 2,
         "SELECT COUNT(*) FROM books", {"4"}},
        {"local file into the public category", [&] { return addFile(31); }, 5,
         "SELECT uid FROM userbooks WHERE bid = 5", {"11"}},
        // A book of the name of Ann's private one is his own new book.
        {"stored drawing named as Ann's private book", [&] { return toShelf(33, 11, "anns.dxf"); }, 1,
         "SELECT id FROM books WHERE name = 'anns.dxf' ORDER BY id", {"1", "5"}},
        // One of the public book's name is the same book, on his shelf too.
        {"stored drawing named as the public book", [&] { return toShelf(33, 11, "pub.dxf"); }, 1,
         "SELECT uid FROM userbooks WHERE bid = 2 ORDER BY uid", {"10", "11"}},
    };
    for (const auto& c : own) {
        SCOPED_TRACE(c.what);
        seed();
        login(11);
        // Ann's rows are compared in the successful cases too: copying public book 2 onto Bob's
        // shelf, for example, must not take it off hers.
        const auto anns = annsRows();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(column(c.check), c.rows);
        EXPECT_EQ(annsRows(), anns);
    }
    // Bob cannot read Ann's private book through the book of its name he made.
    EXPECT_EQ(fetch(1), 0);
    EXPECT_TRUE(driver.Messages().empty());
}

// Follows the use count of book 1 through removal, move and copy, and shows that a book disappears
// together with its last placement. The steps build on each other, so their order matters.
TEST_P(Bookshelf, UseCountsOfTakingBooksOut) {
    category(40, 0, "X", 2, 10);
    category(41, 0, "Y", 2, 10);
    book(1, "two.dxf", 2, {40, 41}, {10});
    book(2, "one.dxf", 1, {40}, {10});
    // Two reference rows with the same fid but different flags. Only the one with flag 4 belongs
    // to a book; the row with flag 3 uses the number 2 for something else and must survive when
    // book 2 is deleted.
    sql("INSERT INTO drfilexref (id, fid, version, type, filepath, flag) VALUES (1, 2, 0, 'dxf', 'r.dxf', 4)");
    sql("INSERT INTO drfilexref (id, fid, version, type, filepath, flag) VALUES (2, 2, 0, 'dxf', 'q.dxf', 3)");
    auto out = VT_BIND(lib(), DelFileInCategory);
    // Book 1 is in two categories, so taking it out of one lowers the count from 2 to 1 and keeps
    // the book. Book 2 is in one, so the same call takes it to zero and its row goes, along with
    // its reference row of flag 4.
    EXPECT_EQ(out(41, 1, 10, "", ""), 1);
    EXPECT_EQ(column("SELECT usedcount FROM books WHERE id = 1"), std::vector<std::string>{"1"});
    EXPECT_EQ(out(40, 2, 10, "", ""), 1);
    EXPECT_EQ(column("SELECT id FROM books"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT flag FROM drfilexref"), std::vector<std::string>{"3"});
    EXPECT_EQ(out(40, 77, 10, "", ""), 0);  // no such book in the category
    // Category 41 is empty by now and can be deleted. The move into it then has to fail without
    // first taking the book out of 40, because the move after the category's return starts from
    // there.
    EXPECT_EQ(VT_BIND(lib(), DelCategory)(41), 1);
    EXPECT_EQ(VT_BIND(lib(), CopyFile4Folio)(41, 1, 40, 2, 10), 0);  // into the category that is gone
    category(41, 0, "Y", 2, 10);

    // A move changes the placement from 40 to 41 and leaves the count at 1. The copy back to 40
    // adds a placement and raises it to 2.
    EXPECT_EQ(VT_BIND(lib(), CopyFile4Folio)(41, 1, 40, 2, 10), 1);  // a move
    EXPECT_EQ(column("SELECT cid FROM ztcatsbooks WHERE bid = 1"), std::vector<std::string>{"41"});
    EXPECT_EQ(column("SELECT usedcount FROM books WHERE id = 1"), std::vector<std::string>{"1"});
    EXPECT_EQ(VT_BIND(lib(), CopyFile4Folio)(40, 1, 41, 0, 10), 1);  // a copy
    EXPECT_EQ(column("SELECT usedcount FROM books WHERE id = 1"), std::vector<std::string>{"2"});
    // The answer adds 1 if the first category has the name and 2 if the second has it, so 3 means
    // both; -1 leaves a category out. The second call also shows that upper and lower case are not
    // told apart here.
    EXPECT_EQ(VT_BIND(lib(), hadBookName)("two.dxf", 40, -1), 1);
    EXPECT_EQ(VT_BIND(lib(), hadBookName)("TWO.dxf", 40, 41), 3);
}

TEST_P(Bookshelf, ShelvingADrawingIsOneTransaction) {
    category(12, 0, "Pub", 1, 10);
    category(13, 0, "Own", 0, 10);
    auto shelve = VT_BIND(lib(), InserTotBooksShelf);
    std::vector<std::string> refs{file("r1.dxf", 3000), file("r2.dxf", 10)};
    const std::string drawing = file("plan.dxf", 100);

    // Makes the database refuse the update of the second reference file's row. By then that row
    // has been inserted and the first file dealt with, so the failure comes in the middle of the
    // work and there is something to roll back.
    catalog().refuse("zt_refuse_blob", "UPDATE", "drfilexref", "new.filepath = 'r2.dxf'");
    EXPECT_FALSE(shelve(12, 13, "plan.dxf", drawing, refs));
    // The trigger has to go before the same call is repeated, or the second attempt would be
    // refused as well.
    catalog().dropTrigger("zt_refuse_blob", "drfilexref");
    EXPECT_EQ(snapshot(), (std::vector<std::string>{"0", "0", "0", "0", ""}));

    ASSERT_TRUE(shelve(12, 13, "plan.dxf", drawing, refs));
    // Shelved into two categories at once, the book is stored one time with a use count of 2, and
    // it gets a single shelf row for Ann, the user logged in.
    EXPECT_EQ(column("SELECT usedcount FROM books"), std::vector<std::string>{"2"});
    // Sizes are whole kilobytes with the rest cut off: the drawing of 100 bytes gives 0, the
    // reference files of 3000 and 10 bytes give 2 and 0.
    EXPECT_EQ(column("SELECT filesize FROM books"), std::vector<std::string>{"0"});
    EXPECT_EQ(column("SELECT cid FROM ztcatsbooks ORDER BY cid"), (std::vector<std::string>{"12", "13"}));
    EXPECT_EQ(column("SELECT uid FROM userbooks"), std::vector<std::string>{"10"});
    // The reference rows point to book 1 through fid and carry flag 4, the mark by which they are
    // removed along with the book. Their order by id follows the order of the list passed in.
    EXPECT_EQ(column("SELECT filepath FROM drfilexref WHERE flag = 4 AND fid = 1 ORDER BY id"),
              (std::vector<std::string>{"r1.dxf", "r2.dxf"}));
    EXPECT_EQ(column("SELECT filesize FROM drfilexref ORDER BY id"), (std::vector<std::string>{"2", "0"}));
    EXPECT_EQ(column("SELECT DISTINCT type FROM drfilexref"), std::vector<std::string>{"dxf"});
    std::vector<std::string> none;
    // With -1 for the first category only one placement is made, so the count starts at 1.
    ASSERT_TRUE(shelve(-1, 13, "one.dxf", drawing, none));
    EXPECT_EQ(column("SELECT usedcount FROM books WHERE id = 2"), std::vector<std::string>{"1"});

    std::vector<vaultdb::BookFileItem> books;
    EXPECT_EQ(VT_BIND(lib(), GetDwgFiles4Folio)(13, books), 1);
    EXPECT_EQ(books.size(), 2u);
    // Neither drawing is listed as a document. The answer 0 leaves the list as it was, with the
    // two entries from the call before.
    EXPECT_EQ(VT_BIND(lib(), GetDocFiles4Folio)(13, books), 0);
    EXPECT_EQ(books.size(), 2u);
}

// A FIFO as a book or as a book's reference file: refused before any row is
// written, without waiting for a writer, and no lock is left behind.
TEST_P(Bookshelf, AFifoIsNoBook) {
    category(12, 0, "Pub", 1, 10);
    category(13, 0, "Own", 0, 10);
    const std::string drawing = file("plan.dxf", 100);
    // The pipe is put next to the drawing, in the test's own directory. Opening a FIFO for reading
    // normally blocks until somebody opens it for writing, so a library that simply opened it
    // would hang this test.
    const std::string fifo = drawing.substr(0, drawing.rfind('/') + 1) + "pipe.dxf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto shelve = VT_BIND(lib(), InserTotBooksShelf);
    // The ordinary file comes first in the list, so the refusal has to cover the reference files
    // behind the first one as well.
    std::vector<std::string> none, withFifo{file("r1.dxf", 10), fifo};
    std::string fifoPath = fifo;
    // The exports report failure differently, false from one and a negative number from the other.
    // Each lambda turns that into a plain yes for refused.
    struct Case {
        const char* name;
        std::function<bool()> refused;
    } cases[] = {
        {"shelved drawing", [&] { return !shelve(12, 13, "pipe.dxf", fifo, none); }},
        {"reference file of a shelved drawing", [&] { return !shelve(12, 13, "plan.dxf", drawing, withFifo); }},
        {"local file into a category", [&] { return VT_BIND(lib(), AddFile2Dir)(12, fifoPath, 0) < 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.refused());
        EXPECT_EQ(snapshot(), (std::vector<std::string>{"0", "0", "0", "0", ""}));
        // An unfinished transaction could leave the counts looking right and still block other
        // writers, so the locks on the four tables are tested separately.
        EXPECT_TRUE(catalog().writeLockFree({"books", "ztcatsbooks", "userbooks", "drfilexref"}));
    }
    // After three refusals the same connection must still be able to shelve a regular file.
    EXPECT_TRUE(shelve(12, 13, "plan.dxf", drawing, none));
}

TEST_P(Bookshelf, AddFile2DirAsksBeforeReplacing) {
    category(50, 0, "Site", 2, 10);
    category(51, 0, "Other", 2, 10);
    // The book lies in two categories and on two shelves, so a replacement in category 50 for Ann
    // must leave one placement and one shelf row standing.
    book(9, "site.dxf", 2, {50, 51}, {10, 11});
    const std::string path = file("site.dxf", 100);
    auto add = VT_BIND(lib(), AddFile2Dir);
    ui::TestDriver driver;

    // Names are told apart by case: no question for another case.
    book(8, "SITE.dxf", 1, {50}, {10});
    std::string local = path;
    const auto before = snapshot();
    // The answer is set before the call, because the question comes up and is answered inside it.
    driver.Answer(ui::IDNO);
    // Answering No gives 0 and changes nothing, which differs from the -1 of a failed write.
    // Exactly one message is expected: site.dxf is asked about and SITE.dxf, in the same category,
    // is not.
    EXPECT_EQ(add(50, local, 0), 0);
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, "已存在同名文件 “site.dxf”,是否覆盖!");
    EXPECT_EQ(driver.Messages()[0].buttons(), ui::MB_YESNO);
    EXPECT_EQ(driver.Messages()[0].icon(), ui::MB_ICONINFORMATION);

    driver.Answer(ui::IDYES);
    // The third argument becomes the type of the new book, 1 here. The answer is its id, one above
    // the highest present, 9. The driver keeps earlier messages, so the count of 2 includes the
    // question answered with No.
    const long id = add(50, local, 1);
    EXPECT_EQ(id, 10);
    EXPECT_EQ(driver.Messages().size(), 2u);
    // The old book leaves this category and Anns shelf; Bobs shelf and the
    // other category keep it.
    EXPECT_EQ(column("SELECT usedcount FROM books WHERE id = 9"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT cid FROM ztcatsbooks WHERE bid = 9"), std::vector<std::string>{"51"});
    EXPECT_EQ(column("SELECT uid FROM userbooks WHERE bid = 9"), std::vector<std::string>{"11"});
    EXPECT_EQ(column("SELECT type FROM books WHERE id = 10"), std::vector<std::string>{"1"});
    // This export stores 1 for a file of 100 bytes, where shelving a drawing of that size stores
    // 0. The two must not be expected to agree.
    EXPECT_EQ(column("SELECT filesize FROM books WHERE id = 10"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT cid FROM ztcatsbooks WHERE bid = 10"), std::vector<std::string>{"50"});
    EXPECT_TRUE(driver.Faults().empty());

    // A write that fails is reported and leaves nothing.
    std::string other = file("new.dxf", 10);
    const auto kept = snapshot();
    // Without a condition the trigger refuses each insert into the placement table. The call has
    // to undo its other writes, so the counts stay as they were and no book is left without a
    // category.
    catalog().refuse("zt_refuse_place", "INSERT", "ztcatsbooks");
    EXPECT_EQ(add(51, other, 0), -1);
    catalog().dropTrigger("zt_refuse_place", "ztcatsbooks");
    EXPECT_EQ(snapshot(), kept);
}

// Shelves a stored drawing several times, under different categories, users and spellings. Ann is
// logged in at the start and Bob from the middle on; both categories are public, so only the user
// argument can cause a refusal.
TEST_P(Bookshelf, StoredDrawingsOnTheShelf) {
    category(60, 0, "S", 2, 10);
    category(61, 0, "T", 2, 10);
    sql("INSERT INTO drfiles (fid, name, create_date, modified_date) "
        "VALUES (57, 'plan', '2004-03-07 10:00:00', '2005-11-02 10:00:00')");
    auto put = VT_BIND(lib(), addFile2Books);
    const std::string local = file("copy.dxf", 3000);
    // The given name is split into the book name "plan.dxf" and the drawing id 57, which goes into
    // fileid. The contents come from the local file.
    ASSERT_EQ(put(60, 10, local.c_str(), "plan.dxf57"), 1);
    EXPECT_EQ(column("SELECT name FROM books"), std::vector<std::string>{"plan.dxf"});
    EXPECT_EQ(column("SELECT fileid FROM books"), std::vector<std::string>{"57"});
    EXPECT_EQ(column("SELECT filesize FROM books"), std::vector<std::string>{"2"});
    std::vector<vaultdb::BookFileItem> listed;
    ASSERT_EQ(VT_BIND(lib(), GetDwgFiles4Folio)(60, listed), 1);
    ASSERT_EQ(listed.size(), 1u);
    // The dates are those of drawing 57 in drfiles, cut to the day, and not the dates of the local
    // copy.
    EXPECT_EQ(listed[0].createDate, "2004-03-07");
    EXPECT_EQ(listed[0].modifyDate, "2005-11-02");

    // The same name again: no second book, the count rises, one shelf row.
    ASSERT_EQ(put(61, 10, local.c_str(), "plan.dxf57"), 1);
    EXPECT_EQ(column("SELECT COUNT(*) FROM books"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT usedcount FROM books"), std::vector<std::string>{"2"});
    EXPECT_EQ(column("SELECT COUNT(*) FROM userbooks"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT COUNT(*) FROM ztcatsbooks"), std::vector<std::string>{"2"});
    // Upper case ends in .dxf too (no file id); the server's comparison finds
    // the book, whose count stays (no book of file id 0), and Bob shelves it.
    EXPECT_EQ(put(61, 11, local.c_str(), "PLAN.DXF"), -1);  // Ann puts nothing on Bob's shelf
    login(11);
    ASSERT_EQ(put(61, 11, local.c_str(), "PLAN.DXF"), 1);
    EXPECT_EQ(column("SELECT COUNT(*) FROM books"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT usedcount FROM books"), std::vector<std::string>{"2"});
    EXPECT_EQ(column("SELECT uid FROM userbooks ORDER BY uid"), (std::vector<std::string>{"10", "11"}));

    const auto before = snapshot();
    catalog().refuse("zt_refuse_place", "INSERT", "ztcatsbooks");
    // The trigger stops the placement of what would be a new book. The unchanged snapshot shows
    // that neither the book nor a shelf row remains.
    EXPECT_EQ(put(60, 11, local.c_str(), "new.dxf57"), -1);
    catalog().dropTrigger("zt_refuse_place", "ztcatsbooks");
    EXPECT_EQ(snapshot(), before);

    EXPECT_EQ(VT_BIND(lib(), existBookName)("plan.dxf", 61), 1);
    category(62, 0, "U", 2, 10);
    // The book exists, but not in category 62. The answer is 0 for a category that lacks the name,
    // against -1 for one that is missing or closed to the caller.
    EXPECT_EQ(VT_BIND(lib(), existBookName)("plan.dxf", 62), 0);
    // Blanks around the stored name must not keep it from being found.
    sql("UPDATE books SET name = ' plan.dxf ' WHERE name = 'plan.dxf'");
    EXPECT_EQ(VT_BIND(lib(), hadBookName)("plan.dxf", -1, 60), 2);
    // With both categories given as -1 the answer is 3, although a single -1 next to a real
    // category adds nothing, as the call before shows with its 2.
    EXPECT_EQ(VT_BIND(lib(), hadBookName)("plan.dxf", -1, -1), 3);

    const std::string back = dir_.file("back.dxf");
    EXPECT_TRUE(VT_BIND(lib(), GetFile2Local)(1, back.c_str()));
    // Opening at the end makes tellg() give the file's length. It must be the full 3000 bytes, not
    // the 2 kilobytes kept in filesize.
    std::ifstream in(back, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<long>(in.tellg()), 3000);
}

// A stored drawing's shelf name in the drawing format: the name that ends in
// ".dxf" stands as it is; any other carries the drawing's id behind the
// three letters of its extension and becomes a ".dxf" name. Each name in turn
// on one shelf, so a name already there is found again.
TEST_P(Bookshelf, ShelfNamesOfStoredDrawings) {
    category(60, 0, "S", 2, 10);
    sql("INSERT INTO drfiles (fid, name, create_date, modified_date) "
        "VALUES (57, 'plan', '2004-03-07 10:00:00', '2005-11-02 10:00:00')");
    const std::string local = file("copy.dxf", 2048);
    auto put = VT_BIND(lib(), addFile2Books);
    // The rows run in order on one shelf, so counts and totals carry over. For example
    // "plan.dwg57" becomes plan.dxf with id 57, finds the book of the first case and raises its
    // count from 1 to 2, while the total stays at 2. A name without an extension, such as "note",
    // stands unchanged.
    struct Case {
        const char* given;
        const char* book;    // the book it lands on
        const char* fileid;  // of that book ("" NULL)
        const char* count;   // its use count afterwards
        int books;           // books on the shelf afterwards
    } cases[] = {
        {"plan.dxf57", "plan.dxf", "57", "1", 1},
        {"Upper.DXF", "Upper.DXF", "", "1", 2},
        {"plan.dxf", "plan.dxf", "57", "1", 2},    // found; no book of fid 0 to count on
        {"plan.dwg57", "plan.dxf", "57", "2", 2},  // the old format's name, the same book
        {"site.dwg", "site.dxf", "", "1", 3},
        {"a.b.dxf", "a.b.dxf", "", "1", 4},
        {"note", "note", "", "1", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ASSERT_EQ(put(60, 10, local.c_str(), c.given), 1);
        // The lookup is by the exact spelling, so it also shows that "Upper.DXF" was stored with
        // its capitals.
        const std::string where = std::string(" FROM books WHERE name = '") + c.book + "'";
        EXPECT_EQ(column("SELECT COUNT(*)" + where), std::vector<std::string>{"1"});
        EXPECT_EQ(column("SELECT fileid" + where), std::vector<std::string>{c.fileid});
        EXPECT_EQ(column("SELECT usedcount" + where), std::vector<std::string>{c.count});
        EXPECT_EQ(column("SELECT COUNT(*) FROM books"), std::vector<std::string>{std::to_string(c.books)});
    }
    EXPECT_EQ(VT_BIND(lib(), existBookName)("plan.dxf", 60), 1);
}

TEST_P(Bookshelf, UserInfoAndModulePath) {
    sql("INSERT INTO userrights (userid, actionid) VALUES (10, 7)");
    sql("INSERT INTO userrights (userid, actionid) VALUES (10, 9)");
    // The padded name checks that trailing blanks are cut before it is returned.
    sql("UPDATE users SET firstname = 'Ann  ', priority = 2 WHERE userid = 10");
    std::string name;
    int priority = 0;
    // The list starts with one entry, and the two rights are added behind it, giving 3. As with
    // the category lists, the export does not clear what it is handed.
    std::vector<unsigned> rights{1};
    EXPECT_EQ(VT_BIND(lib(), GetUserInfo4Folio)(10, name, priority, rights), 1);
    EXPECT_EQ(name, "Ann");
    EXPECT_EQ(priority, 2);
    EXPECT_EQ(rights.size(), 3u);
    EXPECT_EQ(VT_BIND(lib(), GetUserInfo4Folio)(77, name, priority, rights), 0);

    auto modulePath = VT_BIND(lib(), GetModulePath);
    std::string path;
    // With no row in pathtab there is no path to give, and the call answers false.
    EXPECT_FALSE(modulePath(path, 0));
    // Trailing blanks are cut and a closing slash is added if none is there. A path that already
    // ends in a slash or a backslash is returned as stored, so nothing is doubled.
    struct Case {
        const char* stored;
        const char* expected;
    } cases[] = {{"/srv/zunro  ", "/srv/zunro/"}, {"/srv/zunro/", "/srv/zunro/"}, {"D:\\zunro\\", "D:\\zunro\\"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The old row has to go first, so that the path just stored is the one that is read.
        sql("DELETE FROM pathtab");
        sql(std::string("INSERT INTO pathtab (pathid, cwdpath, zu_type) VALUES (1, '") + c.stored + "', 0)");
        ASSERT_TRUE(modulePath(path, 0));
        EXPECT_EQ(path, c.expected);
    }
}

// Runs the tests above once for each engine. Without this line the parameterised tests would have
// no parameters and none of their bodies would run.
ZT_INSTANTIATE_ENGINES(Bookshelf);

}  // namespace
