#pragma once
// A stand-in for a server outside the system: a listener on a free loopback
// port that takes one connection and keeps every byte until the sender
// closes it, and a port nobody listens on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>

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

// A server that takes each connection and says nothing: a client waits on
// it for its answer. While the first client waits, duringWait runs; then that
// connection (and every later one) is closed, which ends the client's wait
// at once. server() is the "host:port" that reaches it.
class SilentPeer {
public:
    explicit SilentPeer(std::function<void()> duringWait) {
        fd_ = BindLoopback(port_);
        ::listen(fd_, 4);
        thread_ = std::thread([this, duringWait = std::move(duringWait)] {
            for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0; ::close(c))
                if (!waited_.exchange(true)) duringWait();
        });
    }
    ~SilentPeer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
    // Whether a client came and waited.
    bool waited() const { return waited_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> waited_{false};
    std::thread thread_;
};

// A server that is down but still counted: each connection is taken and
// closed at once, so a client fails as against a server gone away, and the
// test sees how often it was asked. server() is the "host:port" that reaches it.
class CountingRefuser {
public:
    CountingRefuser() {
        fd_ = BindLoopback(port_);
        ::listen(fd_, 16);
        thread_ = std::thread([this] {
            for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0; ::close(c)) accepted_.fetch_add(1);
        });
    }
    ~CountingRefuser() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    CountingRefuser(const CountingRefuser&) = delete;
    CountingRefuser& operator=(const CountingRefuser&) = delete;
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
    // Connections taken so far. A client's connect has returned once it
    // failed, so its connections are counted by then.
    int accepted() const { return accepted_.load(); }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

inline int ClosedLoopbackPort() {
    int port = 0;
    ::close(BindLoopback(port));
    return port;
}

}  // namespace zt
