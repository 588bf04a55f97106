// The stage notice of a check-in: its message rows and the 76-byte records a
// loopback listener receives in place of the one outside.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "helpers.h"
#include "notification.h"
#include "testing/loopback_listener.h"
#include "sigil_support.h"

namespace {

using dbops::stmt::IntOf;
using dbops::stmt::Rows;

using zt::LoopbackListener;

// A port nobody listens on.
int closedPort() { return zt::ClosedLoopbackPort(); }

// Assembles the word from its highest byte down, so the result does not depend on the byte order
// of the machine. For sender 501 the bytes 0B FE FF FF build up to FFFFFE0B, which is -501 as a
// signed value. There is no bounds check: callers assert the size of the data first.
int32_t word(const std::string& bytes, size_t record, int index) {
    // Word 18 of record 2 starts at 2 * 76 + 72 = 224.
    const size_t at = record * sigil::kNotifyRecordSize + static_cast<size_t>(index) * 4;
    uint32_t u = 0;
    for (int b = 3; b >= 0; --b) u = (u << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(b)]);
    return static_cast<int32_t>(u);
}

// Every record: kind 3, minus the sender, zeros, then the recipient.
void expectRecords(const std::string& bytes, int sender, const std::vector<int>& recipients) {
    // Leaves the helper on a mismatch, so the reads below stay inside the data.
    ASSERT_EQ(bytes.size(), recipients.size() * sigil::kNotifyRecordSize);
    for (size_t r = 0; r < recipients.size(); ++r) {
        EXPECT_EQ(word(bytes, r, 0), 3);
        EXPECT_EQ(word(bytes, r, 1), -sender);
        // Words 2 to 17 are bytes 8 to 71, the 64 zero bytes between the sender and the recipient.
        for (int w = 2; w < 18; ++w) EXPECT_EQ(word(bytes, r, w), 0) << "word " << w;
        EXPECT_EQ(word(bytes, r, 18), recipients[r]);
    }
}

// Compares raw bytes without going through word(), so an error in that helper cannot cancel one in
// the encoder. The sender is stored negated in two's complement: 5 becomes FFFFFFFB, written
// lowest byte first as FB FF FF FF.
TEST(NotifyRecord, BytesAreLittleEndianWords) {
    struct Case {
        int sender, recipient;
        std::vector<uint8_t> head, tail;
    } cases[] = {
        {5, 9, {3, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF}, {9, 0, 0, 0}},
        {12, 0x01020304, {3, 0, 0, 0, 0xF4, 0xFF, 0xFF, 0xFF}, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        const auto r = sigil::EncodeNotifyRecord(c.sender, c.recipient);
        EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 8), c.head);
        EXPECT_EQ(std::vector<uint8_t>(r.begin() + 8, r.begin() + 72), std::vector<uint8_t>(64, 0));
        EXPECT_EQ(std::vector<uint8_t>(r.begin() + 72, r.end()), c.tail);
    }
}

class NotificationTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        for (const char* u : {"(501, '张三', 'zs', 3)", "(701, '王五', 'ww', 3)", "(702, '赵六', 'zl', 3)",
                              "(703, '钱七', 'qq', 4)"})
            sql(std::string("INSERT INTO users (userid, firstname, loginname, specialty) VALUES ") + u);
        // Stage 2 of project 40: two colleagues, the sender, one of another speciality.
        for (const char* a : {"(40, 701, 2, 3)", "(40, 501, 2, 3)", "(40, 702, 2, 3)", "(40, 703, 2, 4)"})
            sql(std::string("INSERT INTO assign (pid, userid, wid, specialty) VALUES ") + a);
        // The login and the speciality have to match the rows above: user 501 is the sender, and
        // speciality 3 is what leaves 703 out of the stage's receivers.
        sigiltest::LogIn(501);
        sigiltest::SetSpecialty("3");
        setServerIp("127.0.0.1");
    }
    // Deletes before inserting, so a second call within a test replaces the address instead of
    // adding another row.
    void setServerIp(const std::string& ip) {
        sql("DELETE FROM setupdesk WHERE zusys_name = 'ServerIP'");
        sql("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('ServerIP', '" + ip + "')");
    }
    // Ordered by user, so tests can compare with a fixed list. A failed query gives an empty list,
    // the same as no rows.
    std::vector<int> receivers() {
        auto c = dbops::Conn::PerCall();
        std::vector<int> out;
        if (const auto rows = Rows(c, "SELECT uid FROM groupmsgtab ORDER BY uid", {}, 1))
            for (const auto& r : *rows) out.push_back(IntOf(r[0]));
        return out;
    }
    // Returns -1 when the query fails, so a failure is not mistaken for an empty table.
    int messages() {
        auto c = dbops::Conn::PerCall();
        const auto rows = Rows(c, "SELECT msgid FROM ztmsg", {}, 1);
        return rows ? static_cast<int>(rows->size()) : -1;
    }
    // A nextUser of -1 addresses the users of the stage; another value names the single recipient.
    static sigil::StageNotice notice(int nextUser) {
        sigil::StageNotice n;
        n.projectId = 40;
        n.stageId = 2;
        n.nextUserId = nextUser;
        n.subject = "图纸阶段任务通知";
        n.text = "图纸信息：\n\n";
        return n;
    }
};

