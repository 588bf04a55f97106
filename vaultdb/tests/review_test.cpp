// Review markups, their links and refresh notices, and the assignment lists
// of the review commands, through the loaded library.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "people_support.h"

namespace {

// Adds one drawing, number 50 by Bob, to the two users of the base. The tests switch users with
// login, since the calls act for whoever is logged in, and follow what one user's action does to
// the other's links, flags and notices.
class Review : public vt::PeopleTest {
protected:
    // A skip in the base SetUp ends just that function, so it is checked again here before any SQL
    // runs.
    void SetUp() override {
        vt::PeopleTest::SetUp();
        if (IsSkipped()) return;
        // The name holds underscores and ends in the drawing's own number, which makes it a hard
        // case for the key parsing test.
        sql("INSERT INTO drfiles (fid, name, pid, spec, create_by, create_date) "
            "VALUES (50, '总_平面图_50', 7, 1, 11, '2024-03-07 08:09:10')");
    }

    // Flattens the state of the review tables into strings, so that two calls can be compared with
    // one EXPECT_EQ. It notices added or lost notices, notes and links, changed flags and changed
    // markup file names.
    std::vector<std::string> snapshot() {
        std::vector<std::string> all;
        for (const char* q : {"SELECT COUNT(*) FROM ztmsg", "SELECT COUNT(*) FROM groupmsgtab",
                              "SELECT COUNT(*) FROM auditrecord", "SELECT filename FROM auditxref",
                              "SELECT SUM(updateflag) FROM relationxrefuser", "SELECT COUNT(*) FROM relationxrefuser"})
            for (const auto& v : column(q)) all.push_back(v);
        return all;
    }
};

// One markup's story in order: stored, linked, refused to a stranger, rewritten, refreshed, rolled
// back and replaced. The stages build on the rows left by those before, so they cannot be
// reordered.
TEST_P(Review, MarkupLifeCycle) {
    auto store = VT_BIND(lib(), InsertFlieToDataBase);
    auto link = VT_BIND(lib(), UpdateRelationXrefUser);
    login(10);
    const int id = VT_BIND(lib(), getNewTableID)("auditxref_id", "zunro_auditxref");
    // The SQL below names the markup by a literal 1, so another number would make the rest
    // meaningless.
    ASSERT_EQ(id, 1);
    std::vector<vaultdb::AuditNoteItem> notes{{"one", "t1", 0}, {"two", "t2", 0}};
    // The arguments after the path are the role code 9, drawing 50, the markup's id, 1 for a new
    // markup or 0 for a rewrite, and the notes.
    ASSERT_EQ(store("m.dxf", file("m.dxf", "first"), 9, 50, id, 1, &notes), 1);
    EXPECT_EQ(column("SELECT userid FROM auditxref WHERE id = 1"), std::vector<std::string>{"10"});
    EXPECT_EQ(column("SELECT auditcontent FROM auditrecord ORDER BY id"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(VT_BIND(lib(), getNewTableID)("auditxref_id", "zunro_auditxref"), 2);

    // B links the markup (twice: one row) and the drawing.
    login(11);
    // The second argument tells markups (0) from drawings (1), whose numbers may coincide; the
    // third is the mode, and 1 adds a link for the user logged in.
    EXPECT_EQ(link(id, 0, 1), 1);
    EXPECT_EQ(link(id, 0, 1), 1);
    EXPECT_EQ(link(50, 1, 1), 1);
    EXPECT_EQ(column("SELECT COUNT(*) FROM relationxrefuser WHERE userid = 11"), std::vector<std::string>{"2"});

    // B may not put a file under A's review.
    const auto before = snapshot();
    std::vector<vaultdb::AuditNoteItem> none;
    // 0 means refused, and the equal snapshot shows that no notice, flag or name was touched on
    // the way.
    EXPECT_EQ(store("evil.dxf", file("evil.dxf", "x"), 9, 50, id, 0, &none), 0);
    EXPECT_EQ(snapshot(), before);

    // A rewrites it: B hears of it (by the name B linked) and B's link is flagged.
    login(10);
    ASSERT_EQ(store("m2.dxf", file("m2.dxf", "second"), 9, 50, id, 0, &none), 1);
    EXPECT_EQ(column("SELECT subject FROM ztmsg"), std::vector<std::string>{"校审图档更新"});
    EXPECT_EQ(column("SELECT msg FROM ztmsg"), std::vector<std::string>{"用户：Ann更新了m.dxf,请及时更新。"});
    EXPECT_EQ(column("SELECT zu_type FROM ztmsg"), std::vector<std::string>{"1"});
    // Bob linked twice but is told once, as the second link made no second row.
    EXPECT_EQ(column("SELECT uid FROM groupmsgtab"), std::vector<std::string>{"11"});
    EXPECT_EQ(column("SELECT updateflag FROM relationxrefuser WHERE fileid = 1 AND fileflag = 0"),
              std::vector<std::string>{"1"});
    // The rewrite came with an empty note list, and it replaces the old notes: both of the first
    // version are gone.
    EXPECT_EQ(column("SELECT COUNT(*) FROM auditrecord"), std::vector<std::string>{"0"});
    char out[260];
    // The export takes a writable char array, so the path is copied into one; a path over 259
    // characters would be cut.
    std::snprintf(out, sizeof out, "%s", dir_.file("back.dxf").c_str());
    EXPECT_EQ(VT_BIND(lib(), ReadXrefFromDb)(id, 9, out), 1);
    std::ifstream in(out, std::ios::binary);
    // Reading through stream buffer iterators keeps the bytes as they are, blanks and line ends
    // included.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "second");
    std::snprintf(out, sizeof out, "%s", dir_.file("none.dxf").c_str());
    // An unknown markup, 77, is answered with 0.
    EXPECT_EQ(VT_BIND(lib(), ReadXrefFromDb)(77, 9, out), 0);

    // B's refresh finds the markup and clears B's own flag.
    auto refresh = VT_BIND(lib(), GetStrakvelRefshData);
    std::vector<vaultdb::RefreshItem> items;
    // Mode 1 starts from the drawing's number and lists the markup whose links were flagged by the
    // rewrite.
    EXPECT_EQ(refresh(50, 1, items), 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, id);
    EXPECT_EQ(items[0].required, 9);
    login(11);
    std::vector<vaultdb::RefreshItem> mine;
    EXPECT_EQ(refresh(50, 2, mine), 1);
    EXPECT_EQ(mine.size(), 2u);
    // Mode 2 also lists the drawing itself, ahead of its markup. 999 is the code a drawing carries
    // where a markup has its role code.
    EXPECT_EQ(mine.at(0).required, 999);
    // Mode 3 clears the flag on the link of the user logged in, here Bob's, the one that the
    // rewrite had set.
    EXPECT_EQ(link(id, 0, 3), 1);
    EXPECT_EQ(column("SELECT SUM(updateflag) FROM relationxrefuser"), std::vector<std::string>{"0"});
    // A mode the call does not know gives 0.
    EXPECT_EQ(refresh(50, 7, mine), 0);

    // A notice that cannot be written undoes the rewrite.
    login(10);
    link(50, 1, 1);
    // Taken after the new link, so that the comparison below covers the failed store alone.
    const auto kept = snapshot();
    // Makes inserts into groupmsgtab fail. Bob is still linked to markup 1, so the rewrite has to
    // write a row there and fails after its work has begun.
    catalog().refuse("zt_refuse_notice", "INSERT", "groupmsgtab");
    EXPECT_EQ(store("m3.dxf", file("m3.dxf", "third"), 9, 50, id, 0, &none), 0);
    // Dropped at once, since the next rewrite has to notify Bob again.
    catalog().dropTrigger("zt_refuse_notice", "groupmsgtab");
    EXPECT_EQ(snapshot(), kept);
    // A system manager may rewrite anybody's markup.
    login(1);
    EXPECT_EQ(store("m4.dxf", file("m4.dxf", "fourth"), 9, 50, id, 0, &none), 1);

    // A new markup of the same drawing and role replaces the reviewer's old one.
    login(10);
    std::vector<vaultdb::AuditNoteItem> fresh{{"new", "t", 0}};
    // The caller picks the number 5. Drawing 50, role 9 and Ann already have markup 1, so 5 takes
    // its place, and the old notes go with it.
    ASSERT_EQ(store("n.dxf", file("n.dxf", "n"), 9, 50, 5, 1, &fresh), 1);
    EXPECT_EQ(column("SELECT id FROM auditxref"), std::vector<std::string>{"5"});
    EXPECT_EQ(column("SELECT auditxrefid FROM auditrecord"), std::vector<std::string>{"5"});
    // Links to the replaced markup are removed too; otherwise Bob's would point at a number that
    // no longer exists.
    EXPECT_EQ(column("SELECT COUNT(*) FROM relationxrefuser WHERE fileid = 1 AND fileflag = 0"),
              std::vector<std::string>{"0"});
    int markup = 0;
    EXPECT_EQ(VT_BIND(lib(), GetAuditFidByDrfid)(markup, 50, 9), 1);
    EXPECT_EQ(markup, 5);
    EXPECT_TRUE(VT_BIND(lib(), CheckAuditedBefor)(10, 50, 9));
    // The same reviewer at another level has no record there yet: his next
    // check-in at that level makes one beside the first.
    markup = 0;
    // Not found is told twice, by the result 0 and by -1 in the out value, which was set to 0
    // first to show that the call writes it.
    EXPECT_EQ(VT_BIND(lib(), GetAuditFidByDrfid)(markup, 50, 11), 0);
    EXPECT_EQ(markup, -1);
    ASSERT_EQ(store("m.dxf", file("m.dxf", "m"), 11, 50, 6, 1, &fresh), 1);
    // Markups are kept apart by drawing, user and role, so 5 at role 9 and 6 at role 11 stand side
    // by side.
    EXPECT_EQ(column("SELECT id FROM auditxref WHERE fid = 50 AND userid = 10 ORDER BY id"),
              (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(VT_BIND(lib(), GetAuditFidByDrfid)(markup, 50, 11), 1);
    EXPECT_EQ(markup, 6);
    login(11);
    // The lookup is for the user logged in: Ann has a markup at role 9, but Bob asks and gets
    // none.
    EXPECT_EQ(VT_BIND(lib(), GetAuditFidByDrfid)(markup, 50, 9), 0);
    EXPECT_EQ(markup, -1);
}

// The key of a list row is read from the right: the drawing's name may hold
// underscores of its own.
TEST_P(Review, SynchronisationListKeysParseFromTheRight) {
    login(10);
    std::vector<vaultdb::AuditNoteItem> none;
    ASSERT_EQ(VT_BIND(lib(), InsertFlieToDataBase)("a.dxf", file("a.dxf", "a"), 9, 50, 3, 1, &none), 1);
    login(11);
    ASSERT_EQ(VT_BIND(lib(), InsertFlieToDataBase)("b.dxf", file("b.dxf", "b"), 11, 50, 4, 1, &none), 1);
    auto info = VT_BIND(lib(), GetTongBuInfo);
    std::vector<vaultdb::AuditInfoItem> list;
    // Mode 2 takes a drawing's number and lists its markups, then the drawing itself with code
    // 999.
    ASSERT_EQ(info(50, 2, list), 1);
    ASSERT_EQ(list.size(), 3u);
    struct Expected {
        int id, code;
        const char* role;
        const char* person;
    } expected[] = {{3, 9, "校对", "Ann"}, {4, 11, "审核", "Bob"}, {50, 999, "设计", "Bob"}};
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].key);
        // A key ends in the number and the code, such as _50_999. The last underscore stands
        // before 999; the search for the other starts one character to its left, and the two
        // characters between them are 50.
        const auto last = list[i].key.rfind('_');
        const auto before = list[i].key.rfind('_', last - 1);
        EXPECT_EQ(std::stoi(list[i].key.substr(last + 1)), expected[i].code);
        EXPECT_EQ(std::stoi(list[i].key.substr(before + 1, last - before - 1)), expected[i].id);
        EXPECT_EQ(list[i].role, expected[i].role);
        EXPECT_EQ(list[i].person, expected[i].person);
    }
    // The drawing's row shows its creation time, as set up in the fixture.
    EXPECT_EQ(list[2].time, "2024-03-07 08:09:10");
    std::vector<vaultdb::AuditInfoItem> fromMarkup;
    // Mode 0 takes a markup's number instead. Markup 3 itself is left out, so the drawing and
    // Bob's markup remain.
    ASSERT_EQ(info(3, 0, fromMarkup), 1);
    ASSERT_EQ(fromMarkup.size(), 2u);
    EXPECT_EQ(fromMarkup[0].role, "设计");
    EXPECT_EQ(fromMarkup[1].file, "b.dxf");
    // An unknown mode and an unknown markup both answer 1 and leave the list at its two rows, so
    // the result alone does not tell that something was found.
    EXPECT_EQ(info(50, 5, fromMarkup), 1);
    EXPECT_EQ(info(99, 0, fromMarkup), 1);
    EXPECT_EQ(fromMarkup.size(), 2u);
}

// The tree is 100 over 101 and 102, with 103 under 101. Ann works on 102 and 103 only, so 100 and
// 101 can reach her list just as ancestors.
TEST_P(Review, ProjectTreeAndReviewAssignments) {
    for (int p : {100, 101, 102, 103})
        sql("INSERT INTO projects (id, name, pstatus) VALUES (" + std::to_string(p) + ", 'P" + std::to_string(p) +
            "', 0)");
    // The blanks around the name are there to show that they are trimmed from the node.
    sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (100, 0, ' Top ')");
    sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (101, 100, 'Mid')");
    sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (102, 100, 'Side')");
    sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (103, 101, 'Leaf')");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (102, 10, 1, 1)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (103, 10, 1, 1)");
    vaultdb::CProjectNodeArray nodes;
    ASSERT_TRUE(VT_BIND(lib(), GetMyChildProjects)(10, nodes));
    std::vector<unsigned> ids, statuses;
    for (const auto& n : nodes.nodes) {
        ids.push_back(n.id);
        statuses.push_back(n.status);
    }
    EXPECT_EQ(ids, (std::vector<unsigned>{100, 101, 102, 103}));
    // The projects were all stored with status 0. Ancestors without an assignment of Ann's come
    // back as 3, while 102 and 103 keep their own 0.
    EXPECT_EQ(statuses, (std::vector<unsigned>{3, 3, 0, 0}));
    EXPECT_EQ(nodes.count, 4);
    EXPECT_EQ(nodes.nodes[0].name, "Top");

    // Bob reviews (校对, stage 2) speciality 1 of project 7.
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 11, 2, 1)");
    // A drawing of the same project but of speciality 2, which must stay out of Bob's list.
    sql("INSERT INTO drfiles (fid, name, pid, spec) VALUES (51, 'other', 7, 2)");
    sql("INSERT INTO drattributes (fid, a5, a6, a7, a8) VALUES (50, 'Ann', 'JS', 'J-1', 'Plan')");
    vaultdb::AuditDwgLists lists;
    ASSERT_TRUE(VT_BIND(lib(), GetMyAuditDwgList)(11, 7, 9, &lists));
    // The lists run in parallel, one entry per drawing; designer, category, number and name come
    // from a5, a6, a7 and a8.
    EXPECT_EQ(lists.fids, std::vector<unsigned>{50});
    EXPECT_EQ(lists.designers, std::vector<std::string>{"Ann"});
    EXPECT_EQ(lists.categories, std::vector<std::string>{"JS"});
    EXPECT_EQ(lists.numbers, std::vector<std::string>{"J-1"});
    EXPECT_EQ(lists.names, std::vector<std::string>{"Plan"});
    login(11);
    // The check is for the user logged in: Bob reviews speciality 1, so 50 passes, while 51 of
    // speciality 2 and the unknown 999 do not.
    EXPECT_EQ(VT_BIND(lib(), JudgeForDesProfCheck)(50, 1), 1);
    EXPECT_EQ(VT_BIND(lib(), JudgeForDesProfCheck)(51, 1), 0);
    EXPECT_EQ(VT_BIND(lib(), JudgeForDesProfCheck)(999, 0), 0);
    std::vector<std::string> names;
    std::vector<unsigned> codes;
    ASSERT_TRUE(VT_BIND(lib(), GetRequiredAndName)(names, codes));
    // The order matters and is not numeric: 11 comes before 10.
    EXPECT_EQ(codes, (std::vector<unsigned>{9, 11, 10}));
}

