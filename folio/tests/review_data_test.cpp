// The review's reads of the library on both engines: the project tree with
// its parent levels, regions and specialities, and fetching drawings into
// the temporary folder.
#include <filesystem>

#include "cad/dxf.h"
#include "dataaccess/ado_wrapper.h"
#include "folio_support.h"
#include "query/project_trees.h"
#include "query/query_pattern.h"
#include "query/review_fetch.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"

namespace {

namespace fs = std::filesystem;

class ReviewDataTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        foliotest::LogIn(901);
    }
    void project(int id, int pcode, const std::string& name, int status = 0, bool isProject = true) {
        if (isProject)
            exec("INSERT INTO projects (id, name, pstatus) VALUES (?, ?, ?)", {id, name, status});
        exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (?, ?, ?)", {id, pcode, " " + name + " "});
    }
    void assign(int pid, int user = 901, int speciality = 1) {
        exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (?, ?, 1, ?)", {pid, user, speciality});
    }
    struct Shown {
        int id, status;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> tree(int user = 901) {
        folio::CProjectNodeArray a;
        EXPECT_TRUE(folio::GetUserProjectTree(user, &a));
        std::vector<Shown> out;
        for (int i = 0; i < a.GetCount(); ++i) out.push_back({a.GetAt(i).id, a.GetAt(i).status});
        return out;
    }
    // A stored drawing version of n lines, checked in at actDate.
    void storeVersion(int fid, int version, int lines, const std::string& actDate) {
        const std::string file = dir.path() + "/v.dxf";
        foliotest::WriteDrawing(file, lines);
        exec("INSERT INTO drfilehistory (fid, version, actdate) VALUES (?, ?, ?)",
             {fid, version, *win::DateTime::Parse(actDate)});
        dataaccess::CAdoDatabase db;
        ASSERT_TRUE(db.Open());
        ASSERT_TRUE(folio::WriteFileToBlob2(db, "DrFileHistory", "fid", "version", "fblob", fid, version, file));
    }
    zt::TempDir dir{"folio-review-data"};
    ui::TestDriver driver;
};

TEST_P(ReviewDataTest, TheProjectTreeClimbsToTheTopAndEndsOnACycle) {
    // The user's project 7 lies below project 3, whose member he is not.
    project(3, 0, "Top", 1);
    project(7, 3, "Seven", 2);
    assign(7);
    EXPECT_EQ(tree(), (std::vector<Shown>{{3, 3}, {7, 2}}));
    folio::CProjectNodeArray a;
    EXPECT_TRUE(folio::GetUserProjectTree(901, &a));
    EXPECT_EQ(a.GetAt(0).name, "Top");

    // A top level that is no project ends the walk below it; a cycle of
    // levels ends; a parent shared by two projects appears once.
    project(50, 0, "Level", 0, false);
    project(51, 50, "Under");
    assign(51);
    project(20, 21, "A");
    project(21, 20, "B");
    assign(20);
    project(8, 3, "Eight");
    assign(8);
    const auto shown = tree();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const Shown& s) { return s.id == 3; }), 1);
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const Shown& s) { return s.id == 50; }), 0);
    for (int id : {51, 20, 21, 7, 8})
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [id](const Shown& s) { return s.id == id; }), 1) << id;
    EXPECT_TRUE(tree(999).empty());  // nobody's projects

    // Adding from a node the array holds already adds nothing more.
    folio::CProjectNodeArray b;
    folio::ProjectNode seven;
    seven.id = 3;
    seven.parentCode = 0;
    b.Add(seven);
    folio::ProjectNode from;
    from.id = 3;
    from.parentCode = 0;
    folio::AddProjectAncestors(901, &from, &b);
    EXPECT_EQ(b.GetCount(), 1);
}

TEST_P(ReviewDataTest, RegionsAndSpecialitiesOfAProject) {
    exec("INSERT INTO xr_region (id, regionname, insertpntnumber, insertpntx, insertpnty, parentid, pid) "
         "VALUES (1, ' East ', ' 12 ', NULL, 4.5, 0, 7)");
    exec("INSERT INTO xr_region (id, regionname, insertpntnumber, insertpntx, insertpnty, parentid, pid) "
         "VALUES (2, 'Hall', '3', 1.25, 2, 1, 7)");
    folio::CRegionNodeArray regions;
    ASSERT_TRUE(folio::GetRegionTree(7, &regions));
    ASSERT_EQ(regions.GetCount(), 2);
    EXPECT_EQ(regions.GetAt(0).name, "East");
    EXPECT_EQ(regions.GetAt(0).insertPointNumber, "12");
    EXPECT_EQ(regions.GetAt(0).x, 0.0);
    EXPECT_EQ(regions.GetAt(0).y, 4.5);
    EXPECT_EQ(regions.GetAt(1).parentId, 1);
    ASSERT_TRUE(folio::GetRegionTree(8, &regions));
    EXPECT_EQ(regions.GetCount(), 2);

    exec("DELETE FROM specialities");
    exec("INSERT INTO specialities (id, name) VALUES (1, '建筑'), (2, '结构')");
    assign(7, 901, 1);
    assign(7, 901, 1);
    assign(7, 902, 2);
    struct Case {
        bool all;
        std::vector<unsigned> ids;
    } cases[] = {{false, {1}}, {true, {1, 2}}};
    for (const Case& c : cases) {
        std::vector<std::string> names;
        std::vector<unsigned> ids;
        ASSERT_TRUE(folio::GetProjectSpecialities(901, 7, names, ids, c.all));
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << c.all;
    }
}

