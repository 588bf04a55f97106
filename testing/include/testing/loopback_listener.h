#pragma once
// A stand-in for a server outside the system: a listener on a free loopback
// port that takes one connection and keeps every byte until the sender
// closes it, and a port nobody listens on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

namespace zt {

// A socket bound to a free loopback port.
inline int BindLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

class LoopbackListener {
public:
    LoopbackListener() {
        fd_ = BindLoopback(port_);
        ::listen(fd_, 4);
        received_ = std::async(std::launch::async, [fd = fd_] {
            std::string bytes;
            const int c = ::accept(fd, nullptr, nullptr);
            if (c < 0) return bytes;
            char buf[512];
            for (ssize_t n; (n = ::read(c, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
            ::close(c);
            return bytes;
        });
    }
    ~LoopbackListener() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    int port() const { return port_; }
    // Waits for the sender to close its connection.
    std::string bytes() { return received_.get(); }

private:
    int fd_ = -1;
    int port_ = 0;
    std::future<std::string> received_;
};

inline int ClosedLoopbackPort() {
    int port = 0;
    ::close(BindLoopback(port));
    return port;
}

}  // namespace zt