// Three users link the same drawing and markup, six rows in all, and the modes, drops and notices
// are then checked against who is logged in. Later counts include the notices sent earlier in the
// test.
TEST_P(Review, LinkModesAndNotices) {
    sql("INSERT INTO auditxref (id, fid, userid, required, filename) VALUES (3, 50, 10, 9, 'a.dxf')");
    sql("INSERT INTO users (userid, firstname, department, specialty, priority) VALUES (12, 'Cy', 1, 0, 0)");
    auto link = VT_BIND(lib(), UpdateRelationXrefUser);
    for (int uid : {10, 11, 12}) {
        login(uid);
        ASSERT_EQ(link(50, 1, 1), 1);
        ASSERT_EQ(link(3, 0, 1), 1);
    }
    // Runs the query afresh at each call. Ordered by user, the values stand for Ann, Bob and Cy
    // while all three are linked to the drawing.
    auto flags = [&] { return column("SELECT updateflag FROM relationxrefuser WHERE fileflag = 1 ORDER BY userid"); };
    login(11);
    EXPECT_EQ(link(50, 1, 4), 1);  // the drawing changed: everybody else's link
    EXPECT_EQ(flags(), (std::vector<std::string>{"1", "0", "1"}));
    // An unknown mode is refused with 0.
    EXPECT_EQ(link(50, 1, 9), 0);
    login(12);
    // Mode 2 drops the link of the user logged in, so Cy's value disappears while Ann's stays
    // flagged.
    EXPECT_EQ(link(50, 1, 2), 1);
    EXPECT_EQ(flags(), (std::vector<std::string>{"1", "0"}));
    std::vector<vaultdb::RefreshItem> items;
    // From a markup's number, mode 0 leads back to its drawing: 3 gives 50, with the drawing's
    // code 999.
    EXPECT_EQ(VT_BIND(lib(), GetStrakvelRefshData)(3, 0, items), 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, 50);
    EXPECT_EQ(items[0].required, 999);
    // Another user's links are his: only he drops them.
    const auto links = column("SELECT userid FROM relationxrefuser ORDER BY userid, fileid");
    // Cy is logged in and asks for Ann's links; the answer is 0 and the rows stay as they were.
    EXPECT_EQ(VT_BIND(lib(), DeleteRelationXref)(50, 10), 0);
    EXPECT_EQ(column("SELECT userid FROM relationxrefuser ORDER BY userid, fileid"), links);
    login(10);
    EXPECT_EQ(VT_BIND(lib(), DeleteRelationXref)(50, 10), 1);
    // Naming the drawing was enough: Ann's link to its markup 3 went together with the one to the
    // drawing.
    EXPECT_EQ(column("SELECT COUNT(*) FROM relationxrefuser WHERE userid = 10"), std::vector<std::string>{"0"});
    login(12);

    // The drawing's notice goes to the others linked, not to the sender.
    EXPECT_EQ(VT_BIND(lib(), SendRelationXrefMsg)(3, 0), 1);
    // By now Ann has no links and Cy, the sender, has just the markup's, so Bob is the one left to
    // tell.
    EXPECT_EQ(column("SELECT uid FROM groupmsgtab ORDER BY uid"), (std::vector<std::string>{"11"}));
    // An unknown number sends nothing; the single ztmsg row below is still the earlier notice.
    EXPECT_EQ(VT_BIND(lib(), SendRelationXrefMsg)(99, 1), 0);
    EXPECT_EQ(column("SELECT COUNT(*) FROM ztmsg"), std::vector<std::string>{"1"});

    // A new drawing's review notice goes to the reviewers of the speciality,
    // once per review assignment.
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 11, 2, -1)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 11, 3, -1)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 10, 1, -1)");
    // The result is 0 even though the notices checked below were written, so 0 must not be read
    // here as a failure.
    EXPECT_EQ(VT_BIND(lib(), SengAuidtDesMsg)(50, 7), 0);
    EXPECT_EQ(column("SELECT msg FROM ztmsg WHERE subject = '设计图校审通知'"),
              std::vector<std::string>{"用户：Cy更新了一张图：总_平面图_50，请及时校审。"});
    // Three rows: one from the drawing's notice above and one for each of Bob's two review stages.
    EXPECT_EQ(column("SELECT COUNT(*) FROM groupmsgtab WHERE uid = 11"), std::vector<std::string>{"3"});
    login(10);
    // Ann's stage 1 assignment counts for new files in project 7; Bob's stages 2 and 3 do not.
    EXPECT_EQ(VT_BIND(lib(), DesNewFileIsAssign)(7), 1);
    login(11);
    EXPECT_EQ(VT_BIND(lib(), DesNewFileIsAssign)(7), 0);

    // A changed markup is refreshed whatever its number, also when it is its
    // drawing's (two numberings); a drawing's refresh leaves none out.
    sql("INSERT INTO auditxref (id, fid, userid, required, filename) VALUES (50, 50, 10, 10, 'b.dxf')");
    sql("INSERT INTO relationxrefuser (id, fileid, fileflag, updateflag, userid) VALUES (90, 50, 0, 1, 11)");
    sql("UPDATE relationxrefuser SET updateflag = 1 WHERE fileid = 3 AND fileflag = 0");
    // The list still holds the drawing from the earlier call, and the comparison below wants this
    // call's rows alone.
    items.clear();
    EXPECT_EQ(VT_BIND(lib(), GetStrakvelRefshData)(50, 1, items), 1);
    std::vector<std::pair<int, int>> listed;
    for (const auto& item : items) listed.emplace_back(item.id, item.required);
    // Markup 50 belongs to drawing 50. Leaving out entries by bare number would lose it, and just
    // 3 would remain.
    EXPECT_EQ(listed, (std::vector<std::pair<int, int>>{{3, 9}, {50, 10}}));
}

