/*
 * A POP3 client session that connects, logs in with user and pass or with APOP, and quits. A
 * receiver thread reads the socket and collects bytes in m_reply; the calling thread sends a
 * command and then takes the reply in WaitResponse. m_mutex guards the reply, its flags, the end
 * marker and the status text, and m_response signals that a reply has ended or failed. Connect
 * must succeed before Login, and each command's reply is taken before the next command is sent.
 */
#include "pop3_session.h"

#include <strings.h>

#include <chrono>

#include "net/md5.h"
#include "net/protocol_text.h"

namespace sheetguard {

namespace {

constexpr std::size_t kCommandBytes = 255;
// Every reply the session waits for is one line, at most 512 bytes by the
// standard; this leaves ample room for talkative servers and bounds what a
// peer that never ends its line can make the session hold.
constexpr std::size_t kReplyBytes = 64 * 1024;

bool beginsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && ::strncasecmp(text.c_str(), prefix, n) == 0;
}

// An empty suffix matches nothing, so without an end marker no reply counts as ended by it.
bool endsWithNoCase(const std::string& text, const std::string& suffix) {
    return !suffix.empty() && text.size() >= suffix.size() &&
           ::strncasecmp(text.c_str() + text.size() - suffix.size(), suffix.c_str(), suffix.size()) == 0;
}

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

// The 3 is the blank and the line end. For "user" that leaves 255 - 4 - 3 = 248 bytes for the
// argument. The first test keeps the unsigned subtraction from wrapping for a very long command.
bool Pop3ArgumentFits(const std::string& command, const std::string& argument) {
    // "<command> <argument>\r\n"
    return command.size() + 3 <= kCommandBytes &&
           net::IsSafeProtocolText(argument, kCommandBytes - command.size() - 3);
}

CPop3Session::CPop3Session() = default;

CPop3Session::~CPop3Session() { Disconnect(); }

// Takes m_mutex itself, so code that already holds it, such as WaitResponse, writes m_status
// directly.
void CPop3Session::setStatus(const char* text) {
    std::lock_guard lock(m_mutex);
    m_status = text;
}

std::string CPop3Session::status() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}

bool CPop3Session::Connect(const std::string& server, int port) {
    if (m_connected) Disconnect();
    // The old receiver must be gone before the reply state and the socket are reset, since it uses
    // both.
    stopReceiver();
    {
        std::lock_guard lock(m_mutex);
        m_responseSet = false;
        m_replyComplete = false;
        m_reply.clear();
    }
    m_connected = false;
    m_loggedIn = false;
    m_timeStamp.clear();
    if (m_socket.IsOpen()) {
        m_socket.ShutdownReceive();
        m_socket.Close();
    }
    if (!m_socket.Connect(server, port, m_timeout)) {
        setStatus("Connect POP3 Server Fail!");
        return false;
    }
    setStatus("Connect POP3 Server Succeed!");
    // Both flags are set before the thread starts: the receiver leaves on data while m_connected
    // is false, and on a wake-up while m_exit is true.
    m_exit = false;
    m_connected = true;
    m_thread = std::thread([this] { ReceiverThread(); });
    std::string greeting;
    if (!WaitResponse(greeting, "\r\n")) return false;
    const auto open = greeting.find('<');
    const auto close = open == std::string::npos ? open : greeting.find('>', open);
    // Keeps the angle brackets, which are part of what APOP hashes: "+OK ready <12.34@host>" gives
    // "<12.34@host>". Without a bracketed part the stamp stays empty and an APOP login is refused.
    if (close != std::string::npos) m_timeStamp = greeting.substr(open, close - open + 1);
    return true;
}

bool CPop3Session::sendCommand(const std::string& line) {
    if (m_socket.SendAll(line, m_timeout)) return true;
    setStatus("Socket error!");
    m_connected = false;
    m_loggedIn = false;
    return false;
}

bool CPop3Session::Login(const std::string& userName, const std::string& password, bool useApop) {
    m_loggedIn = false;
    if (!m_connected) {
        setStatus("Socket not Create!");
        return false;
    }
    std::string reply;
    if (useApop) {
        if (m_timeStamp.empty()) {
            setStatus("Apop error!");
            return false;
        }
        // APOP sends the MD5 of the greeting's stamp followed by the password, so the password
        // itself does not cross the connection.
        const std::string secret = m_timeStamp + password;
        const std::string digest = net::Md5HexDigest(secret.data(), secret.size());
        // The digest's 32 characters and a blank count too, which leaves 248 - 33 = 215 bytes for
        // the user name.
        if (!Pop3ArgumentFits("apop", userName + " " + digest)) {
            setStatus("User Name error!");
            return false;
        }
        if (!sendCommand("apop " + userName + " " + digest + "\r\n")) return false;
        if (!WaitResponse(reply, "\r\n")) return false;
        if (!beginsWithNoCase(trimmed(reply), "+OK")) {
            setStatus("Username or Password error!");
            return false;
        }
    } else {
        // Both are checked before anything is sent, so an unfit password cannot leave the login
        // half done on the server.
        if (!Pop3ArgumentFits("user", userName) || !Pop3ArgumentFits("pass", password)) {
            setStatus("User Name error!");
            return false;
        }
        if (!sendCommand("user " + userName + "\r\n")) return false;
        if (!WaitResponse(reply, "\r\n")) return false;
        // After "user" only a reply starting with '-' is a refusal; "pass" below needs an explicit
        // +OK.
        if (!reply.empty() && reply[0] == '-') {
            setStatus("User Name error!");
            return false;
        }
        if (!sendCommand("pass " + password + "\r\n")) return false;
        if (!WaitResponse(reply, "\r\n")) return false;
        if (!beginsWithNoCase(reply, "+OK")) {
            setStatus("Username or Password error!");
            return false;
        }
    }
    m_loggedIn = true;
    return true;
}

