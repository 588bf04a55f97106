// What the 2004 build adds: the release name from the host's ACADVER, the
// project-name attribute marked at template saving, and the rights of new
// drawings read back from the 2004 rights library's result file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "build.h"
#include "cad/editor.h"
#include "frames.h"
#include "module.h"
#include "release2004.h"
#include "sheetguard_binding.h"
#include "sigil_support.h"
#include "testing/fixtures.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"
#include "workstation.h"

namespace {

using Strings = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

// Stays at namespace scope because the fixture hands its address to UseBuild, so the table has to
// outlive each test that runs under it.
const sigil::BuildTable k2004{"Sigil2004", cad::Release::R2004, true, "Sheetguard2004.so"};

// The five characters are matched exactly, with no trimming and no fallback to the number alone.
// "16.2s extra" is cut to "16.2s" and gives AutoCAD 2006, while "15.0" lacks the letter of
// "15.0h", and "14.0 " carries a blank that "14.0" does not, so both are unknown.
TEST(ReleaseName, TheFirstFiveCharactersOfAcadVerNameTheRelease) {
    struct Case {
        const char* acadver;
        const char* name;
    };
    const Case cases[] = {
        {"14.0", "AutoCAD R14"},           {"14.01", "AutoCAD 未知版本"},     {"14.0 ", "AutoCAD 未知版本"},
        {"15.0h", "AutoCAD 2000"},         {"15.0", "AutoCAD 未知版本"},      {"15.06", "AutoCAD 2002"},
        {"16.0s", "AutoCAD 2004"}, {"16.0t", "AutoCAD 未知版本"}, {"16.0", "AutoCAD 未知版本"},
        {"16.1s", "AutoCAD 2005"}, {"16.2s extra", "AutoCAD 2006"}, {"", "AutoCAD 未知版本"},
    };
    for (const auto& c : cases) EXPECT_EQ(sigil::ReleaseNameOfAcadVer(c.acadver), c.name) << c.acadver;
}

// GetAcadReleaseName takes no host argument, so the inner block ends the 2004 editor before the
// 2000 one is made.
TEST(ReleaseName, TheHostOfEachReleaseSaysItsOwn) {
    {
        cad::Editor ed(cad::Release::R2004);
        EXPECT_TRUE(ed.sysvars().getString("ACADVER")->starts_with("16.0s"));
        EXPECT_EQ(sigil::GetAcadReleaseName(), "AutoCAD 2004");
    }
    cad::Editor ed(cad::Release::R2000);
    EXPECT_EQ(sigil::GetAcadReleaseName(), "AutoCAD 未知版本");
}

// A line with = selects a record by the number after its last = and empties that record's three
// lists. An entry line appends the text after its last @ to the selected record, and the field
// between the last two @ picks the list: 0 users, 1 flags, 2 time limits. So "long@lead@0@11" adds
// user 11, whereas "lead@2@x@y" has the kind x and adds nothing.
TEST(RightsResult, RecordAndEntryLinesRefillTheRecords) {
    // The outer vectors hold the expected state of all three records, including those the text
    // never mentions; the checking loop indexes each of them up to 2.
    struct Case {
        const char* what;
        std::string text;
        std::vector<Ids> users, flags;
        std::vector<Strings> limits;
    };
    // An @ among the first seven characters makes an entry line. In "records@x=2" it is the eighth
    // character, so the line selects and empties record 2.
    const Case cases[] = {
        {"record 1 with two users and one flag", "record=1\nu@0@7\nu@0@9\nf@1@1\n",
         {{100}, {7, 9}, {300}}, {{1}, {1}, {0}}, {{"a"}, {}, {"c"}}},
        {"entries before any record line go to record 0, kept", "u@0@8\nt@2@2030-01-01\n",
         {{100, 8}, {200}, {300}}, {{1}, {0}, {0}}, {{"a", "2030-01-01"}, {"b"}, {"c"}}},
        {"an unknown kind changes nothing", "x=2\nq@5@1\n", {{100}, {200}, {}}, {{1}, {0}, {}}, {{"a"}, {"b"}, {}}},
        {"an index outside the list takes what follows nowhere", "rec=7\nu@0@5\nrec=-1\nu@0@6\n",
         {{100}, {200}, {300}}, {{1}, {0}, {0}}, {{"a"}, {"b"}, {"c"}}},
        {"the last = and the last @ count; CRLF", "a=b=0\r\nlong@lead@0@11\r\nlead@2@x@y\r\n",
         {{11}, {200}, {300}}, {{}, {0}, {0}}, {{}, {"b"}, {"c"}}},
        {"@ beyond the seventh character makes a record line", "records@x=2\n", {{100}, {200}, {}}, {{1}, {0}, {}},
         {{"a"}, {"b"}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sheetguard::FileRightsRecord r0, r1, r2;
        r0.userIds = {100}, r0.flags = {1}, r0.timeLimits = {"a"};
        r1.userIds = {200}, r1.flags = {0}, r1.timeLimits = {"b"};
        r2.userIds = {300}, r2.flags = {0}, r2.timeLimits = {"c"};
        // The list points at locals made anew for each case, so the refill has to happen in place
        // and no case sees what an earlier one left.
        std::vector<sheetguard::FileRightsRecord*> records{&r0, &r1, &r2};
        sigil::ApplyRightsResult(c.text, records);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(records[i]->userIds, c.users[i]) << i;
            EXPECT_EQ(records[i]->flags, c.flags[i]) << i;
            EXPECT_EQ(records[i]->timeLimits, c.limits[i]) << i;
        }
    }
}

class Release2004Data : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before the catalog is touched.
        if (IsSkipped()) return;
        sigil::test_hooks::UseBuild(&k2004);
        sigil::State() = sigil::ModuleState{};
        sigil::State().modulePath = zt::BinDir() + "Sigil2004.so";
        // The offset of the file name within modulePath: the path is BinDir plus the name, so the
        // length of BinDir is where "Sigil2004.so" starts.
        sigil::State().fileNamePos = zt::BinDir().size();
        sql("DELETE FROM Attributes;"
            "INSERT INTO Attributes (id, name, required) VALUES (1, '项目名称', 1);"
            "INSERT INTO Attributes (id, name, required) VALUES (2, '工程名称', 0);"
            "INSERT INTO Attributes (id, name, required) VALUES (3, '设计人', 5)");
    }
    void TearDown() override {
        // Freed first, while the module state and the 2004 build are still in place. This also
        // empties the rights list, so records pushed by one test do not reach the next.
        sigil::FreeSheetguard();
        sigil::State() = sigil::ModuleState{};
        sigil::test_hooks::UseBuild(nullptr);
        zt::DataLayerTest::TearDown();
    }
    // Gives one "name|code" line per attribute in id order, so a single comparison also shows that
    // the other rows kept their codes.
    std::string codes() const { return catalog().clientQuery("SELECT name, required FROM Attributes ORDER BY id"); }
    ui::TestDriver driver;
};