// Rows are inserted against the order of their ids, so the sorted results cannot come from
// insertion order.
TEST_P(Review, RemarkKindsAndTheCheckInTexts) {
    sql("INSERT INTO mcontenttype (id, typename) VALUES (2, 'Lines')");
    sql("INSERT INTO mcontenttype (id, typename) VALUES (1, 'Text')");
    sql("INSERT INTO modifycontent (id, contents, contenttype) VALUES (5, 'too thin', 2)");
    sql("INSERT INTO modifycontent (id, contents, contenttype) VALUES (4, 'missing', 2)");
    sql("INSERT INTO modifycontent (id, contents, contenttype) VALUES (6, 'other', 1)");
    // The entry already there shows that names are appended, so afterwards names and ids no longer
    // share the same index here.
    std::vector<std::string> names{"kept"};
    std::vector<unsigned> ids;
    ASSERT_TRUE(VT_BIND(lib(), GetAuditContentType)(names, ids));
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "Text", "Lines"}));
    EXPECT_EQ(ids, (std::vector<unsigned>{1, 2}));
    std::vector<std::string> texts;
    ASSERT_TRUE(VT_BIND(lib(), GetAuditContentStrArray)(2, texts));
    // Text 4 precedes text 5, and text 6 is missing because it belongs to the other type.
    EXPECT_EQ(texts, (std::vector<std::string>{"missing", "too thin"}));

    // Unlike the lists above, this one is replaced: the stale entry must be gone.
    std::vector<std::string> out{"stale"};
    EXPECT_EQ(VT_BIND(lib(), GetFilenameAndTime)(50, out), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "总_平面图_50");
    // Only the form is checked, ten characters with dots after the year and after the month.
    ASSERT_EQ(out[1].size(), 10u);
    EXPECT_EQ(out[1][4], '.');
    EXPECT_EQ(out[1][7], '.');
    // An unknown drawing still answers 1; the empty name is what tells it apart.
    EXPECT_EQ(VT_BIND(lib(), GetFilenameAndTime)(99, out), 1);
    EXPECT_EQ(out.at(0), "");
}

