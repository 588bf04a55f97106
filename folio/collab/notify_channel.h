#pragma once
// The channel a sending dialog tells the receivers of a stored message
// through: one connection to the notification server (the setting ServerIP,
// port 6666), opened with the dialog and kept for its life, one 76-byte
// record per receiver. The server is outside the system: connecting and
// sending are bounded by a timeout, a failure goes to the module's log, and
// the message stays stored whatever the channel does.
#include <memory>
#include <string>
#include <vector>

namespace net {
class TcpClient;
}

namespace folio {

class CNotifyChannel {
public:
    static constexpr int kTimeoutMs = 2000;
    CNotifyChannel();
    ~CNotifyChannel();
    CNotifyChannel(const CNotifyChannel&) = delete;
    CNotifyChannel& operator=(const CNotifyChannel&) = delete;

    // Reads ServerIP and connects; true whether or not the connection was
    // made (a failed one is logged and leaves no socket).
    bool Open();
    // One record per receiver in order over the open connection: -1 for an
    // empty list, 0 otherwise (also when nothing could be sent). A record not
    // sent whole within the timeout is logged and ends the connection, so a
    // server that stops reading costs one timeout.
    int SendNotices(int senderId, const std::vector<unsigned>& receiverIds);
    // Closes the connection; a second close does nothing.
    void Close();
    bool IsConnected() const { return m_connected; }

    std::string m_host;
    unsigned m_port = 6666;
    int m_timeoutMs = kTimeoutMs;

private:
    std::unique_ptr<net::TcpClient> m_socket;
    bool m_connected = false;
};

}  // namespace folio
