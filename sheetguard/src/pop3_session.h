#pragma once
// A small POP3 client that checks an account: connect to a dotted IPv4
// address, read the greeting, log in with USER and PASS or with APOP, quit.
// A receiver thread collects the server's replies while the caller waits for
// them, at most m_timeout milliseconds a reply.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "net/tcp.h"

namespace sheetguard {

class CPop3Session {
public:
    CPop3Session();
    ~CPop3Session();
    CPop3Session(const CPop3Session&) = delete;
    CPop3Session& operator=(const CPop3Session&) = delete;

    int m_chunkSize = 2048;  // bytes of one read
    int m_timeout = 20000;   // milliseconds a step may wait for its reply

    // Connects and reads the greeting; false when the address is not a dotted
    // IPv4 one, the server cannot be reached or says nothing in time.
    bool Connect(const std::string& server, int port);
    // False when the server refuses, the exchange fails, or a command would
    // not be one line of at most 255 bytes (nothing is sent then).
    bool Login(const std::string& userName, const std::string& password, bool useApop);
    bool Quit();
    bool Disconnect();  // always true
    bool WaitResponse(std::string& reply, const std::string& endMarker);

    std::string status() const;
    const std::string& timeStamp() const { return m_timeStamp; }

private:
    void ReceiverThread();
    void setStatus(const char* text);
    bool sendCommand(const std::string& line);
    void stopReceiver();

    net::TcpClient m_socket;
    std::thread m_thread;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_loggedIn{false};
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_exit{false};

    mutable std::mutex m_mutex;  // guards what follows
    std::condition_variable m_response;
    bool m_responseSet = false;
    bool m_replyComplete = false;  // m_reply ended as a reply ends, not cut off
    std::string m_endMarker = "\r\n";
    std::string m_reply;
    std::string m_status;

    std::string m_timeStamp;
};

// Whether a command of the session would carry the text safely: one line,
// and the whole command within 255 bytes.
bool Pop3ArgumentFits(const std::string& command, const std::string& argument);

}  // namespace sheetguard