// The cases share one catalog. The first four must leave it untouched, and only the last moves
// code 1, so a case added after it would start from different rows. Doing nothing also returns 0,
// and code 5 never changes.
TEST_P(Release2004Data, TheChosenAttributeBecomesTheProjectName) {
    struct Case {
        const char* what;
        Strings names;
        const char* chosen;
        int flag;
        std::string after;
    };
    const Case cases[] = {
        {"the holder chosen again keeps its code", {"设计人", "项目名称"}, "项目名称", 1,
         "项目名称|1\n工程名称|0\n设计人|5\n"},
        {"a name outside the template", {"设计人", "项目名称"}, "工程名称", 1, "项目名称|1\n工程名称|0\n设计人|5\n"},
        {"letter case counts", {"Stage"}, "stage", 1, "项目名称|1\n工程名称|0\n设计人|5\n"},
        {"another flag does nothing", {"工程名称"}, "工程名称", 0, "项目名称|1\n工程名称|0\n设计人|5\n"},
        {"another attribute takes the code", {"设计人", "工程名称"}, "工程名称", 1,
         "项目名称|0\n工程名称|1\n设计人|5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sigil::MarkProjectNameAttribute(c.names, c.chosen, c.flag), 0);
        EXPECT_EQ(codes(), c.after);
    }
}

// The trigger lets the old holder's change to 0 through and refuses only the row that would
// receive 1. The unchanged codes therefore show that the first update was undone together with the
// failed second one.
TEST_P(Release2004Data, AFailedSecondUpdateLeavesTheOldProjectName) {
    catalog().refuse("no_new_project_name", "UPDATE", "Attributes", "new.required = 1");
    EXPECT_EQ(sigil::MarkProjectNameAttribute({"工程名称"}, "工程名称", 1), -1);
    EXPECT_EQ(codes(), "项目名称|1\n工程名称|0\n设计人|5\n");
    catalog().dropTrigger("no_new_project_name", "Attributes");
}

TEST_P(Release2004Data, TheRightsOfNewDrawingsComeBackThroughTheResultFile) {
    sql("INSERT INTO drfiles (fid, name, pid, lastversion) VALUES (12, '平面图', 40, 1)");
    ASSERT_TRUE(sigil::LoadSheetguard());
    EXPECT_NE(sigil::FindSheetguardExport("setUnExistFidDwgRights"), nullptr);
    // Frame 0 is a stored drawing, frame 1 a new one.
    std::vector<sigil::FrameRecord> frames(2);
    frames[0].fid = 12;
    frames[0].blockRefId = cad::ObjectId{901};
    frames[1].blockRefId = cad::ObjectId{902};
    auto& records = sigil::RightsList();
    for (const auto& f : frames) {
        // The list keeps this raw pointer and nothing here deletes it; the list is emptied when
        // TearDown frees the library.
        auto* r = new sheetguard::FileRightsRecord;
        r->fid = sigil::FrameRightsKey(f);
        r->security = 1;
        r->userIds = {1};
        r->flags = {1};
        records.push_back(r);
    }
    std::string folder;
    sigil::GetZTempPath(1024, folder);
    const std::string result = folder + sigil::kRightsResultFile;
    struct Case {
        int button;
        Ids users0, users1;
    };
    // A stale file of an earlier call must not pass for a cancelled one.
    for (const Case& c : {Case{ui::IDCANCEL, {1}, {1}}, Case{ui::IDOK, {1}, {1}}}) {
        SCOPED_TRACE(c.button);
        // Users 77 and 88 occur only in this planted text, so either of them turning up in a
        // record means the old file was read.
        zt::WriteFile(result, "record=0\nu@0@77\nrecord=1\nu@0@88\n");
        std::vector<int32_t> seen;
        // The handler runs inside the call below, while the dialog is open, which is the only time
        // the swapped ids can be observed.
        driver.QueueDialog("CDrawingSecurityDlg", [&](ui::Dialog& d) {
            for (auto* r : records) seen.push_back(r->fid);
            d.PressButton(c.button);
        });
        sigil::CallSetUnExistFidDwgRights2004(frames);
        // The stored drawing went under its real id, the new one under its key.
        EXPECT_EQ(seen, (std::vector<int32_t>{12, sigil::FrameRightsKey(frames[1])}));
        // Later lookups find a record by its frame's key, so drawing id 12 must not stay in the
        // record after the call, whichever button was pressed.
        EXPECT_EQ(records[0]->fid, sigil::FrameRightsKey(frames[0]));
        EXPECT_EQ(records[1]->fid, sigil::FrameRightsKey(frames[1]));
        EXPECT_EQ(records[0]->userIds, c.users0);
        EXPECT_EQ(records[1]->userIds, c.users1);
        EXPECT_FALSE(std::filesystem::exists(result));
    }
    // front() on an empty list is not reached: the streamed message is evaluated only when the
    // check fails.
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
}

TEST_P(Release2004Data, WithoutThePrivateFolderNoFileElsewhereIsReadOrRemoved) {
    ASSERT_TRUE(sigil::LoadSheetguard());
    std::vector<sigil::FrameRecord> frames(1);
    frames[0].blockRefId = cad::ObjectId{903};
    auto& records = sigil::RightsList();
    auto* r = new sheetguard::FileRightsRecord;
    r->fid = sigil::FrameRightsKey(frames[0]);
    r->userIds = {1};
    r->flags = {1};
    records.push_back(r);
    // A temporary folder that cannot be made (its parent is a file), and a
    // planted answer in the working folder.
    zt::TempDir work{"zunro-rights-cwd"};
    zt::WriteFile(work.file("parent"), "");
    const std::string planted = work.file(sigil::kRightsResultFile);
    const std::string text = "record=0\nu@0@666\nf@1@7\n";
    zt::WriteFile(planted, text);
    const char* oldTemp = std::getenv("ZUNRO_TEMP_DIR");
    // Copied before setenv, which may invalidate the pointer getenv returned; afterwards oldTemp
    // is only tested for null.
    const std::string savedTemp = oldTemp ? oldTemp : "";
    ::setenv("ZUNRO_TEMP_DIR", work.file("parent/tmp").c_str(), 1);
    const auto oldCwd = std::filesystem::current_path();
    // With no temporary folder, the bare file name would resolve against the working folder, which
    // is where the planted answer lies.
    std::filesystem::current_path(work.path());
    std::string folder;
    EXPECT_EQ(sigil::GetZTempPath(1024, folder), 0);
    driver.Answer(ui::IDOK);
    sigil::CallSetUnExistFidDwgRights2004(frames);
    // Folder and environment are process-wide, so both are put back before the remaining checks.
    // The checks in between are EXPECTs, which do not leave the test early.
    std::filesystem::current_path(oldCwd);
    if (oldTemp)
        ::setenv("ZUNRO_TEMP_DIR", savedTemp.c_str(), 1);
    else
        ::unsetenv("ZUNRO_TEMP_DIR");
    // The rights dialog never opened.
    EXPECT_TRUE(driver.Dialogs().empty());
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(driver.MessageTexts(), Strings{sigil::kNoRightsFolderText});
    EXPECT_EQ(zt::ReadFile(planted), text);
    // User 666 and flag 7 stand only in the planted file; the old values show that it was not
    // applied.
    EXPECT_EQ(records[0]->userIds, Ids{1});
    EXPECT_EQ(records[0]->flags, Ids{1});
    EXPECT_EQ(records[0]->fid, sigil::FrameRightsKey(frames[0]));
}

// Runs the fixture's TEST_P cases once per engine; the plain TESTs above need no catalog and run
// once.
ZT_INSTANTIATE_ENGINES(Release2004Data);

}  // namespace