// Sends quit only after a login and does not wait for the answer. Clearing m_connected makes the
// receiver leave when that answer arrives.
bool CPop3Session::Quit() {
    if (!m_socket.IsOpen()) {
        setStatus("Socket not Create!");
        return false;
    }
    if (!m_loggedIn) {
        setStatus("Not Connected!");
        return false;
    }
    const bool sent = m_socket.SendAll("quit\r\n", m_timeout);
    if (!sent) setStatus("Socket error!");
    m_connected = false;
    m_loggedIn = false;
    return sent;
}

void CPop3Session::stopReceiver() {
    if (!m_thread.joinable()) return;
    // The flag must be set before the wake-up. Receive waits without a time limit, and a woken
    // receiver that finds m_exit false goes back to reading, so the join would not return.
    m_exit = true;
    m_socket.Wake();
    m_thread.join();
}

// quit goes out while the socket is still open, and the receiver is joined before the socket it
// reads from is closed. Quit's result is ignored, so this also works on a session that never
// connected.
bool CPop3Session::Disconnect() {
    Quit();
    stopReceiver();
    if (m_socket.IsOpen()) {
        m_socket.ShutdownReceive();
        m_socket.Close();
    }
    m_connected = false;
    m_loggedIn = false;
    return true;
}

// Takes one reply and resets the state for the next. The caller's reply is changed only on
// success; after a timeout the bytes received so far are dropped. The wait tests m_responseSet, so
// a reply that came before the call is not missed.
bool CPop3Session::WaitResponse(std::string& reply, const std::string& endMarker) {
    std::unique_lock lock(m_mutex);
    m_endMarker = endMarker;
    // A bounded wait whatever the receiver does: a server that trickles
    // bytes without ever ending the reply cannot hold the caller.
    const bool set = m_response.wait_for(lock, std::chrono::milliseconds(m_timeout), [this] { return m_responseSet; });
    bool ok = false;
    if (!set) m_status = "Connection TimeOut!";
    else if (m_reply.empty()) m_status = "Receive Buffer is empty!";
    else if (m_replyComplete) {
        reply = m_reply;
        ok = true;
    }
    // Otherwise the receiver gave up on the reply (a close, a read error, a
    // line too long): no reply, and the receiver's status says why.
    m_reply.clear();
    m_responseSet = false;
    m_replyComplete = false;
    return ok;
}

void CPop3Session::ReceiverThread() {
    // Sets m_responseSet but not m_replyComplete, so a waiting caller wakes at once and gets false
    // instead of running into its timeout.
    auto fail = [this](const char* why) {
        m_connected = false;
        m_loggedIn = false;
        {
            std::lock_guard lock(m_mutex);
            m_status = why;
            m_responseSet = true;
        }
        m_response.notify_all();
        m_busy = false;
    };
    setStatus("Event Select ok!");
    for (;;) {
        m_busy = false;
        std::string chunk;
        // The -1 means no time limit: a quiet server is normal between commands, and Wake ends the
        // wait when the session stops.
        const auto r = m_socket.Receive(chunk, static_cast<std::size_t>(m_chunkSize), -1);
        m_busy = true;
        switch (r) {
        case net::TcpClient::Read::Woken:
            if (m_exit) {
                setStatus("Exit Thread!");
                m_busy = false;
                return;
            }
            continue;
        case net::TcpClient::Read::Closed: return fail("Connection Closed!");
        case net::TcpClient::Read::Error:
        case net::TcpClient::Read::Timeout: return fail("Socket Read Error!");
        case net::TcpClient::Read::Data: break;
        }
        // Data that arrives after Quit, such as the server's goodbye, ends the thread without
        // being stored as a reply.
        if (!m_connected) {
            m_busy = false;
            return;
        }
        bool complete, tooLong;
        {
            std::lock_guard lock(m_mutex);
            m_reply += chunk;
            tooLong = m_reply.size() > kReplyBytes;
            // A reply may come in pieces: "+OK re" is only stored, and "ady\r\n" then completes
            // it. A chunk that starts with -ERR ends the reply whatever the marker is.
            complete = !tooLong && (endsWithNoCase(m_reply, m_endMarker) || beginsWithNoCase(chunk, "-ERR"));
            if (complete) m_responseSet = m_replyComplete = true;
        }
        if (tooLong) return fail("Reply line too long!");
        if (complete) m_response.notify_all();
    }
}

}  // namespace sheetguard
