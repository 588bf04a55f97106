// The channel of the sending dialogs: the records a loopback listener
// receives in place of the notification server, and what a missing server
// or one that never reads costs.
#include <gtest/gtest.h>

#include "collab/notify_channel.h"
#include "folio_support.h"
#include "shell/command_frame.h"
#include "testing/data_layer_test.h"
#include "testing/fixtures.h"
#include "testing/loopback_listener.h"

namespace {

int32_t word(const std::string& bytes, size_t record, int index) {
    const size_t at = record * 76 + static_cast<size_t>(index) * 4;
    uint32_t u = 0;
    for (int b = 3; b >= 0; --b) u = (u << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(b)]);
    return static_cast<int32_t>(u);
}

class NotifyChannelTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        setSetting("ServerIP", "127.0.0.1");
    }
    std::string log() { return zt::ReadFile(folio::ArxErrorLogPath()); }
};

TEST_P(NotifyChannelTest, EveryReceiverGetsOneRecordOverTheOneConnection) {
    zt::LoopbackListener listener;
    folio::CNotifyChannel channel;
    channel.m_port = static_cast<unsigned>(listener.port());
    ASSERT_TRUE(channel.Open());
    EXPECT_TRUE(channel.IsConnected());
    EXPECT_EQ(channel.SendNotices(5, {}), -1);
    EXPECT_EQ(channel.SendNotices(5, {7, 12, 31}), 0);
    channel.Close();
    channel.Close();  // a second close finds no socket
    const std::string bytes = listener.bytes();
    ASSERT_EQ(bytes.size(), 3u * 76);
    const int receivers[] = {7, 12, 31};
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(word(bytes, r, 0), 3);
        EXPECT_EQ(word(bytes, r, 1), -5);
        for (int w = 2; w < 18; ++w) EXPECT_EQ(word(bytes, r, w), 0) << w;
        EXPECT_EQ(word(bytes, r, 18), receivers[r]);
    }
}

TEST_P(NotifyChannelTest, WithoutAServerTheChannelOpensSendsNothingAndLogsIt) {
    struct Case {
        const char* name;
        bool setting;
    } cases[] = {{"nobody listens", true}, {"no ServerIP", false}};
    for (const Case& c : cases) {
        if (!c.setting) removeSetting("ServerIP");
        zt::WriteFile(folio::ArxErrorLogPath(), "");
        folio::CNotifyChannel channel;
        channel.m_port = static_cast<unsigned>(zt::ClosedLoopbackPort());
        ASSERT_TRUE(channel.Open()) << c.name;
        EXPECT_FALSE(channel.IsConnected()) << c.name;
        EXPECT_EQ(channel.SendNotices(5, {7}), 0) << c.name;
        EXPECT_NE(log().find("通知服务器: 无法连接"), std::string::npos) << c.name << log();
    }
}

TEST_P(NotifyChannelTest, AServerThatNeverReadsCostsNoMoreThanTheTimeout) {
    // Listening but never accepting: the kernel takes the connection and the
    // first records; the send ends either way.
    int port = 0;
    const int fd = zt::BindLoopback(port);
    ::listen(fd, 1);
    folio::CNotifyChannel channel;
    channel.m_port = static_cast<unsigned>(port);
    channel.m_timeoutMs = 200;
    ASSERT_TRUE(channel.Open());
    std::vector<unsigned> many(200000, 7u);  // more than the socket buffers hold
    zt::WriteFile(folio::ArxErrorLogPath(), "");
    EXPECT_EQ(channel.SendNotices(5, many), 0);
    EXPECT_FALSE(channel.IsConnected());
    EXPECT_NE(log().find("通知服务器: 发送失败"), std::string::npos) << log();
    channel.Close();
    ::close(fd);
}

ZT_INSTANTIATE_ENGINES(NotifyChannelTest);

}  // namespace