// User 703 is assigned to the same stage but in speciality 4, so he gets neither a row nor a
// record.
TEST_P(NotificationTest, EveryUserOfTheStageGetsARowAndARecord) {
    LoopbackListener listener;
    auto c = dbops::Conn::PerCall();
    EXPECT_EQ(sigil::SendStageNotice(c, notice(-1), listener.port()), 1);
    // The sender gets no row but, being in the list, a record.
    EXPECT_EQ(receivers(), (std::vector<int>{701, 702}));
    EXPECT_EQ(messages(), 1);
    const std::string bytes = listener.bytes();
    ASSERT_EQ(bytes.size(), 3u * sigil::kNotifyRecordSize);
    std::vector<int> to;
    for (size_t r = 0; r < 3; ++r) to.push_back(word(bytes, r, 18));
    // Sorted because the order in which the records are sent is not part of the expectation.
    std::sort(to.begin(), to.end());
    EXPECT_EQ(to, (std::vector<int>{501, 701, 702}));
    // The recipients are taken from the data itself and were checked above; this call verifies the
    // kind, the negated sender and the zero words.
    expectRecords(bytes, 501, {word(bytes, 0, 18), word(bytes, 1, 18), word(bytes, 2, 18)});
}

TEST_P(NotificationTest, OneChosenRecipientOrOnlyTheSender) {
    struct Case {
        int nextUser;
        std::vector<int> rows;
        int messages;
    } cases[] = {{703, {703}, 1}, {501, {}, 0}};
    for (const Case& k : cases) {
        sql("DELETE FROM groupmsgtab");
        sql("DELETE FROM ztmsg");
        // A new listener for each case, so its bytes hold this case's single record.
        LoopbackListener listener;
        auto c = dbops::Conn::PerCall();
        EXPECT_EQ(sigil::SendStageNotice(c, notice(k.nextUser), listener.port()), 1);
        EXPECT_EQ(receivers(), k.rows) << k.nextUser;
        EXPECT_EQ(messages(), k.messages) << k.nextUser;
        expectRecords(listener.bytes(), 501, {k.nextUser});
    }
}

TEST_P(NotificationTest, ListenerDownOrNoAddressKeepsTheRowsAndLogs) {
    const int down = closedPort();
    // A refused connection, an empty address and an unreadable one have to end alike: result 0,
    // the row kept and a line in the log.
    for (const char* ip : {"127.0.0.1", "", "not-an-address"}) {
        sql("DELETE FROM groupmsgtab");
        sql("DELETE FROM ztmsg");
        setServerIp(ip);
        auto c = dbops::Conn::PerCall();
        EXPECT_EQ(sigil::SendStageNotice(c, notice(701), down), 0) << ip;
        EXPECT_EQ(receivers(), (std::vector<int>{701})) << ip;
        // The log is shared with other tests: look for this failure's line.
        std::ifstream log(sigil::ModuleLogPath());
        // The address goes in as configured, so with an empty one the mark has nothing between the
        // space and the colon. The port is part of the mark as well.
        const std::string mark = "无法连接 " + std::string(ip) + ":" + std::to_string(down);
        bool logged = false;
        for (std::string line; std::getline(log, line);)
            logged = logged || (line.find("发送任务通知") != std::string::npos && line.find(mark) != std::string::npos);
        EXPECT_TRUE(logged) << ip;
    }
}

TEST_P(NotificationTest, RowsFailingSendNothing) {
    sql("DROP TABLE groupmsgtab");
    auto c = dbops::Conn::PerCall();
    // The result -1 is distinct from the 0 of a notice that was stored but not delivered. The
    // message must not remain without its receivers, hence no ztmsg row afterwards.
    EXPECT_EQ(sigil::SendStageNotice(c, notice(701), closedPort()), -1);
    EXPECT_EQ(messages(), 0);
}

ZT_INSTANTIATE_ENGINES(NotificationTest);

}  // namespace
