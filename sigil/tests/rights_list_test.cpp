// The rights list of a check-in: one record per frame found by its key, the
// stored drawing's rights or its project's defaults, and the rows written on
// the frame's own transaction.
#include <gtest/gtest.h>

#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "frames.h"
#include "module.h"
#include "sheetguard_binding.h"
#include "sigil_support.h"
#include "testing/fixtures.h"

namespace {

using dbops::stmt::IntOf;
using dbops::stmt::Rows;

sigil::FrameRecord frameAt(uint64_t ref, uint32_t fid) {
    sigil::FrameRecord f;
    f.blockRefId = cad::ObjectId{ref};
    f.fid = fid;
    f.templateId = 1;
    return f;
}

class RightsListTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        // Project 40 of template 1: member 701, manager 900, the user 501.
        sql("INSERT INTO users (userid, firstname, loginname, specialty, priority) VALUES (501, '张三', 'zs', 3, 0);"
            "INSERT INTO users (userid, firstname, loginname, specialty, priority) VALUES (701, '王五', 'ww', 3, 0);"
            "INSERT INTO users (userid, firstname, loginname, specialty, priority) VALUES (900, '管理', 'gl', 3, 1);"
            "INSERT INTO assign (pid, userid, wid, specialty) VALUES (40, 701, 2, 3);"
            "INSERT INTO assign (pid, userid, wid, specialty) VALUES (40, 501, 2, 3);"
            "INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (1, '标准图框', 0, 5, 40);"
            // Stored drawing 12: secret, 701 may write.
            "INSERT INTO drfiles (fid, name, spec) VALUES (12, 'a', 3);"
            "INSERT INTO drfilehistory (fid, version, security) VALUES (12, 0, 1);"
            "INSERT INTO security (fid, userid, flag) VALUES (12, 701, 1)");
        sigiltest::LogIn(501);
        sigiltest::SetSpecialty("3");
        sigil::State() = sigil::ModuleState{};
        sigil::State().modulePath = zt::BinDir() + "Sigil2000.so";
        sigil::State().fileNamePos = zt::BinDir().size();
    }
    void TearDown() override {
        sigil::FreeSheetguard();
        sigil::State() = sigil::ModuleState{};
        zt::DataLayerTest::TearDown();
    }
    std::vector<std::vector<int>> securityRows(int fid) {
        auto c = dbops::Conn::PerCall();
        std::vector<std::vector<int>> out;
        if (const auto rows = Rows(c, "SELECT userid, flag FROM security WHERE fid = ? ORDER BY userid", {fid}, 2))
            for (const auto& r : *rows) out.push_back({IntOf(r[0]), IntOf(r[1])});
        return out;
    }
};

TEST_P(RightsListTest, RecordsFollowTheirFramesByKey) {
    std::vector<sigil::FrameRecord> frames{frameAt(7, 0), frameAt(8, 12), frameAt(9, 0)};
    // Without the library the list stays as it is.
    sigil::BuildFileRightsList(frames);
    EXPECT_TRUE(sigil::RightsList().empty());

    ASSERT_TRUE(sigil::LoadSheetguard());
    sigil::BuildFileRightsList(frames);
    ASSERT_EQ(sigil::RightsList().size(), 3u);
    const int stored = sigil::FindRightsIndexByFid(sigil::FrameRightsKey(frames[1]));
    const int fresh = sigil::FindRightsIndexByFid(sigil::FrameRightsKey(frames[2]));
    ASSERT_GE(stored, 0);
    ASSERT_GE(fresh, 0);
    // Keys are no drawing ids and differ per frame.
    EXPECT_LT(sigil::FrameRightsKey(frames[0]), -1);
    EXPECT_NE(sigil::FrameRightsKey(frames[0]), sigil::FrameRightsKey(frames[2]));
    // The stored drawing's rows, the new one's project defaults and the user
    // who checks it in, as its creator, with the write right.
    EXPECT_EQ(sigil::RightsList()[stored]->userIds, (std::vector<uint32_t>{701}));
    EXPECT_EQ(sigil::RightsList()[stored]->flags, (std::vector<uint32_t>{1}));
    // The seeded administrator (1) is a system manager too.
    EXPECT_EQ(sigil::RightsList()[fresh]->userIds, (std::vector<uint32_t>{701, 1, 900, 501}));
    EXPECT_EQ(sigil::RightsList()[fresh]->flags, (std::vector<uint32_t>{0, 1, 1, 1}));
    EXPECT_EQ(sigil::RightsList()[fresh]->projectId, 40);

    // A second opening: the first frame is gone, the choice made for the third stays.
    sigil::RightsList()[fresh]->userIds = {701};
    sigil::RightsList()[fresh]->flags = {1};
    frames.erase(frames.begin());
    sigil::BuildFileRightsList(frames);
    ASSERT_EQ(sigil::RightsList().size(), 2u);
    EXPECT_EQ(sigil::FindRightsIndexByFid(sigil::FrameRightsKey(frameAt(7, 0))), -1);
    const int kept = sigil::FindRightsIndexByFid(sigil::FrameRightsKey(frames[1]));
    ASSERT_GE(kept, 0);
    EXPECT_EQ(sigil::RightsList()[kept]->userIds, (std::vector<uint32_t>{701}));
}

TEST_P(RightsListTest, RowsAreWrittenOnTheFramesTransaction) {
    sigil::FrameRecord frame = frameAt(9, 0);
    std::vector<sigil::FrameRecord> frames{frame};
    auto c = dbops::Conn::PerCall();
    {
        dbops::stmt::Transaction tx(c);
        ASSERT_TRUE(tx.begun());
        // No library: nothing written, and no record: 0.
        EXPECT_EQ(sigil::CallWriteOneFidRightToDB(c, frame, 12), 0);
    }
    ASSERT_TRUE(sigil::LoadSheetguard());
    sigil::BuildFileRightsList(frames);
    struct Case {
        bool commit;
        std::vector<std::vector<int>> rows;
    } cases[] = {{false, {}}, {true, {{1, 1}, {501, 1}, {701, 0}, {900, 1}}}};
    for (const Case& k : cases) {
        dbops::stmt::Transaction tx(c);
        ASSERT_TRUE(tx.begun());
        // The drawing exists only inside this transaction.
        ASSERT_TRUE(dbops::stmt::Run(c, "INSERT INTO drfiles (fid, name) VALUES (30, 'new')"));
        ASSERT_TRUE(dbops::stmt::Run(c, "INSERT INTO drfilehistory (fid, version) VALUES (30, 0)"));
        EXPECT_EQ(sigil::CallWriteOneFidRightToDB(c, frame, 30), 1);
        if (k.commit) {
            ASSERT_TRUE(tx.commit());
        } else {
            tx.rollback();
        }
        EXPECT_EQ(securityRows(30), k.rows) << k.commit;
    }
    // A drawing the transaction does not hold is refused.
    EXPECT_EQ(sigil::CallWriteOneFidRightToDB(c, frame, 31), -1);
    EXPECT_TRUE(securityRows(31).empty());
}

ZT_INSTANTIATE_ENGINES(RightsListTest);

}  // namespace
