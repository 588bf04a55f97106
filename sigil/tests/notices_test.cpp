// Stage and review notices with their receivers, the message id a stored
// drawing points to, and the line a notice gives each drawing.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "drawing_store.h"
#include "notices.h"
#include "sigil_support.h"

namespace {

using dbops::stmt::IntOf;
using dbops::stmt::Rows;
using dbops::stmt::Text;

class NoticesTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        // Sender 501 in speciality 3; reviewers and others around him.
        const char* users[] = {
            "(501, '张三', 'zs', 3)", "(701, '王五', 'ww', 3)", "(702, '赵六', 'zl', 3)",
            "(703, '钱七', 'qq', 4)", "(704, '孙八', 'sb', 3)", "(705, '周九', 'zj', 3)",
        };
        for (const char* u : users)
            sql(std::string("INSERT INTO users (userid, firstname, loginname, specialty) VALUES ") + u);
        sigiltest::LogIn(501);
        sigiltest::SetSpecialty("3");
    }
    void assign(int project, int user, int stage, int speciality) {
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (" + std::to_string(project) + ", " +
            std::to_string(user) + ", " + std::to_string(stage) + ", " + std::to_string(speciality) + ")");
    }
    std::vector<int> column(const std::string& query, const adodb::Params& params = {}) {
        auto c = dbops::Conn::PerCall();
        std::vector<int> out;
        if (const auto rows = Rows(c, query, params, 1))
            for (const auto& r : *rows) out.push_back(IntOf(r[0]));
        return out;
    }
};

TEST_P(NoticesTest, StageNoticeTakesTheIdItsDrawingsCarry) {
    sql("INSERT INTO drfiles (fid, name) VALUES (11, 'a')");
    sql("INSERT INTO drfiles (fid, name) VALUES (12, 'b')");
    sql("INSERT INTO ztmsg (msgid, subject) VALUES (4, 'older')");
    // The next message id passes an xrefid of the reference index.
    sql("INSERT INTO drxrefoptimize (id, fid, version, xrefid, name, flag) VALUES (1, 0, 0, 5, 'x', 1)");
    auto c = dbops::Conn::PerCall();
    {
        // Two frames of one check-in, each in its own transaction.
        for (int fid : {11, 12}) {
            dbops::stmt::Transaction tx(c);
            sigil::SetDrFileMsgId(c, fid);
            ASSERT_TRUE(tx.commit());
        }
    }
    EXPECT_EQ(column("SELECT msgid FROM drfiles ORDER BY fid"), (std::vector<int>{6, 6}));

    dbops::stmt::Transaction tx(c);
    int msgId = 0;
    ASSERT_EQ(sigil::InsertStageNoticeMsg(c, "图纸阶段任务通知", "图纸信息：\r\n\r\n平面图\r\n", msgId, {11, 12}), 0);
    EXPECT_EQ(msgId, 6);
    EXPECT_EQ(sigil::InsertGroupMsgRow(c, msgId, 702), 0);
    EXPECT_EQ(sigil::InsertGroupMsgRow(c, msgId, 704), 0);
    ASSERT_TRUE(tx.commit());
    EXPECT_EQ(row("SELECT subject, suid, msg, delflag, zu_type FROM ztmsg WHERE msgid = 6", 5),
              (std::vector<std::string>{"图纸阶段任务通知", "501", "图纸信息：\r\n\r\n平面图", "0", "6"}));
    EXPECT_EQ(column("SELECT COUNT(*) FROM ztmsg WHERE msgid = 6 AND zu_time IS NOT NULL"), (std::vector<int>{1}));
    EXPECT_EQ(column("SELECT uid FROM groupmsgtab WHERE msgid = 6 AND treated = 0 AND delflag = 0 AND backflag = 0 "
                     "ORDER BY uid"),
              (std::vector<int>{702, 704}));
    EXPECT_EQ(column("SELECT msgid FROM drfiles ORDER BY fid"), (std::vector<int>{6, 6}));
}

