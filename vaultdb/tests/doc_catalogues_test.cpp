// Document catalogues and the permission checks on filed documents through
// the loaded library, on both engines.
#include <gtest/gtest.h>

#include "frame_support.h"

namespace {

// Seeds users, projects, document catalogues and files by SQL, then calls the library's functions
// and compares their return values, output arguments and remaining rows. SetUp runs before each
// test, and the ids it inserts are the ones the expectations name, so changing a seeded row means
// rechecking the case tables below. One test edits the catalogue tree, one reads permission
// answers from unchanged rows, and the last drops a table to see how the same checks fail.
class DocCatalogues : public vt::EngineTest {
protected:
    void SetUp() override {
        vt::EngineTest::SetUp();
        // Returning from the base SetUp doesn't stop this one, so a skipped or failed setup has to
        // be caught here before any insert runs.
        if (IsSkipped() || HasFatalFailure()) return;
        // 20 a system manager, 21 organizer of project 5, 22 holds the
        // rights by role and is assigned, 23 holds nothing, 24 is assigned
        // only, 25 holds right 129 by a role.
        sql("INSERT INTO users (userid, firstname, priority) VALUES (20, 'Boss', 1), (21, 'Org', 0), "
            "(22, 'Doer', 0), (23, 'Nobody', 0), (24, 'Member', 0), (25, 'Keeper', 0)");
        sql("INSERT INTO projects (id, name, organizer) VALUES (5, 'Tower', 21), (6, 'Bridge', 0)");
        sql("INSERT INTO role_user (roleid, userid) VALUES (900, 22), (901, 25)");
        sql("INSERT INTO role_right (roleid, rightid) VALUES (900, 172), (901, 129)");
        // User 21 is left out on purpose of the result: the organizer's access has to come from
        // projects.organizer, not from an assignment.
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 22, 1, 1), (5, 24, 1, 1)");
        sql("INSERT INTO project_rights (pid, userid, funid) VALUES (5, 22, 77)");
        sql("INSERT INTO doccatalogs (cid, pid, pcid, name, flag) VALUES (1, 5, 0, 'Top', 1), "
            "(2, 5, 1, 'Child', 1), (3, 5, 1, 'Other', 1), (4, 0, 0, 'Shared', 2)");
        // Creators alternate between 22 and 24, so one user meets both an own document and
        // another's. Drawings 40 and 41 below repeat this in drfiles, with ids that docfiles
        // doesn't hold.
        sql("INSERT INTO docfiles (fid, cid, name, created_by) VALUES (30, 1, 'a.doc', 22), (31, 1, 'b.doc', 24), "
            "(32, 2, 'c.doc', 22)");
        sql("INSERT INTO drfiles (fid, pid, filetype, create_by, name) VALUES (40, 5, 1, 22, 'x.pdf'), "
            "(41, 5, 1, 24, 'y.pdf')");
    }
};

TEST_P(DocCatalogues, CreateRenameAndDelete) {
    auto add = VT_BIND(lib(), addDocCls);
    const int mine = add(5, 1, "New", 1);
    // The seeded ids end at 4, so a new catalogue must get a higher one.
    ASSERT_GT(mine, 4);
    const int shared = add(5, 0, "Everyone", 0);
    EXPECT_EQ(shared, mine + 1);
    EXPECT_EQ(column("SELECT pid FROM doccatalogs WHERE cid = " + std::to_string(shared)),
              std::vector<std::string>{"0"}) << "flag 0 stores pid 0";
    EXPECT_EQ(VT_BIND(lib(), isAllCatalog)(shared), 1);
    EXPECT_EQ(VT_BIND(lib(), isAllCatalog)(mine), 0);
    EXPECT_EQ(VT_BIND(lib(), isAllCatalog)(999), -1);
    EXPECT_EQ(VT_BIND(lib(), getParentCatalogID)(mine), 1);
    EXPECT_EQ(VT_BIND(lib(), getParentCatalogID)(999), 0);
    // Catalogues 1, 2, 3 and the new one belong to project 5; the two stored with pid 0 are not
    // counted.
    EXPECT_EQ(VT_BIND(lib(), getTotalDocCls)(5), 4);

    auto rename = VT_BIND(lib(), updateItemName);
    // Catalogue 3, 'Other', shares parent 1 with catalogue 2, so the rename is refused with -2.
    // 'Top' sits under parent 0 and doesn't clash.
    EXPECT_EQ(rename(2, "OTHER"), -2) << "a sibling's name, compared without case";
    EXPECT_EQ(VT_BIND(lib(), updateItemName)(2, "Top"), 1) << "the name of a catalogue under another parent";
    std::string name;
    VT_BIND(lib(), getCatalogName)(2, name);
    EXPECT_EQ(name, "Top");
    // The variable still holds "Top" here, so the empty result shows that an unknown id overwrites
    // the caller's string.
    VT_BIND(lib(), getCatalogName)(999, name);
    EXPECT_EQ(name, "");

    std::vector<unsigned> ids{7};
    std::vector<std::string> names{"old"};
    ASSERT_EQ(VT_BIND(lib(), getProjCatalogs)(5, ids, names), 1);
    EXPECT_EQ(ids.size(), 4u) << "emptied, then filled";
    EXPECT_EQ(names.size(), 4u);
    // An unknown project still returns 1; only the emptied vectors tell that nothing was found.
    ASSERT_EQ(VT_BIND(lib(), getProjCatalogs)(77, ids, names), 1);
    EXPECT_TRUE(ids.empty() && names.empty());
    ASSERT_EQ(VT_BIND(lib(), getProjAtt)(ids, names), 1);
    // Two seeded projects plus a leading entry with id 0 that stands for all projects.
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(names[0], "所有项目");

    // The catalogue and its documents go; its sub-catalogues and theirs stay.
    // An id that names nothing deletes nothing and says so.
    for (long missing : {999L, 0L, -1L, 4294967297L}) EXPECT_FALSE(VT_BIND(lib(), delDocCls)(missing)) << missing;
    ASSERT_TRUE(VT_BIND(lib(), delDocCls)(1));
    EXPECT_FALSE(VT_BIND(lib(), delDocCls)(1)) << "a second delete finds nothing";
    EXPECT_TRUE(column("SELECT fid FROM docfiles WHERE cid = 1").empty());
    EXPECT_EQ(column("SELECT fid FROM docfiles WHERE cid = 2"), std::vector<std::string>{"32"});
    // Catalogues 2, 3 and the one added above keep pcid 1 although their parent is gone.
    EXPECT_EQ(column("SELECT count(*) FROM doccatalogs WHERE pcid = 1"), std::vector<std::string>{"3"});
}