TEST_P(ReviewDataTest, AVersionIsReadOnceWhileItsFileStaysAndAFailedFetchLeavesNoFile) {
    exec("INSERT INTO drfiles (fid, name, fileext, pid, lastversion) VALUES (12, 'plan', 'dxf', 7, 1)");
    storeVersion(12, 1, 3, "2024-03-05 10:20:30");
    std::string first, second;
    ASSERT_TRUE(folio::ComposeFile(12, 1, first, false));
    EXPECT_EQ(fs::path(first).filename().string().rfind("F12_1_", 0), 0u) << first;
    EXPECT_EQ(foliotest::LineCount(first), 3);
    // The stored bytes change under the same check-in time: the file kept is
    // the one used, so the content was not read again.
    exec("UPDATE drfilehistory SET fblob = NULL WHERE fid = 12");
    ASSERT_TRUE(folio::ComposeFile(12, 1, second, false));
    EXPECT_EQ(second, first);
    EXPECT_EQ(foliotest::LineCount(second), 3);

    // The review reference's file: fetched afresh under its own name; a
    // fetch that cannot read removes what an earlier one left.
    std::string path;
    fs::remove(first);
    exec("DELETE FROM drfilehistory");
    storeVersion(12, 1, 2, "2024-03-06 10:20:30");
    ASSERT_TRUE(folio::FetchReviewFile(12, 999, path));
    EXPECT_EQ(path, foliotest::TempFolder() + "_Strakvel_12_999.dxf");
    EXPECT_EQ(foliotest::LineCount(path), 2);
    exec("DELETE FROM drfilehistory WHERE fid = 12");
    std::string again;
    EXPECT_FALSE(folio::FetchReviewFile(12, 999, again));
    EXPECT_FALSE(fs::exists(path));

    // A review record: its copy, or nothing for a record without one.
    const std::string copy = dir.path() + "/copy.dxf";
    foliotest::WriteDrawing(copy, 4);
    exec("INSERT INTO auditxref (id, fid, userid, required, filename) VALUES (70000, 12, 902, 9, 'r.dxf')");
    {
        dataaccess::CAdoDatabase db;
        ASSERT_TRUE(db.Open());
        ASSERT_TRUE(folio::WriteFileToBlob(db, "auditxref", "id", "fblob", 70000, copy));
    }
    ASSERT_TRUE(folio::FetchReviewFile(70000, 9, path));
    EXPECT_EQ(foliotest::LineCount(path), 4);
    zt::WriteFile(foliotest::TempFolder() + "_Strakvel_70001_9.dxf", "stale");
    EXPECT_FALSE(folio::FetchReviewFile(70001, 9, path));
    EXPECT_FALSE(fs::exists(foliotest::TempFolder() + "_Strakvel_70001_9.dxf"));

    // A drawing without its row says so; the source drawing has one spelling.
    driver.Answer(ui::IDOK);
    EXPECT_FALSE(folio::ComposeFile(99, 0, path, false));
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"该图档不存在！"});
    exec("UPDATE drfiles SET srcfid = 4 WHERE fid = 12");
    exec("INSERT INTO drsrcfiles (id) VALUES (4)");
    {
        dataaccess::CAdoDatabase db;
        ASSERT_TRUE(db.Open());
        ASSERT_TRUE(folio::WriteFileToBlob(db, "drsrcfiles", "id", "srcfblob", 4, copy));
    }
    ASSERT_TRUE(folio::ComposeFile(12, 1, path, true));
    EXPECT_EQ(path, foliotest::TempFolder() + "S4.dxf");
    EXPECT_EQ(foliotest::LineCount(path), 4);
}

TEST_P(ReviewDataTest, NamesFromTheLibraryNeverLeadOutOfTheTemporaryFolder) {
    exec("INSERT INTO drfiles (fid, name, fileext, pid, lastversion) VALUES (12, 'plan', 'dxf', 7, 1)");
    storeVersion(12, 1, 3, "2024-03-05 10:20:30");
    const std::string part = dir.path() + "/part.dxf";
    foliotest::WriteDrawing(part, 1);
    exec("INSERT INTO drfilexref (id, fid, version, type, filepath, flag) VALUES (40, 12, 1, 'dwg', '../../escape.dxf', 0)");
    exec("INSERT INTO drxrefoptimize (id, fid, version, xrefid, name, flag) VALUES (1, 12, 1, 40, '../up.dxf', 0)");
    {
        dataaccess::CAdoDatabase db;
        ASSERT_TRUE(db.Open());
        ASSERT_TRUE(folio::WriteFileToBlob2(db, "DrFilexref", "id", "version", "fblob", 40, 1, part));
    }
    const std::string temp = foliotest::TempFolder();
    const fs::path above = fs::path(temp).parent_path().parent_path();
    std::string path;
    folio::FetchReviewFile(12, 999, path);
    for (const char* name : {"escape.dxf", "up.dxf"}) {
        EXPECT_FALSE(fs::exists(above / name)) << name;
        EXPECT_FALSE(fs::exists(above.parent_path() / name)) << name;
    }
    // A document named like a path lands in the temporary folder by its base name.
    exec("INSERT INTO drfiles (fid, name, fileext, pid, lastversion) VALUES (13, '../../doc', 'pdf', 7, 0)");
    storeVersion(13, 0, 1, "2024-03-05 10:20:30");
    ASSERT_TRUE(folio::ComposeFile(13, 0, path, false));
    EXPECT_EQ(path, temp + "doc.pdf");
    EXPECT_FALSE(fs::exists(above / "doc.pdf"));
    EXPECT_FALSE(fs::exists(above.parent_path() / "doc.pdf"));
}

ZT_INSTANTIATE_ENGINES(ReviewDataTest);

}  // namespace
