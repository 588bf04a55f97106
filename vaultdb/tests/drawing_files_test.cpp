// Drawing files out of Vaultdb.so: versions and source drawings with their
// reference files in the temp folder under their stamped names, the links by
// mode, the lookups beside them, and names from the database that must not
// lead outside the temp folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "checkin_support.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

using vt::kRefContent;
using vt::kSourceContent;

// Fetches drawings and documents through the loaded library and checks both the returned path and
// the content of the file there. The drawing tests fill the catalog with walkRoad, whose fids and
// source id feed the expected names; the viewing test inserts its own rows. compose makes the
// call, and stamp works out the time part of the name from the same history row, so no clock has
// to be fixed. Steps within a test build on rows and temp files left by earlier steps, so their
// order matters.
class DrawingFiles : public vt::CheckinTest {
protected:
    std::string compose(long fid, long version, bool fromSource, bool expect = true) {
        std::string path;
        EXPECT_EQ(VT_BIND(lib(), ComposeFile)(fid, version, path, fromSource), expect) << fid << "/" << version;
        return path;
    }
    // Turns the stored actdate into seconds since 1970, the number ComposeFile puts into the name.
    // It gives -1 when the version has no row; a row that exists must hold a date that parses.
    long stamp(int fid, int version) {
        std::vector<std::string> v;
        EXPECT_TRUE(VT_BIND(lib(), GetRecordsetValueParams)(
            1, "select actdate from drfilehistory where fid = ? and version = ?", {fid, version}, v));
        if (v.empty()) return -1;
        return static_cast<long>(win::DateTime::Parse(v[0])->ToTimeT());
    }
    // Moving actdate is how a test makes a version count as stored anew, since the file name
    // follows this date.
    void setDate(int fid, int version, const char* text) {
        exec("update drfilehistory set actdate = ? where fid = ? and version = ?",
             {*win::DateTime::Parse(text), fid, version});
    }
};

TEST_P(DrawingFiles, VersionsAreWrittenOncePerStoredState) {
    const Road road = walkRoad(false);
    // A fatal assertion inside walkRoad only leaves walkRoad. Without this line the test would go
    // on with an incomplete road and index fids that may not be there.
    ASSERT_FALSE(HasFatalFailure());
    const int fid = road.fids[0];
    const std::string f = std::to_string(fid);
    // A reference file of the version itself.
    sql("insert into drfilexref (id, fid, version, type, filepath, flag, fblob) values (90, " + f +
        ", 0, 'dxf', 'refs\\R1.dxf', 0, " + blobLiteral("version ref") + ")");
    const std::string temp = tempFolder();

    const std::string first = compose(fid, 0, false);
    const long s0 = stamp(fid, 0);
    ASSERT_GT(s0, 0);
    // Version 0 adds no number, so the name is F, the fid, an underscore and the stamp. Version 1
    // further down gets _1 between fid and stamp.
    EXPECT_EQ(first, temp + "F" + f + "_" + std::to_string(s0) + ".dxf");
    EXPECT_EQ(zt::ReadFile(first), frameContent(0));
    EXPECT_EQ(zt::ReadFile(temp + "R1.dxf"), "version ref");

    // The same stored state: the local copy stands, even when the BLOB has changed.
    ASSERT_TRUE(VT_BIND(lib(), writeFileToDbtab)(fid, frameFile(1).c_str(), "drfilehistory", 1));
    EXPECT_EQ(compose(fid, 0, false), first);
    EXPECT_EQ(zt::ReadFile(first), frameContent(0));
    // Stored again with a new date: a new name, written afresh.
    setDate(fid, 0, "2021-03-04 05:06:07");
    const std::string again = compose(fid, 0, false);
    EXPECT_NE(again, first);
    EXPECT_EQ(again, temp + "F" + f + "_" + std::to_string(stamp(fid, 0)) + ".dxf");
    // Frame 1 went into the row while the old copy still stood. It reaches the disk only now,
    // because the new stamp leads to a name that has no file yet.
    EXPECT_EQ(zt::ReadFile(again), frameContent(1));

    // Version 1 carries its number; a version before 1970 has no stamp and is written every time.
    ASSERT_EQ(VT_BIND(lib(), AddNewDrFileHistory)(fid, 1, 0, 1, 2, "23", ""), 0);
    ASSERT_TRUE(VT_BIND(lib(), writeFileToDbtab)(fid, frameFile(0).c_str(), "drfilehistory", 1));
    EXPECT_EQ(compose(fid, 1, false), temp + "F" + f + "_1_" + std::to_string(stamp(fid, 1)) + ".dxf");
    // A date before 1970 would make a negative stamp, so the name ends after the version number:
    // F5_1.dxf if the fid were 5.
    setDate(fid, 1, "1960-01-01 00:00:00");
    EXPECT_EQ(compose(fid, 1, false), temp + "F" + f + "_1.dxf");

    // A failed write is a failure: no version row, or a folder in the file's place.
    ui::TestDriver driver;
    compose(fid, 7, false, false);
    // A folder takes the very name that version 0 of the second drawing will get, built from that
    // drawing's own stamp. The row is in order, so the failure can only come from writing the
    // file.
    fs::create_directory(temp + "F" + std::to_string(road.fids[1]) + "_" + std::to_string(stamp(road.fids[1], 0)) +
                         ".dxf");
    compose(road.fids[1], 0, false, false);
    EXPECT_TRUE(driver.Messages().empty());

    // No drawing row: the message, and false.
    driver.Answer(ui::IDOK);
    compose(999, 0, false, false);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"该图档不存在！"});
}