TEST_P(DocCatalogues, ThePermissionResults) {
    // In both checks 2 means the user's own document and 3 another's. A missing right gives 0 from
    // checkPermission but -1 from checkProjPermission.
    auto perm = VT_BIND(lib(), checkPermission);
    auto proj = VT_BIND(lib(), checkProjPermission);
    struct Case {
        int user, right, file, folder;
        bool document;
        int result;
        const char* why;
    } roleCases[] = {
        {20, 172, 30, 1, true, 1, "a system manager"},
        {22, 172, 30, 1, false, 1, "holds the right, no document asked about"},
        {22, 172, 30, 1, true, 2, "holds it and created the document"},
        {22, 172, 31, 1, true, 3, "holds it, another's document"},
        {22, 172, 40, 0, true, 2, "an archived drawing of the user's"},
        {22, 172, 41, 0, true, 3, "an archived drawing of another"},
        {23, 172, 30, 1, true, 0, "does not hold the right"},
    };
    // Folder 1 goes with document ids from docfiles, folder 0 with drawing ids from drfiles.
    for (const auto& c : roleCases)
        EXPECT_EQ(perm(c.user, c.right, c.file, c.folder, c.document), c.result) << c.why;

    struct ProjCase {
        int project, user, function, file, folder;
        bool document;
        int result;
        const char* why;
    } projectCases[] = {
        {5, 20, 85, 30, 1, true, 1, "a system manager, even for function 85"},
        {5, 21, 180, 30, 1, true, 1, "the organizer"},
        {5, 22, 77, 30, 1, true, 1, "holds the function right"},
        {5, 22, 85, 30, 1, true, -1, "function 85"},
        {5, 22, 180, 30, 1, false, -1, "no function right and no document"},
        {5, 23, 180, 30, 1, true, -1, "not assigned"},
        {5, 24, 180, 30, -1, true, 3, "folder -1"},
        {5, 24, 180, 31, 1, true, 2, "assigned and the creator"},
        {5, 24, 180, 30, 1, true, 3, "assigned, another's document"},
        {5, 24, 180, 41, 0, true, 2, "assigned, the creator of the archived drawing"},
        {5, 24, 180, 40, 0, true, 3, "assigned, another's archived drawing"},
    };
    for (const auto& c : projectCases)
        EXPECT_EQ(proj(c.project, c.user, c.function, c.file, c.folder, c.document), c.result) << c.why;

    // The answer is 0 only for another's document. With project 0 the cases turn on right 172;
    // with project 5 they turn on project membership, so user 24 gets 0 for document 30 and 1 for
    // document 31.
    auto owner = VT_BIND(lib(), OwnerDocFile);
    struct OwnerCase {
        int user, folder, file, project, result;
        const char* why;
    } ownerCases[] = {
        {22, 1, 31, 0, 0, "right 172 held, another's document"},
        {22, 1, 30, 0, 1, "right 172 held, the user's own"},
        {23, 1, 30, 0, 1, "right 172 not held: not the owner question"},
        {20, 1, 31, 5, 1, "a system manager"},
        {25, 1, 31, 5, 1, "right 129 by a role, not assigned"},
        {24, 1, 30, 5, 0, "assigned, another's document"},
        {24, 1, 31, 5, 1, "assigned, the user's own"},
        {23, 1, 30, 5, 1, "not assigned: the check's -1 keeps its meaning"},
    };
    for (const auto& c : ownerCases) EXPECT_EQ(owner(c.user, c.folder, c.file, c.project), c.result) << c.why;
}

TEST_P(DocCatalogues, AFailedCheckNeverGrants) {
    // Statements that cannot run: the checks fail, the owner question says no.
    sql("DROP TABLE role_right");
    // -1 keeps a failed query apart from 0, the answer for a right that isn't held.
    EXPECT_EQ(VT_BIND(lib(), checkPermission)(22, 172, 30, 1, true), -1);
    // Both owner calls return 1 while role_right exists, as the cases above show, so the 0 here
    // comes from the failed query alone.
    EXPECT_EQ(VT_BIND(lib(), OwnerDocFile)(22, 1, 30, 0), 0);
    EXPECT_EQ(VT_BIND(lib(), OwnerDocFile)(24, 1, 31, 5), 0);
}

ZT_INSTANTIATE_ENGINES(DocCatalogues);

}  // namespace
