/*
 * Plays scripted mail-server bytes against the POP3 session over a real loopback connection.
 * fuzzPop3 cuts the input into replies, opens the listener, then runs serve on a second thread
 * while the session logs in on the calling thread. Both threads use one ScriptedServer without a
 * lock, so what serve recorded about the login is read only after the join.
 */
#include "pop3_fuzz_entry.h"

#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pop3_session.h"

namespace sheetguard {

namespace {

// One connection: the greeting, then one reply per command line; the reply
// that answered the login's last command is kept.
struct ScriptedServer {
    std::vector<std::string> replies;
    int listener = -1;
    int port = 0;
    std::string loginReply;  // the answer to "pass" or "apop"
    bool answeredLogin = false;

    bool listen() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        // sin_port is still zero here, so the kernel picks a free port and getsockname reads back
        // which one.
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return false;
        port = ntohs(sa.sin_port);
        return true;
    }

    void serve() {
        pollfd p{listener, POLLIN, 0};
        // Without this limit a session that never connects would leave the thread in accept, and
        // the join in fuzzPop3 would hang.
        if (::poll(&p, 1, 2000) != 1) return;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        size_t next = 0;
        auto send = [&] {
            // When the script runs out, nothing is sent and the reply counts as empty, which can't
            // pass the later "+OK" check.
            if (next >= replies.size()) return std::string();
            const std::string r = replies[next++];
            ::send(fd, r.data(), r.size(), MSG_NOSIGNAL);
            return r;
        };
        send();
        std::string in;
        for (;;) {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 2000) != 1) break;
            char buf[512];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
            // One recv may bring part of a line or several lines: "USER fuzz\r\nPA" answers one
            // command and keeps "PA" for the next round.
            for (auto eol = in.find("\r\n"); eol != std::string::npos; eol = in.find("\r\n")) {
                const std::string line = in.substr(0, eol);
                in.erase(0, eol + 2);
                const std::string reply = send();
                if (::strncasecmp(line.c_str(), "pass ", 5) == 0 || ::strncasecmp(line.c_str(), "apop ", 5) == 0) {
                    loginReply = reply;
                    answeredLogin = true;
                }
            }
        }
        ::close(fd);
    }
};

std::string trimmedFront(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b);
}

}  // namespace

int fuzzPop3(const std::uint8_t* data, std::size_t size) {
    ScriptedServer server;
    std::string reply;
    if (size == 0) return 0;
    const bool apop = data[0] == 'A';
    for (std::size_t i = 1; i < size; ++i) {
        reply += static_cast<char>(data[i]);
        if (data[i] == '\n') {
            server.replies.push_back(reply);
            reply.clear();
        }
    }
    // Bytes after the last newline form a final, unterminated reply: "A+OK\n-E" means APOP with
    // the replies "+OK\n" and "-E".
    if (!reply.empty()) server.replies.push_back(reply);
    if (!server.listen()) {
        if (server.listener >= 0) ::close(server.listener);
        return 0;
    }
    std::thread t([&] { server.serve(); });
    bool loggedIn = false;
    {
        CPop3Session s;
        s.m_timeout = 20;
        if (s.Connect("127.0.0.1", server.port)) loggedIn = s.Login("fuzz", "secret", apop);
        s.Disconnect();
    }
    t.join();
    ::close(server.listener);
    if (loggedIn && (!server.answeredLogin || ::strncasecmp(trimmedFront(server.loginReply).c_str(), "+OK", 3) != 0))
        throw std::logic_error("a login was accepted without +OK");
    return 0;
}

}  // namespace sheetguard
