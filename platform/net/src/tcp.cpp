/*
 * Wraps a non-blocking socket and an eventfd. The calls try the socket and wait in poll, which is
 * what bounds their time. Wake writes to the eventfd that Receive polls beside the socket. The
 * eventfd lives as long as the object, while each Connect replaces the socket; m_fd has no lock,
 * so the other calls belong to one thread at a time.
 */
#include "net/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for poll; -1 stays "no limit".
int remaining(Clock::time_point deadline, int timeoutMs) {
    // Worked out again before each poll, so retries do not extend the limit: 20 ms into a limit of
    // 50 the next wait is 30. Past the deadline it is 0, and poll looks once without waiting.
    if (timeoutMs < 0) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

bool ParseIPv4(const std::string& text, uint32_t& address) {
    // inet_pton takes only the four dotted decimals, never a name.
    in_addr a{};
    if (text.empty() || ::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    address = a.s_addr;
    return true;
}

// Non-blocking, so the loops that drain it stop when it is empty. If it cannot be created, Receive
// polls the socket alone.
TcpClient::TcpClient() { m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

TcpClient::~TcpClient() {
    Close();
    if (m_wake >= 0) ::close(m_wake);
}

bool TcpClient::Connect(const std::string& address, int port, int timeoutMs) {
    // The old connection goes first, so it is closed even when the new address is refused.
    Close();
    uint32_t ip = 0;
    if (!ParseIPv4(address, ip) || port < 1 || port > 65535) return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = ip;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        do rc = ::poll(&p, 1, timeoutMs);
        while (rc < 0 && errno == EINTR);
        int err = 0;
        socklen_t len = sizeof err;
        // Writable means finished, not connected: SO_ERROR holds the outcome, such as
        // ECONNREFUSED. A timeout (rc 0) also ends as -1.
        if (rc == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) rc = 0;
        else rc = -1;
    }
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    // Drain a wake meant for an earlier connection.
    uint64_t n;
    while (m_wake >= 0 && ::read(m_wake, &n, sizeof n) > 0) {
    }
    return true;
}

bool TcpClient::SendAll(std::string_view data, int timeoutMs) {
    if (m_fd < 0) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // could end the process.
        const ssize_t n = ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
            // The socket may take a part: of 10 bytes it accepts 4, and the loop goes on with 6.
            // After a false return some bytes may already be sent.
            data.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{m_fd, POLLOUT, 0};
            const int rc = ::poll(&p, 1, remaining(deadline, timeoutMs));
            if (rc > 0 || (rc < 0 && errno == EINTR)) continue;
        }
        return false;
    }
    return true;
}

TcpClient::Read TcpClient::Receive(std::string& out, std::size_t maxBytes, int timeoutMs) {
    if (m_fd < 0) return Read::Error;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int rc = ::poll(p, m_wake >= 0 ? 2 : 1, remaining(deadline, timeoutMs));
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) return Read::Error;
        if (rc == 0) return Read::Timeout;
        // A wake goes before data; bytes that wait stay in the socket for the next call. Several
        // wakes before this point give one Woken.
        if (m_wake >= 0 && (p[1].revents & POLLIN)) {
            uint64_t n;
            while (::read(m_wake, &n, sizeof n) > 0) {
            }
            return Read::Woken;
        }
        char buf[4096];
        // One call takes at most 4096 bytes, so larger data needs further calls. maxBytes must be
        // above 0, because a recv of 0 bytes returns 0, which reads as Closed.
        const ssize_t n = ::recv(m_fd, buf, maxBytes < sizeof buf ? maxBytes : sizeof buf, 0);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            return Read::Data;
        }
        if (n == 0) return Read::Closed;
        // poll can report a socket that then has nothing to read; the loop waits again with the
        // time that is left.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return Read::Error;
    }
}

void TcpClient::Wake() {
    if (m_wake < 0) return;
    const uint64_t one = 1;
    // The write can fail when the counter is full, but then a wake is already pending.
    [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
}

void TcpClient::ShutdownReceive() {
    // A Receive that is waiting then sees the end of the stream and returns Closed; sending still
    // works.
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_RD);
}

void TcpClient::Close() {
    if (m_fd >= 0) ::close(m_fd);
    // With -1 a second Close does nothing, and SendAll and Receive fail at once.
    m_fd = -1;
}

}  // namespace net