TEST_P(NoticesTest, AMessageBetweenFramesAndNoticeDoesNotStealTheDrawings) {
    sql("INSERT INTO drfiles (fid, name) VALUES (11, 'a')");
    auto c = dbops::Conn::PerCall();
    {
        dbops::stmt::Transaction tx(c);
        sigil::SetDrFileMsgId(c, 11);
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(column("SELECT msgid FROM drfiles"), (std::vector<int>{1}));
    // Another workstation's message takes that id first.
    sql("INSERT INTO ztmsg (msgid, subject) VALUES (1, 'someone else')");
    int msgId = 0;
    ASSERT_EQ(sigil::InsertStageNoticeMsg(c, "图纸阶段任务通知", "text", msgId, {11}), 0);
    EXPECT_EQ(msgId, 2);
    EXPECT_EQ(column("SELECT msgid FROM drfiles"), (std::vector<int>{2}));
}

TEST_P(NoticesTest, StageNoticeNeedsALoggedInUser) {
    sigiltest::LogIn(999);
    auto c = dbops::Conn::PerCall();
    int msgId = 0;
    EXPECT_EQ(sigil::InsertStageNoticeMsg(c, "s", "t", msgId), -1);
    EXPECT_EQ(msgId, -1);
    EXPECT_EQ(column("SELECT COUNT(*) FROM ztmsg"), (std::vector<int>{0}));
}

TEST_P(NoticesTest, ReviewNoticeGoesToTheReviewersOfTheSendersSpeciality) {
    assign(30, 701, 2, 3);  // 校对 (Required 9)
    assign(30, 701, 3, 3);  // 审核 as well: still one receiver
    assign(30, 702, 1, 3);  // design stage: no reviewer
    assign(30, 703, 2, 4);  // another speciality
    assign(30, 501, 2, 3);  // the sender reviews too, but is never a receiver
    assign(31, 704, 4, 3);  // 审定 (Required 10) in the second project
    assign(32, 705, 2, 3);  // a project not in the list
    sigil::SendReviewNotice({30, 31});
    EXPECT_EQ(row("SELECT subject, suid, msg, delflag, zu_type FROM ztmsg", 5),
              (std::vector<std::string>{"设计图校审通知", "501", "用户：张三更新了图纸，请及时校审。", "0", "1"}));
    const std::vector<int> ids = column("SELECT msgid FROM ztmsg");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(column("SELECT uid FROM groupmsgtab WHERE msgid = ? AND treated = 0 AND delflag = 0 AND backflag = 0 "
                     "ORDER BY uid",
                     {ids[0]}),
              (std::vector<int>{701, 704}));

    // No reviewers in the projects, or no projects: the message alone.
    for (const std::vector<int>& projects : {std::vector<int>{40}, std::vector<int>{}}) {
        sql("DELETE FROM ztmsg");
        sql("DELETE FROM groupmsgtab");
        sigil::SendReviewNotice(projects);
        EXPECT_EQ(column("SELECT COUNT(*) FROM ztmsg"), (std::vector<int>{1}));
        EXPECT_EQ(column("SELECT COUNT(*) FROM groupmsgtab"), (std::vector<int>{0}));
    }
}

TEST_P(NoticesTest, DrawingNoticeLine) {
    sql("INSERT INTO drattributes (fid, sid, pid, a1, a5, a6, a7, a8) VALUES "
        "(11, 1, 30, '项目甲', '张三', ' ', 'A-01', '平面图')");
    auto c = dbops::Conn::PerCall();
    std::string stage = "unchanged", text = "图纸信息：\r\n\r\n";
    ASSERT_TRUE(sigil::GetDrawingNoticeText(c, 11, 2, stage, text));
    EXPECT_EQ(text, "图纸信息：\r\n\r\n平面图_项目甲_A-01_张三");
    EXPECT_EQ(stage, "校对");

    // A stage without a row leaves the name; a drawing without values adds nothing.
    ASSERT_TRUE(sigil::GetDrawingNoticeText(c, 77, 99, stage, text));
    EXPECT_EQ(text, "图纸信息：\r\n\r\n平面图_项目甲_A-01_张三");
    EXPECT_EQ(stage, "校对");

    // No attribute bears any of the codes: nothing to read.
    sql("UPDATE attributes SET required = 0 WHERE required IN (1, 5, 6, 7, 8)");
    EXPECT_FALSE(sigil::GetDrawingNoticeText(c, 11, 2, stage, text));
}

ZT_INSTANTIATE_ENGINES(NoticesTest);

}  // namespace
