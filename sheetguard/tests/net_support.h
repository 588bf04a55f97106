#pragma once
// Servers the report and the mail check talk to in the tests: pyftpdlib on a
// free loopback port (plain or explicit TLS with a certificate made for the
// test run), and a scripted POP3 server in a thread of the test.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/fixtures.h"

namespace sgt {

// A fresh random password, so that none is built into the tests either.
std::string RandomPassword();

// A self-signed certificate for 127.0.0.1 and localhost, made once per test
// process; the client is given it as the one certificate it trusts.
struct TestCertificate {
    std::string cert, key;
};
const TestCertificate& Certificate();

class FtpServer {
public:
    struct Options {
        bool tls = true;
        int throttleBytesPerSecond = 0;
        bool stallUploads = false;  // the data of an upload are never read
    };
    explicit FtpServer(Options options);
    FtpServer() : FtpServer(Options{}) {}
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    std::string file(const std::string& name) const { return root_.file(name); }
    const std::string& root() const { return root_.path(); }
    std::vector<std::string> files() const;  // names in the login folder, sorted
    std::string log() const;                  // what the server wrote about itself

private:
    zt::TempDir dir_;
    zt::TempDir root_;
    std::string user_ = "zBugRpt";
    std::string password_;
    int pid_ = -1;
    int port_ = 0;
    int lifeline_ = -1;  // the server's standard input
};

// Reads a file whole; "" when it cannot.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// A POP3 server for one connection. Each line received is recorded and
// answered with what the script gives for it (nothing for ""). A greeting or
// answer that ends in kClose is sent without it and the connection dropped.
// Without a greeting and a script it accepts and never speaks.
class Pop3Server {
public:
    using Script = std::function<std::string(const std::string& line)>;
    Pop3Server(std::string greeting, Script script);
    ~Pop3Server();

    static constexpr const char* kClose = "<close>";

    int port() const { return port_; }
    bool accepted() const { return accepted_; }
    std::vector<std::string> lines() const;
    // The lines once n have come or the client has gone.
    std::vector<std::string> waitLines(std::size_t n) const;

private:
    void run();
    int listen_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::string greeting_;
    Script script_;
    std::atomic<bool> accepted_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool ended_ = false;
    std::thread thread_;
};

// Pumps the event loop until done() holds; the worker's messages wake it.
void PumpUntil(const std::function<bool()>& done);

}  // namespace sgt