TEST_P(DrawingFiles, SourceDrawingAndDocuments) {
    const Road road = walkRoad(false);
    ASSERT_FALSE(HasFatalFailure());
    const std::string temp = tempFolder();
    const std::string src = std::to_string(road.sourceId);
    EXPECT_EQ(compose(road.fids[0], 0, true), temp + "S" + src + ".dxf");
    EXPECT_EQ(zt::ReadFile(temp + "S" + src + ".dxf"), kSourceContent);
    EXPECT_EQ(zt::ReadFile(temp + "AB12_3_4_5.dxf"), kRefContent);

    // Without a source drawing, fromSource changes nothing.
    exec("update drfiles set srcfid = 0 where fid = ?", {road.fids[1]});
    const std::string f1 = std::to_string(road.fids[1]);
    EXPECT_EQ(compose(road.fids[1], 0, true), temp + "F" + f1 + "_" + std::to_string(stamp(road.fids[1], 0)) + ".dxf");

    // Documents are named by their stored name; an extension in capitals is no drawing.
    struct Case {
        int fid;
        // Only the last part of a stored name is used: ../../x with doc becomes x.doc and /etc/abs
        // becomes abs.doc, both in the temp folder.
        const char* name;
        const char* ext;
        // Joins the name only when it is not 0: plan at version 2 gives plan_2.doc, at version 0
        // plan.doc.
        int version;
        const char* file;
    } cases[] = {
        {60, "plan", "doc", 0, "plan.doc"},
        {61, "plan", "doc", 2, "plan_2.doc"},
        {62, "F62", "DXF", 0, "F62.DXF"},
        {63, "../../x", "doc", 0, "x.doc"},       // never outside the temp folder
        {64, "/etc/abs", "doc", 0, "abs.doc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        exec("insert into drfiles (fid, name, fileext, pid) values (?, ?, ?, 1)", {c.fid, c.name, c.ext});
        sql("insert into drfilehistory (fid, version, actdate, fblob) values (" + std::to_string(c.fid) + ", " +
            std::to_string(c.version) + ", NULL, " + blobLiteral(c.file) + ")");
        EXPECT_EQ(compose(c.fid, c.version, false), temp + c.file);
        EXPECT_EQ(zt::ReadFile(temp + c.file), c.file);
    }
    EXPECT_FALSE(fs::exists(fs::path(temp).parent_path().parent_path() / "x.doc"));
    EXPECT_FALSE(fs::exists("/etc/abs.doc"));
}

TEST_P(DrawingFiles, DistributedVersionsAreReadFromTheirServer) {
    const Road road = walkRoad(true);
    ASSERT_FALSE(HasFatalFailure());
    const std::string temp = tempFolder();
    for (size_t k = 0; k < road.fids.size(); ++k) EXPECT_EQ(zt::ReadFile(compose(road.fids[k], 0, false)), frameContent(k));
    EXPECT_EQ(zt::ReadFile(compose(road.fids[0], 0, true)), kSourceContent);
    // Reference files stay in the main catalog.
    EXPECT_EQ(zt::ReadFile(temp + "AB12_3_4_5.dxf"), kRefContent);
}

// getXrefFiles picks the target from the sizes of the two lists. One path and no name means beside
// that path, with both lists left as they were. The other combinations tried here write to the
// temp folder and append the full path to paths and the bare name to names. fromSource changes the
// file's name, not the place.
TEST_P(DrawingFiles, ReferenceLinksByMode) {
    const Road road = walkRoad(false);
    ASSERT_FALSE(HasFatalFailure());
    const std::string temp = tempFolder();
    auto fetch = VT_BIND(lib(), getXrefFiles);
    const std::string src = std::to_string(road.sourceId);
    const std::string sourceName = "母12_" + src + "_4_5.dxf";
    zt::TempDir beside;
    const std::string drawing = beside.file("drawing.dxf");
    struct Case {
        const char* name;
        std::vector<std::string> paths, names;
        bool fromSource;
        std::vector<std::string> wantPaths, wantNames;
        std::string written;
    } cases[] = {
        {"temp folder", {}, {}, false, {temp + "AB12_3_4_5.dxf"}, {"AB12_3_4_5.dxf"}, temp + "AB12_3_4_5.dxf"},
        {"temp folder, source", {}, {}, true, {temp + sourceName}, {sourceName}, temp + sourceName},
        {"beside the one path", {drawing}, {}, false, {drawing}, {}, beside.file("AB12_3_4_5.dxf")},
        {"beside, source", {drawing}, {}, true, {drawing}, {}, beside.file(sourceName)},
        {"two paths", {"a", "b"}, {}, false, {"a", "b", temp + "AB12_3_4_5.dxf"}, {"AB12_3_4_5.dxf"},
         temp + "AB12_3_4_5.dxf"},
        {"one name", {drawing}, {"n"}, false, {drawing, temp + "AB12_3_4_5.dxf"}, {"n", "AB12_3_4_5.dxf"},
         temp + "AB12_3_4_5.dxf"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Three cases write the same temp file, so a leftover from an earlier case would pass the
        // content check. The error_code form keeps a failed removal from throwing.
        fs::remove(c.written, ec);
        fetch(road.fids[0], 0, c.paths, c.names, c.fromSource);
        EXPECT_EQ(c.paths, c.wantPaths);
        EXPECT_EQ(c.names, c.wantNames);
        EXPECT_EQ(zt::ReadFile(c.written), kRefContent);
    }
    // A link named like a path writes into the temp folder only.
    exec("update drxrefoptimize set name = '../../evil.dxf' where flag = 0");
    std::vector<std::string> paths, names;
    fetch(road.fids[0], 0, paths, names, false);
    EXPECT_EQ(paths, std::vector<std::string>{temp + "evil.dxf"});
    EXPECT_FALSE(fs::exists(fs::path(temp).parent_path().parent_path() / "evil.dxf"));
}

TEST_P(DrawingFiles, LookupsAroundTheFiles) {
    const Road road = walkRoad(false);
    ASSERT_FALSE(HasFatalFailure());
    const int fid = road.fids[0];
    ASSERT_EQ(VT_BIND(lib(), AddNewDrFileHistory)(fid, 2, 0, 99, 2, "23", "second"), 0);  // a user no longer there
    int maxVersion = -5;
    // Sized by the caller before the call; the return value 2 tells how many slots were filled.
    // Slots go by position, not by version number, so slot 1 holds version 2.
    std::vector<vaultdb::VersionItem> versions(3);
    ASSERT_EQ(VT_BIND(lib(), GetAllVersionsByFid)(fid, maxVersion, versions), 2);
    EXPECT_EQ(maxVersion, 2);
    EXPECT_EQ(versions[0].version, 0);
    EXPECT_EQ(versions[0].firstName, "系统管理员");
    EXPECT_GT(versions[0].actDate.year, 2000);
    EXPECT_EQ(versions[0].actDate.second, 0);
    EXPECT_EQ(versions[1].version, 2);
    EXPECT_EQ(versions[1].firstName, "");
    EXPECT_EQ(versions[1].fid, fid);

    std::vector<unsigned> fids{static_cast<unsigned>(road.fids[1])};
    // The list already holds another drawing. That entry stays in front, and the second call adds
    // nothing, so a fid already present is not appended again.
    for (int call = 0; call < 2; ++call) ASSERT_EQ(VT_BIND(lib(), GetSomeScrFids)(fid, fids), 1);
    EXPECT_EQ(fids, (std::vector<unsigned>{static_cast<unsigned>(road.fids[1]), static_cast<unsigned>(fid)}));
    int shelf = 1;
    std::vector<unsigned> shelved;
    EXPECT_EQ(VT_BIND(lib(), GetSomeScrFids2)(fid, shelved, shelf), 1);
    EXPECT_TRUE(shelved.empty());
    EXPECT_EQ(VT_BIND(lib(), GetSomeScrFids)(999, shelved), 1);

    // Blanks and the tab around the values must go: the title becomes 母图_P_N_ followed by the
    // source id.
    exec("update drattributes set a1 = ' P ', a8 = '\tN ' where fid = ?", {fid});
    std::string title = "old";
    EXPECT_EQ(VT_BIND(lib(), getSrcFilename)(fid, title), 1);
    EXPECT_EQ(title, "母图_P_N_" + std::to_string(road.sourceId));
    EXPECT_EQ(VT_BIND(lib(), getSrcFilename)(999, title), 0);
    EXPECT_EQ(title, "");

    // A fixed text in the output shows which lookups leave it alone when they find nothing.
    // getSrcFilename above clears it instead, so callers cannot count on one habit.
    std::string name = "kept";
    EXPECT_EQ(VT_BIND(lib(), GetSpecname)(9999, name), 0);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(VT_BIND(lib(), GetWStage)(9999, name), -1);
    EXPECT_EQ(VT_BIND(lib(), GetDWGFileNameByFid)(fid, name), 0);
    EXPECT_EQ(name, "P1_N3_" + std::to_string(fid));
    EXPECT_EQ(VT_BIND(lib(), GetFileMaxVersion)(999), 0);
    EXPECT_EQ(VT_BIND(lib(), ReadFileHistoryWID)(fid, 5), -1);
    EXPECT_EQ(VT_BIND(lib(), ReadFileHistoryWID)(fid, 2), 2);
    int attr = 5;
    EXPECT_EQ(VT_BIND(lib(), getAttributeID)(55, attr), 0);
    EXPECT_EQ(attr, -1);
    EXPECT_EQ(VT_BIND(lib(), getAttributeID)(7, attr), 1);
    EXPECT_EQ(attr, 7);
    std::string remark = "x";
    EXPECT_EQ(VT_BIND(lib(), getRemark)(-1, 0, remark), 0);
    EXPECT_EQ(VT_BIND(lib(), getRemark)(fid, 2, remark), 1);
    EXPECT_EQ(remark, "second");
    EXPECT_EQ(VT_BIND(lib(), getVersionFromFileHistory)(fid), 2);
    EXPECT_EQ(VT_BIND(lib(), getVersionFromFileHistory)(999), 0);
    EXPECT_EQ(VT_BIND(lib(), GetSrcFidByFid)(fid), road.sourceId);
    // -1 means no such drawing, while the 0 checked last means a drawing without a source. The
    // source record is deleted at the very end because the lookups before it need it.
    EXPECT_EQ(VT_BIND(lib(), GetSrcFidByFid)(999), -1);
    EXPECT_EQ(VT_BIND(lib(), isExistFileID)(fid), 1);
    // A source record that is gone names no source drawing.
    sql("delete from drsrcfiles where id = " + std::to_string(road.sourceId));
    EXPECT_EQ(VT_BIND(lib(), GetSrcFidByFid)(fid), 0);
}

TEST_P(DrawingFiles, DocumentsForViewing) {
    const std::string temp = tempFolder();
    // Outer blanks are cut, and the slash and question mark become underscores, which gives
    // a_b_c.txt. For the archived document 6, p:q becomes D6.p_q.
    sql("insert into docfiles (fid, name, fblob) values (5, ' a/b?c.txt ', " + blobLiteral("catalogue doc") + ")");
    sql("insert into drfiles (fid, name, fileext, filetype) values (6, 'p:q', '', 1)");
    sql("insert into drfilehistory (fid, version, fblob) values (6, 0, " + blobLiteral("archived") + ")");
    ui::TestDriver driver;
    driver.Answers({ui::IDOK, ui::IDOK});
    std::string path;
    // The second argument chooses the table: 1 reads docfiles, 0 reads drfiles with its history.
    VT_BIND(lib(), GetFileToShowInHTMLView)(5, 1, path);
    EXPECT_EQ(path, temp + "a_b_c.txt");
    EXPECT_EQ(zt::ReadFile(path), "catalogue doc");
    VT_BIND(lib(), GetFileToShowInHTMLView)(6, 0, path);
    EXPECT_EQ(path, temp + "D6.p_q");
    EXPECT_EQ(zt::ReadFile(path), "archived");
    EXPECT_EQ(driver.Messages().size(), 2u);
    path = "kept";
    VT_BIND(lib(), GetFileToShowInHTMLView)(7, 1, path);
    EXPECT_EQ(path, "kept");

    sql("update drfiles set name = 'report.pdf' where fid = 6");
    EXPECT_EQ(VT_BIND(lib(), GetDocfileFromdrfilehistory)(6, path), 1);
    EXPECT_EQ(path, temp + "report.pdf");
    EXPECT_EQ(zt::ReadFile(path), "archived");
    EXPECT_EQ(VT_BIND(lib(), GetDocfileFromdrfilehistory)(8, path), 0);
}

ZT_INSTANTIATE_ENGINES(DrawingFiles);

}  // namespace
