#pragma once
// Whole messages over a socket between the tests' helpers and their warm
// servers, with descriptors passed alongside.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

namespace zt {

// The address of the socket file at path; false when path is too long for one.
inline bool UnixAddress(const std::string& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    return true;
}

// A connection to the socket file at path; -1 when none answers there.
inline int ConnectUnix(const std::string& path) {
    sockaddr_un addr;
    if (!UnixAddress(path, addr)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// All n bytes read from fd; false when it ended or failed first.
inline bool ReadAll(int fd, void* buf, size_t n) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// All n bytes sent; false when the peer went or it failed first.
inline bool SendAll(int sock, const void* buf, size_t n) {
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        const ssize_t r = send(sock, p, n, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Sends the message with count descriptors riding on its first bytes.
inline bool SendWithFds(int sock, const void* buf, size_t n, const int* fds, size_t count) {
    constexpr size_t kMost = 4;
    if (n == 0 || count == 0 || count > kMost) return false;
    alignas(cmsghdr) char control[CMSG_SPACE(kMost * sizeof(int))] = {};
    iovec iov{const_cast<void*>(buf), n};
    msghdr mh{};
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    mh.msg_control = control;
    mh.msg_controllen = CMSG_SPACE(count * sizeof(int));
    cmsghdr* c = CMSG_FIRSTHDR(&mh);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(count * sizeof(int));
    std::memcpy(CMSG_DATA(c), fds, count * sizeof(int));
    ssize_t sent;
    do sent = sendmsg(sock, &mh, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent <= 0) return false;
    return SendAll(sock, static_cast<const char*>(buf) + sent, n - static_cast<size_t>(sent));
}

}  // namespace zt
