#pragma once
// A TCP client over POSIX sockets: every call is bounded by a timeout, and a
// thread blocked in Receive can be woken by another thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace net {

// A dotted IPv4 address ("192.168.0.1") in network byte order; false for
// anything else. Names are never resolved.
bool ParseIPv4(const std::string& text, uint32_t& address);

class TcpClient {
public:
    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Connects to a dotted IPv4 address within timeoutMs. False when the
    // address is not one, the port is outside 1..65535, or the connect fails
    // or times out (nothing is left open).
    bool Connect(const std::string& address, int port, int timeoutMs);
    bool IsOpen() const { return m_fd >= 0; }

    // Sends every byte within timeoutMs; false when it cannot.
    bool SendAll(std::string_view data, int timeoutMs);

    enum class Read { Data, Closed, Timeout, Woken, Error };
    // Appends what arrives (at most maxBytes) to out; waits at most timeoutMs
    // (-1: no limit) for data, the peer's close or a Wake.
    Read Receive(std::string& out, std::size_t maxBytes, int timeoutMs);
    // Makes the current or the next Receive return Woken; safe from any thread.
    void Wake();

    void ShutdownReceive();
    void Close();

private:
    int m_fd = -1;
    int m_wake = -1;  // eventfd
};

}  // namespace net
