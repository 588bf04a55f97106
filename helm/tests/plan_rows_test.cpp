// The plan's task rows as texts: how a date cell reads, how a name list is
// cut, the checks before a store with their messages, and the template files
// as they are written and read.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "plans/project_plan.h"
#include "testing/fixtures.h"
#include "win/gbk.h"

namespace ht {
namespace {

using helm::PlanDate;
using helm::PlanMessage;
using helm::PlanRow;

// Binary mode keeps line ends as they are stored, which the byte comparison with kGolden relies
// on. A file that can't be opened gives an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts copies, not bytes: 51 copies of a wide character are 153 bytes in UTF-8. With n at 0 or
// below the result is empty.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The year is judged before the rest of the date. 1969 and 2039 lie just outside the accepted 1970
// to 2038 and give BadYear, while a good year with a missing or impossible month or day gives
// Invalid.
TEST(PlanRows, DateCellsReadAsYearMonthDay) {
    struct Case {
        const char* text;
        PlanDate result;
        // Left at zero for the refused texts, where the loop goes on before comparing them.
        int y, m, d;
    } cases[] = {
        {"2026-3-5", PlanDate::Ok, 2026, 3, 5},
        {"2026-03-05", PlanDate::Ok, 2026, 3, 5},
        {"1970-1-1", PlanDate::Ok, 1970, 1, 1},
        {"2038-12-31", PlanDate::Ok, 2038, 12, 31},
        {"2024-2-29", PlanDate::Ok, 2024, 2, 29},
        {"", PlanDate::Empty, 0, 0, 0},
        {"1969-12-31", PlanDate::BadYear, 0, 0, 0},
        {"2039-1-1", PlanDate::BadYear, 0, 0, 0},
        {"abc", PlanDate::BadYear, 0, 0, 0},  // no year at all
        {"2026-2-30", PlanDate::Invalid, 0, 0, 0},
        {"2026-13-1", PlanDate::Invalid, 0, 0, 0},
        {"2026-3", PlanDate::Invalid, 0, 0, 0},
        {"2026", PlanDate::Invalid, 0, 0, 0},
    };
    for (const Case& c : cases) {
        win::DateTime day;
        EXPECT_EQ(helm::ReadPlanDate(c.text, day), c.result) << c.text;
        if (c.result != PlanDate::Ok) continue;
        // The time fields must be zero as well, so that a date cell stands for the start of its
        // day.
        EXPECT_EQ(day, (win::DateTime{c.y, c.m, c.d, 0, 0, 0, 0})) << c.text;
        // The text form has no leading zeros, so "2026-03-05" comes back as "2026-3-5" and not as
        // it was typed.
        EXPECT_EQ(helm::PlanDateText(day), std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    }
}

TEST(PlanRows, WholeDaysAndNameLists) {
    EXPECT_EQ(helm::PlanDaysBetween({2026, 3, 2}, {2026, 3, 12}), 10);
    // Days must be counted by the calendar. Where clocks go forward in March, the span is 31 x 24
    // - 1 = 743 hours, and whole days taken from those hours would give 30.
    EXPECT_EQ(helm::PlanDaysBetween({2026, 3, 1}, {2026, 4, 1}), 31);  // across a clock change
    EXPECT_EQ(helm::PlanDaysBetween({2025, 12, 31}, {2026, 1, 1}), 1);
    // The order of the arguments sets the sign: an end before its start counts negative.
    EXPECT_EQ(helm::PlanDaysBetween({2026, 1, 1}, {2025, 12, 31}), -1);
    struct Case {
        const char* text;
        // Blanks around a name go and an empty name between two commas stays, but nothing is added
        // for an empty end after the last comma. So " , " gives one empty piece, the one before
        // the comma.
        std::vector<std::string> pieces;
    } cases[] = {
        {" 李工 , 赵工,,王工 ", {"李工", "赵工", "", "王工"}},
        {"李工,", {"李工"}},
        {"李工", {"李工"}},
        {"", {}},
        {" , ", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(helm::SplitPlanNames(c.text), c.pieces) << "'" << c.text << "'";
}

// Apart from the valid, empty and two-row cases, each case spoils a single field of a good row, so
// the message can only come from that field. The two trailing-blank cases show that row order
// counts: a blank after the earlier name is ignored in the comparison, one after the later name
// makes it a different name.
TEST(PlanRows, ChecksStopAtTheFirstFailureWithItsMessage) {
    const std::string long51 = repeat("字", 51), long50 = repeat("字", 50);
    const PlanRow ok{"方案", "2026-3-1", "2026-3-10", "结构", "李工", "先行"};
    // Works on a copy, so ok stays unchanged for the cases built after it.
    auto with = [&ok](auto change) {
        PlanRow r = ok;
        change(r);
        return r;
    };
    struct Case {
        const char* what;
        std::vector<PlanRow> rows;
        bool passes;
        // Kept apart from passes because a message doesn't always mean refusal: a start in 2039
        // shows the year message, is then treated as no start, and the rows still pass. The long
        // fields are sized just past their limits when counted in GBK bytes: 151 x 2 = 302 for the
        // remarks, 201 x 5 = 1005 for the leaders. The name limit counts characters instead, so 50
        // wide ones pass.
        std::vector<PlanMessage> shown;
    } cases[] = {
        {"valid rows", {ok, with([](PlanRow& r) { r.name = "报批"; r.start = ""; })}, true, {}},
        {"empty end date", {with([](PlanRow& r) { r.end = ""; })}, false, {{"第1行的日期不能为空!"}}},
        {"empty name", {with([](PlanRow& r) { r.name = "  "; })}, false, {{"第1行的工作任务名不能为空!"}}},
        {"empty name of a later row", {ok, with([](PlanRow& r) { r.name = ""; })}, false,
         {{"第2行的工作任务名不能为空!"}}},
        {"name of 50 characters", {with([&](PlanRow& r) { r.name = long50; })}, true, {}},
        {"name of 51 characters", {with([&](PlanRow& r) { r.name = long51; })}, false,
         {{"第1行的工作任务名过长, 不能超过50字!"}}},
        {"start after end", {with([](PlanRow& r) { r.start = "2026-3-11"; })}, false,
         {{"第1行的开始时间比完成时间晚!"}}},
        {"end in 2039", {with([](PlanRow& r) { r.end = "2039-1-1"; })}, false,
         {{helm::kPlanYearMessage, PlanMessage::YearStop}}},
        {"start in 2039 counts as none", {with([](PlanRow& r) { r.start = "2039-1-1"; })}, true,
         {{helm::kPlanYearMessage, PlanMessage::YearStop}}},
        {"a later name with a trailing blank", {ok, with([](PlanRow& r) { r.name = "方案 "; })}, true, {}},
        {"an earlier name with a trailing blank", {with([](PlanRow& r) { r.name = "方案 "; }), ok}, false,
         {{"第1行和2行有相同的工作内容 '方案'!"}}},
        {"the same name", {ok, with([](PlanRow& r) { r.start = ""; })}, false, {{"第1行和2行有相同的工作内容 '方案'!"}}},
        {"long remarks", {ok, with([](PlanRow& r) { r.name = "报批"; r.remarks = repeat("备", 151); })}, false,
         {{"第2行工作任务备注字段超过300个字符，无法保存！", PlanMessage::Plain}}},
        {"long specialities", {with([](PlanRow& r) { r.spec = repeat("a", 201); })}, false,
         {{"第1行工作任务专业字段超过200各字符，无法保存！", PlanMessage::Plain}}},
        {"long leaders", {with([](PlanRow& r) { r.leader = repeat("李工,", 201); })}, false,
         {{"第1行工作任务负责人字段超过1000各字符，无法保存！", PlanMessage::Plain}}},
        {"no rows", {}, true, {}},
    };
    for (const Case& c : cases) {
        std::vector<PlanMessage> shown;
        EXPECT_EQ(helm::CheckPlanRows(c.rows, shown), c.passes) << c.what;
        // Comparing the whole list also proves that no second message follows the first failure.
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

// The exact bytes of a written template: UTF-8, LF line ends, a blank line after every section and
// the keys in this order. The dates themselves are not stored, only the days between them.
constexpr const char* kGolden =
    "[Work1]\nDesign_Task=方案\nPeriod=10\nTASK_LEADER=李工,赵工\nRemarks=先行\nTASK_SPEC=结构\n\n"
    "[Work2]\nDesign_Task=报批\nPeriod=0\nTASK_LEADER=\nRemarks=\nTASK_SPEC=\n\n";

TEST(PlanTemplates, WrittenInGridOrderWithPeriodsInDays) {
    zt::TempDir dir;
    // The first row runs from 2 to 12 March, which gives Period=10. The second has no start, which
    // gives Period=0.
    const std::vector<PlanRow> rows{{"方案", "2026-3-2", "2026-3-12", "结构", "李工,赵工", "先行"},
                                    {"报批", "", "2026-4-1", "", "", ""}};
    std::vector<PlanMessage> shown;
    ASSERT_TRUE(helm::WritePlanTemplate(dir.file("plan.wst"), rows, shown));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(readBytes(dir.file("plan.wst")), kGolden);
    std::vector<helm::PlanTemplateTask> tasks;
    ASSERT_TRUE(helm::ReadPlanTemplate(dir.file("plan.wst"), tasks));
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].name, "方案");
    EXPECT_EQ(tasks[0].period, 10);
    EXPECT_EQ(tasks[0].leader, "李工,赵工");
    EXPECT_EQ(tasks[0].remarks, "先行");
    EXPECT_EQ(tasks[0].spec, "结构");
    EXPECT_EQ(tasks[1].period, 0);
    // A bad year is told and the task keeps no period.
    ASSERT_TRUE(helm::WritePlanTemplate(dir.file("bad.wst"), {{"旧", "1960-1-1", "2026-1-1", "", "", ""}}, shown));
    // The list was still empty after the first write, so this single message belongs to the bad
    // year. The write succeeds all the same.
    EXPECT_EQ(shown, (std::vector<PlanMessage>{{helm::kPlanYearMessage, PlanMessage::YearStop}}));
    EXPECT_NE(readBytes(dir.file("bad.wst")).find("Period=0\n"), std::string::npos);
    // A folder that doesn't exist makes the write fail; it is not created on the way.
    EXPECT_FALSE(helm::WritePlanTemplate(dir.file("missing/plan.wst"), rows, shown));
}

TEST(PlanTemplates, OtherWritersFilesReadTheSame) {
    zt::TempDir dir;
    struct Case {
        const char* what;
        // Neither file carries a mark of its encoding, so the reader has to tell GBK from UTF-8 by
        // the content alone.
        std::string bytes;
    } cases[] = {
        {"lower-case keys in GBK with CR LF",
         win::utf8ToGbk("[work1]\r\ndesign_task=方案\r\nperiod=10\r\ntask_leader=李工,赵工\r\nremarks=先行\r\n"
                        "task_spec=结构\r\n[WORK2]\r\nDESIGN_TASK=报批\r\n")},
        {"sections out of order", std::string("[Work2]\nDesign_Task=报批\n[Work1]\nDesign_Task=方案\nPeriod=10\n"
                                              "TASK_LEADER=李工,赵工\nRemarks=先行\nTASK_SPEC=结构\n")},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("other.wst");
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // the reader opens the file. Truncating removes what the previous case left.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        std::vector<helm::PlanTemplateTask> tasks;
        ASSERT_TRUE(helm::ReadPlanTemplate(path, tasks)) << c.what;
        ASSERT_EQ(tasks.size(), 2u) << c.what;
        // A task's place follows the number in its section name, not the position in the file: in
        // the second case Work2 is stored first and still comes second.
        EXPECT_EQ(tasks[0].name, "方案") << c.what;
        EXPECT_EQ(tasks[0].period, 10) << c.what;
        EXPECT_EQ(tasks[0].leader, "李工,赵工") << c.what;
        EXPECT_EQ(tasks[0].spec, "结构") << c.what;
        EXPECT_EQ(tasks[1].name, "报批") << c.what;
        // Neither file gives Work2 a Period, and a missing one reads as 0.
        EXPECT_EQ(tasks[1].period, 0) << c.what;
    }
    // A gap in the numbering gives an empty task in its place.
    std::ofstream(dir.file("gap.wst"), std::ios::binary) << "[Work1]\nDesign_Task=甲\n[Work3]\nDesign_Task=丙\n";
    std::vector<helm::PlanTemplateTask> tasks;
    ASSERT_TRUE(helm::ReadPlanTemplate(dir.file("gap.wst"), tasks));
    // Two sections make two tasks, taken as Work1 and Work2, so the name under Work3 is not among
    // them.
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].name, "甲");
    EXPECT_EQ(tasks[1].name, "");
    EXPECT_FALSE(helm::ReadPlanTemplate(dir.file("none.wst"), tasks));
}

// A Period is counted onto today's date: one outside the days the plan's
// dates span refuses the whole template.
TEST(PlanTemplates, PeriodsOutsideThePlansDatesAreRefused) {
    zt::TempDir dir;
    // The days from 1970-1-1 to 2038-12-31: 69 years x 365 = 25185, plus 17 leap days, makes 25202
    // days, and the last lies 25201 after the first.
    ASSERT_EQ(helm::MaxPlanPeriod(), 25201);
    struct Case {
        const char* period;
        bool read;
    } cases[] = {{"2147483647", false}, {"-1", false}, {"-2147483648", false}, {"25202", false},
                 {"25201", true},       {"0", true},   {"99999999999", false}};
    for (const Case& c : cases) {
        const std::string path = dir.file("p.wst");
        // The first task is always good and only the second varies, which shows that one bad
        // period refuses the good task too. The eleven-digit period doesn't fit 32 bits and must
        // be refused, not wrapped into range.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << "[Work1]\nDesign_Task=甲\nPeriod=3\n[Work2]\nDesign_Task=乙\nPeriod=" << c.period << "\n";
        // Starts with an entry so that the size check also proves the reader empties the list: 2
        // and not 3 after a success, 0 after a refusal.
        std::vector<helm::PlanTemplateTask> tasks{{"kept", "", "", "", 1}};
        EXPECT_EQ(helm::ReadPlanTemplate(path, tasks), c.read) << c.period;
        EXPECT_EQ(tasks.size(), c.read ? 2u : 0u) << c.period;
    }
}

}  // namespace
}  // namespace ht