// The source file is missing in both ways of storing. Bob's link gives the failed calls something
// to spoil: a rewrite would flag it and send a notice, a replacement would delete it.
TEST_P(Review, AMarkupWhoseFileCannotBeReadStoresNothing) {
    std::vector<vaultdb::AuditNoteItem> notes{{"n", "t", 0}};
    auto store = VT_BIND(lib(), InsertFlieToDataBase);
    ASSERT_EQ(store("a.dxf", file("a.dxf", "a"), 9, 50, 1, 1, &notes), 1);
    login(11);
    ASSERT_EQ(VT_BIND(lib(), UpdateRelationXrefUser)(1, 0, 1), 1);
    login(10);
    ASSERT_EQ(VT_BIND(lib(), UpdateRelationXrefUser)(50, 1, 1), 1);
    const auto before = snapshot();
    // Only names a path; the fixture's file() would have created the file.
    const std::string missing = dir_.file("missing.dxf");
    struct Case {
        const char* what;
        int markupId, isNew;
    } cases[] = {{"new markup replacing the old one", 2, 1}, {"rewrite", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store("b.dxf", missing, 9, 50, c.markupId, c.isNew, &notes), 0);
        EXPECT_EQ(snapshot(), before);
        // The snapshot holds file names but no markup numbers, so the surviving number is checked
        // on its own.
        EXPECT_EQ(column("SELECT id FROM auditxref"), std::vector<std::string>{"1"});
    }
}

ZT_INSTANTIATE_ENGINES(Review);

}  // namespace
