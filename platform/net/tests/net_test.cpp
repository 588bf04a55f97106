// The protocol-text rule, the digest, the TCP client's bounds and the FTP
// session's refusals that need no server.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "net/ftp.h"
#include "net/md5.h"
#include "net/protocol_text.h"
#include "net/tcp.h"

namespace {

// The limit is inclusive: 10 bytes pass a maximum of 10 and 11 do not. The entry with a NUL gives
// its length, or the string would end at "a".
TEST(ProtocolText, RefusesLineBreaksNulAndOverlongText) {
    struct Case {
        std::string text;
        size_t max;
        bool safe;
    } cases[] = {
        {"zhang", 10, true},        {"", 0, true},
        {"0123456789", 10, true},   {"01234567890", 10, false},
        {"a\r\nquit", 99, false},   {"a\rb", 99, false},
        {"a\nb", 99, false},        {std::string("a\0b", 3), 99, false},
        {"张工", 6, true},          {"张工", 5, false},  // bytes, not characters
    };
    for (const Case& c : cases) EXPECT_EQ(net::IsSafeProtocolText(c.text, c.max), c.safe) << c.text;
}

// Only the control byte itself goes: the escape before "[2J" is dropped and the printable rest
// stays, harmless without it. The last entry shows that C2 A0 and other UTF-8 text come through
// whole.
TEST(ProtocolText, WhatAPeerSaidIsShownWithoutControlCharacters) {
    struct Case {
        std::string said, shown;
    } cases[] = {
        {"530 Login incorrect.", "530 Login incorrect."},
        {"530 bad\x1b[2J\x1b[1;1Hfake\a", "530 bad[2J[1;1Hfake"},
        {"550 a\tb\rc\nd", "550 abcd"},
        {std::string("550 x\0y\x7f", 9), "550 xy"},
        {"550 \xc2\x9b" "31m\xc2\x85", "550 31m"},  // C1 controls in UTF-8
        {"550 文件不存在 \xc2\xa0é", "550 文件不存在 \xc2\xa0é"},
    };
    for (const Case& c : cases) EXPECT_EQ(net::PrintableProtocolText(c.said), c.shown) << c.said;
}

// The last entry is a server's timestamp followed by the shared secret, the order in which APOP
// hashes them.
TEST(Md5, MatchesTheReferenceSuiteAndTheApopExample) {
    struct Case {
        std::string in, hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // 55 and 56 bytes: the length still fits the last block, or needs one more.
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {"<1896.697170952@dbc.mtview.ca.us>tanstaaf", "c4c9334bac560ecc979e58001b3e22fb"},
    };
    for (const Case& c : cases) EXPECT_EQ(net::Md5HexDigest(c.in.data(), c.in.size()), c.hex) << c.in.size();
}

TEST(Tcp, OnlyDottedAddressesAreTaken) {
    uint32_t a = 0;
    EXPECT_TRUE(net::ParseIPv4("127.0.0.1", a));
    // Compared through htonl because the address comes back in network byte order.
    EXPECT_EQ(a, htonl(INADDR_LOOPBACK));
    for (const char* bad : {"localhost", "", "127.0.0", "127.0.0.1 ", "::1", "256.1.1.1"})
        EXPECT_FALSE(net::ParseIPv4(bad, a)) << bad;
    net::TcpClient c;
    // Port 110 is valid, so the name alone causes the refusal; in the next line the address is
    // valid and port 0 causes it.
    EXPECT_FALSE(c.Connect("localhost", 110, 1000));
    EXPECT_FALSE(c.Connect("127.0.0.1", 0, 1000));
    EXPECT_FALSE(c.IsOpen());
}

// A listener on a free loopback port that accepts and then stays silent.
struct SilentServer {
    int fd = -1;
    int port = 0;
    // Nothing here calls accept: the kernel completes connections from the listen queue, so a
    // client can connect without a server thread.
    SilentServer() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(fd, 4);
        // Port 0 in the bind lets the system choose a free port, which getsockname then reads
        // back.
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ~SilentServer() { ::close(fd); }
};

// Covers both ways out of a Receive on a connection that stays open and sends nothing.
TEST(Tcp, AReceiveEndsAtItsTimeoutOrWhenWoken) {
    SilentServer server;
    net::TcpClient c;
    ASSERT_TRUE(c.Connect("127.0.0.1", server.port, 2000));
    std::string got;
    EXPECT_EQ(c.Receive(got, 100, 50), net::TcpClient::Read::Timeout);
    // The thread may call Wake before or after Receive starts to wait. The eventfd keeps the wake,
    // so both orders give Woken.
    std::thread waker([&] { c.Wake(); });
    // With no time limit and a silent server, a lost wake would hang the test here.
    EXPECT_EQ(c.Receive(got, 100, -1), net::TcpClient::Read::Woken);
    waker.join();
    EXPECT_TRUE(got.empty());
}

// Each entry spoils one field and leaves the others valid, so each check in perform is met by
// itself.
TEST(Ftp, FieldsThatWouldBreakTheProtocolAreRefusedBeforeAnyConnection) {
    struct Case {
        std::string host, user, password, remote;
    } cases[] = {
        {"127.0.0.1\r\nx", "u", "p", "f.zip"},
        {"127.0.0.1", "u\r\nDELE x", "p", "f.zip"},
        {"127.0.0.1", "u", std::string("p\0q", 3), "f.zip"},
        {"127.0.0.1", "u", "p", "../f.zip"},
        {"user@127.0.0.1", "u", "p", "f.zip"},
        {"127.0.0.1", std::string(300, 'u'), "p", "f.zip"},
    };
    for (const Case& c : cases) {
        net::FtpSettings s;
        s.host = c.host;
        s.user = c.user;
        s.password = c.password;
        net::FtpSession ftp(s, nullptr);
        // Stays 0 because perform checks the fields before it reports Resolving.
        int events = 0;
        ftp.OnStatus([&](net::FtpStatus, const std::string&) { ++events; });
        long long size = 0;
        EXPECT_EQ(ftp.FindFile(c.remote, size), -1);
        EXPECT_EQ(events, 0) << c.host << " " << c.user;
        // 3 is CURLE_URL_MALFORMAT. No server has answered, so Text is the bare code.
        EXPECT_EQ(ftp.error().Text(), "3");
        EXPECT_EQ(ftp.error().Detail(), "URL using bad/illegal format or missing URL (3)");
    }
}

// One FTP control connection that refuses the login with the given reply.
struct RefusingFtpServer : SilentServer {
    std::thread thread;
    // The base class is already listening when the thread starts. The reply is captured by value,
    // so the thread does not depend on the caller's string.
    explicit RefusingFtpServer(std::string refusal) {
        thread = std::thread([this, refusal] {
            const int c = ::accept(fd, nullptr, nullptr);
            if (c < 0) return;
            auto say = [c](const std::string& s) { ::send(c, s.data(), s.size(), MSG_NOSIGNAL); };
            say("220 ready\r\n");
            std::string in;
            char buf[256];
            for (ssize_t n; (n = ::recv(c, buf, sizeof buf, 0)) > 0;) {
                in.append(buf, static_cast<size_t>(n));
                // TCP delivers bytes, not lines: after "USER u\r\nPA" one command is answered and
                // "PA" waits for the rest.
                for (auto eol = in.find("\r\n"); eol != std::string::npos; eol = in.find("\r\n")) {
                    const std::string line = in.substr(0, eol);
                    in.erase(0, eol + 2);
                    // Commands other than USER and PASS get a 500, AUTH among them, so this server
                    // never offers TLS.
                    if (line.rfind("USER", 0) == 0) say("331 password\r\n");
                    else if (line.rfind("PASS", 0) == 0) say(refusal);
                    else say("500 no\r\n");
                }
            }
            ::close(c);
        });
    }
    // Joins before the base class closes the listener. The thread ends after a client has
    // connected and left, so a test must connect once or this waits.
    ~RefusingFtpServer() { thread.join(); }
};

TEST(Ftp, AFailureIsToldInWordsWithoutControlCharactersOrThePassword) {
    const std::string password = "Pw-7431-secret";
    // The reply carries an escape sequence, a bell and the password, to show that each is filtered
    // from both texts.
    RefusingFtpServer server("530 no \x1b[2Jentry for " + password + "\a\r\n");
    net::FtpSettings s;
    s.host = "127.0.0.1";
    s.port = server.port;
    s.user = "u";
    s.password = password;
    // With Required the step would end at the refused AUTH and never reach the login.
    s.tls = net::FtpTls::IfOffered;
    net::FtpSession ftp(s, nullptr);
    EXPECT_FALSE(ftp.Connect());
    EXPECT_EQ(ftp.error().Text(), "\n530 no [2Jentry for ***");
    // 67 is CURLE_LOGIN_DENIED, one of the codes for which the server's reply is kept.
    EXPECT_EQ(ftp.error().Detail(), "Access denied: 530 (67), server: 530 no [2Jentry for ***");

    // Refused before a connection, and a port where nobody listens: the code
    // for the message, libcurl's words for the log.
    s.host = "127.0.0.1\r\n";
    // The session holds its own copy of the settings, so s can be changed for the next one.
    net::FtpSession bad(s, nullptr);
    EXPECT_FALSE(bad.Connect());
    EXPECT_EQ(bad.error().Text(), "3");
    EXPECT_EQ(bad.error().Detail(), "URL using bad/illegal format or missing URL (3)");
    // Takes a free port and closes the listener, which leaves a port that refuses connections.
    SilentServer closed;
    s.host = "127.0.0.1";
    s.port = closed.port;
    ::close(closed.fd);
    // Stops the destructor from closing the number again, which may by then belong to another
    // descriptor.
    closed.fd = -1;
    net::FtpSession none(s, nullptr);
    EXPECT_FALSE(none.Connect());
    EXPECT_EQ(none.error().Text(), "7");
    const std::string text = none.error().Detail();
    // Only the start is compared, because libcurl's wording goes on after the port.
    EXPECT_EQ(text.rfind("Failed to connect to 127.0.0.1 port " + std::to_string(s.port), 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(" (7)")) << text;
}

// The server sends no greeting, so without the flag the connect would wait for the response
// timeout of 30 seconds. onProgress sees the flag and stops it.
TEST(Ftp, AnAbortSetBeforehandStopsTheConnect) {
    SilentServer server;  // accepts and never greets
    std::atomic<bool> abort{true};
    net::FtpSettings s;
    s.host = "127.0.0.1";
    s.port = server.port;
    net::FtpSession ftp(s, &abort);
    EXPECT_FALSE(ftp.Connect());
    EXPECT_TRUE(ftp.error().aborted);
}

}  // namespace
