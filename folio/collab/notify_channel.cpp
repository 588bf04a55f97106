#include "collab/notify_channel.h"

#include <fstream>
#include <string_view>

#include "dbops/messages/messages.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/sql/conn.h"
#include "net/tcp.h"
#include "shell/command_frame.h"

namespace folio {

namespace {

// The channel's failures follow the command's header in the module's log.
void logFailure(const std::string& what) {
    const std::string path = ArxErrorLogPath();
    if (path.empty()) return;
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << "通知服务器: " << what << "\n";
}

}  // namespace

CNotifyChannel::CNotifyChannel() = default;
CNotifyChannel::~CNotifyChannel() { Close(); }

bool CNotifyChannel::Open() {
    Close();
    {
        dbops::Conn c = dbops::Conn::PerCall();
        m_host.clear();
        if (c.ok()) dbops::GetSerIP(c, m_host);
    }
    m_socket = std::make_unique<net::TcpClient>();
    m_connected = !m_host.empty() && m_socket->Connect(m_host, static_cast<int>(m_port), m_timeoutMs);
    if (!m_connected) {
        logFailure("无法连接 " + m_host + ":" + std::to_string(m_port));
        m_socket.reset();
    }
    return true;
}

int CNotifyChannel::SendNotices(int senderId, const std::vector<unsigned>& receiverIds) {
    if (receiverIds.empty()) return -1;
    if (!m_connected || !m_socket) return 0;
    for (unsigned id : receiverIds) {
        const auto record = dbops::EncodeNotifyRecord(senderId, static_cast<int>(id));
        if (!m_socket->SendAll(std::string_view(reinterpret_cast<const char*>(record.data()), record.size()),
                               m_timeoutMs)) {
            // A record cut short leaves the stream out of step: the server
            // could read no later record right, and each would cost the
            // timeout again.
            logFailure("发送失败 " + m_host + ":" + std::to_string(m_port) + " " + std::to_string(id));
            Close();
            break;
        }
    }
    return 0;
}

void CNotifyChannel::Close() {
    if (m_socket) m_socket->Close();
    m_socket.reset();
    m_connected = false;
}

}  // namespace folio
