// The 2004 build of the library: the rights chosen for drawings not yet
// stored also go into the result file the 2004 stamp module reads back.
#include <filesystem>

#include "sg_support.h"
#include "testing/fixtures.h"
#include "ui/dialog.h"
#include "win/paths.h"

namespace {

using sheetguard::FileRightsRecord;

class ResultFile : public sgt::EngineTest {};

TEST_P(ResultFile, TheConfirmedRightsAreWrittenPerRecordIndex) {
    zt::RuntimeLibrary lib2004(zt::BinDir() + "Sheetguard2004.so");
    ASSERT_TRUE(lib2004.loaded()) << lib2004.error();
    const std::string file = win::GetTolvarTempDir() + "SheetguardTemp.txt";
    for (int end : {ui::IDCANCEL, ui::IDOK}) {
        // Without this, a file left by an earlier run would fail the cancel round or hide a
        // missing write in the OK round.
        std::filesystem::remove(file);
        FileRightsRecord open, given;
        open.fid = 5003;
        open.projectId = sgt::kProject;
        open.security = 0;
        given.fid = 5002;
        given.projectId = sgt::kProject;
        given.security = 1;
        given.userIds = {sgt::kOutsider, sgt::kWriter};
        given.flags = {1, 0};
        given.timeLimits = {"2030-01-01 00:00:00", ""};
        // The list holds pointers to the two locals, which must outlive the export call. The
        // public record comes first, at index 0.
        std::vector<FileRightsRecord*> records{&open, &given};
        driver().QueueDialog("CDrawingSecurityDlg", [end](ui::Dialog& d) { d.PressButton(end); });
        // The result is 1 for cancel as well as for OK, so only the file shows which way the
        // dialog ended.
        EXPECT_EQ(SG_BIND(lib2004, setUnExistFidDwgRights)(&records), 1);
        if (end == ui::IDCANCEL) {
            EXPECT_FALSE(std::filesystem::exists(file));
            continue;
        }
        // Users keep the order of the record, 15 before 12, and are not sorted. An empty limit
        // still gets its own line, so users, flags and limits can be matched by position. The
        // public record adds no such lines.
        EXPECT_EQ(zt::ReadFile(file), "record=0\nrecord=1\nuser@0@15\nuser@0@12\nflag@1@1\nflag@1@0\n"
                                      "limit@2@2030-01-01 00:00:00\nlimit@2@\n");
    }
    // The library of the other builds writes none.
    std::filesystem::remove(file);
    FileRightsRecord r;
    r.fid = 5004;
    r.projectId = sgt::kProject;
    std::vector<FileRightsRecord*> records{&r};
    driver().QueueDialog("CDrawingSecurityDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    EXPECT_EQ(SG_BIND(lib(), setUnExistFidDwgRights)(&records), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

ZT_INSTANTIATE_ENGINES(ResultFile);

}  // namespace
