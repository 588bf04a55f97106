// The output register as a person opens it in the real program: the menu
// command, the ticked project tree, the register built from the project
// record, and "report.dat" written when the register is kept on closing.
#include <gtest/gtest.h>

#include <filesystem>

#include "program_run.h"
#include "ui/report_file.h"
#include "win/files.h"
#include "win/paths.h"

namespace ht {
namespace {

class StatisticsRunTest : public ProgramRunTest {
protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO projects (id, name, prjnumber, manager, organizer, pstatus, marks, uplevels, downlevels) "
             "VALUES (7, 'Tower', 'T-7', 1, 1, 0, '101', 20, 3)");
        reportDat_ = win::ConfigDirFor(zt::BinDir()) + "report.dat";
        std::filesystem::remove(reportDat_);
    }
    void TearDown() override {
        std::filesystem::remove(reportDat_);
        ProgramRunTest::TearDown();
    }
    std::string reportDat_;
};

TEST_P(StatisticsRunTest, OpenTheRegisterFromTheMenuAndKeepIt) {
    ASSERT_TRUE(startAsAdmin());
    // 统计报表(&S) / 出图统计(&D): the projects in progress, all ticked.
    ASSERT_TRUE(display_->Keys({"alt+s", "d"}));
    ASSERT_TRUE(window("出图统计"));
    EXPECT_TRUE(savePicture("statistics_run_output"));
    ASSERT_TRUE(display_->Keys({"Return"}));
    ASSERT_TRUE(window("出 图 登 记"));
    EXPECT_TRUE(savePicture("statistics_run_register"));
    // "关闭" asks whether to keep the register; yes writes it.
    ASSERT_TRUE(display_->Keys({"Return"}));
    ASSERT_TRUE(window("提示信息："));
    ASSERT_TRUE(display_->Keys({"alt+y"}));
    ASSERT_TRUE(zt::PollUntil([&] { return std::filesystem::exists(reportDat_); }, kRowWait)) << zt::ReadFile(log_);
    const auto bytes = win::ReadRegularFile(reportDat_);
    ASSERT_TRUE(bytes);
    const ui::ReportRows rows = ui::ParseReport(*bytes, ',');
    ASSERT_EQ(rows.size(), 9u);
    ASSERT_EQ(rows[5].size(), 26u);
    EXPECT_EQ(rows[0][0], "登记日期");
    EXPECT_EQ(rows[5][1], "T-7");
    EXPECT_EQ(rows[5][2], "Tower");
    EXPECT_EQ(rows[5][3], "有");
    EXPECT_EQ(rows[5][13], "23");
    ASSERT_TRUE(window("出图统计"));
    ASSERT_TRUE(display_->Keys({"Escape"}));
}

ZT_INSTANTIATE_ENGINES(StatisticsRunTest);

}  // namespace
}  // namespace ht
