/*
 * Runs the servers that the transfer and mail tests connect to, and keeps Qt's event loop turning
 * while a test waits. An FtpServer is a Python child process that reports its port through a pipe
 * and lives until its standard input closes. A Pop3Server is a thread of the test process, which
 * shares its recorded lines with the test under a mutex and is stopped through a pipe. The
 * certificate for TLS is made by the openssl program on first use and kept for the whole process.
 */
#include "net_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>

extern char** environ;

namespace sgt {

namespace {

// Starts args[0], which must be a full path since posix_spawn does not search PATH. A negative
// descriptor leaves that stream as the test process has it. Returns the process id, or -1 when the
// start failed.
int spawn(const std::vector<std::string>& args, int stdoutFd, int stderrFd, int stdinFd = -1) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The copies made by dup2 lose the close-on-exec flag, so the child keeps 0, 1 and 2 while the
    // O_CLOEXEC originals close.
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdinFd, 0);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
    if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&fa, stderrFd, 2);
    std::vector<char*> argv;
    // The pointers borrow from args, which outlives the call. The list must end in a null pointer.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Waits for the program to end and returns the raw wait status, not the exit code, or -1 if it did
// not start.
int run(const std::vector<std::string>& args, const std::string& logFile) {
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int pid = spawn(args, log, log);
    if (log >= 0) ::close(log);
    int status = -1;
    if (pid > 0) ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace

std::string RandomPassword() {
    std::random_device rd;
    std::string s = "pw-";
    for (int i = 0; i < 16; ++i) s += "0123456789abcdefghijklmnopqrstuvwxyz"[rd() % 36];
    return s;
}

const TestCertificate& Certificate() {
    // Not deleted, so the paths in the certificate stay usable for anything that runs until the
    // process exits.
    static zt::TempDir* dir = new zt::TempDir("sg-cert");
    static TestCertificate cert = [] {
        TestCertificate c{dir->file("cert.pem"), dir->file("key.pem")};
        run({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-keyout", c.key, "-out", c.cert, "-days", "2", "-subj", "/CN=localhost", "-addext",
             "subjectAltName=IP:127.0.0.1,DNS:localhost"},
            dir->file("openssl.log"));
        return c;
    }();
    return cert;
}

FtpServer::FtpServer(Options options) : dir_("sg-ftp"), root_("sg-ftp-root"), password_(RandomPassword()) {
    // The password travels in a file, as command-line arguments can be seen in the process list.
    WriteFile(dir_.file("password"), password_);
    ::chmod(dir_.file("password").c_str(), 0600);
    std::vector<std::string> args = {"/usr/bin/python3", zt::SourcePath("sheetguard/tests/ftp_server.py"),
                                      "--root", root_.path(), "--user", user_, "--password-file",
                                      dir_.file("password")};
    if (options.tls) {
        const TestCertificate& c = Certificate();
        args.insert(args.end(), {"--cert", c.cert, "--key", c.key});
    }
    if (options.stallUploads) args.push_back("--stall");
    if (options.throttleBytesPerSecond > 0)
        args.insert(args.end(), {"--throttle", std::to_string(options.throttleBytesPerSecond)});
    // O_CLOEXEC matters when a test has two servers: the second child would otherwise inherit the
    // write end of the first one's input and keep it open. An early return leaves port_ at 0, so
    // running() is false.
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    const int log = ::open(dir_.file("server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Our copy of out[1] has to be closed after this, or the read below would not see the end of
    // the pipe if the server died before printing.
    pid_ = spawn(args, out[1], log, in[0]);
    ::close(out[1]);
    ::close(in[0]);
    lifeline_ = in[1];  // the server ends when this closes, with the test process at the latest
    if (log >= 0) ::close(log);
    // The server prints its port once it listens; waiting for the line is
    // waiting for the server.
    std::string line;
    char c;
    while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    // An empty line, from a server that did not start, gives 0 and thus running() == false.
    port_ = std::atoi(line.c_str());
}

FtpServer::~FtpServer() {
    // The child is also sent SIGTERM and waited for, so it is gone before the members remove its
    // folders.
    if (lifeline_ >= 0) ::close(lifeline_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::vector<std::string> FtpServer::files() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(root_.path().c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string n = e->d_name; n != "." && n != "..") names.push_back(n);
        ::closedir(d);
    }
    // readdir gives no particular order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string FtpServer::log() const { return ReadFile(dir_.file("server.log")); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    // The temporary stream is flushed and closed at the end of this statement, so the content is
    // there for other processes on return.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

Pop3Server::Pop3Server(std::string greeting, Script script)
    : greeting_(std::move(greeting)), script_(std::move(script)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one, which getsockname then reports.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(listen_, 4);
    socklen_t len = sizeof sa;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    [[maybe_unused]] int rc = ::pipe2(wake_, O_CLOEXEC);
    // Started last, because run() uses the listening socket and the wake pipe.
    thread_ = std::thread([this] { run(); });
}

Pop3Server::~Pop3Server() {
    // The byte is not read by anyone, so it ends whichever poll run() reaches next. The
    // descriptors are closed only after the join, when the thread no longer uses them.
    [[maybe_unused]] ssize_t n = ::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::vector<std::string> Pop3Server::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> Pop3Server::waitLines(std::size_t n) const {
    std::unique_lock lock(mutex_);
    // May return fewer than n lines, when the client has gone or the 60 seconds are over.
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return lines_.size() >= n || ended_; });
    return lines_;
}

void Pop3Server::run() {
    // Its destructor runs on every way out of run(), so waitLines is released even if no client
    // ever came.
    struct End {
        Pop3Server& s;
        ~End() {
            {
                std::lock_guard lock(s.mutex_);
                s.ended_ = true;
            }
            s.changed_.notify_all();
        }
    } end{*this};
    pollfd p[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN)) return;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    accepted_ = true;
    // Sends text; false when it asked for the close, which is then made.
    auto answer = [fd](std::string_view text) {
        const std::string_view close(kClose);
        // "-ERR busy\r\n<close>" sends the line and drops the connection. The descriptor is closed
        // here, so callers return at once and do not reach the close at the end.
        const bool closeAfter = text.ends_with(close);
        if (closeAfter) text.remove_suffix(close.size());
        // MSG_NOSIGNAL keeps a client that has already left from killing the test process with
        // SIGPIPE.
        if (!text.empty()) ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (closeAfter) ::close(fd);
        return !closeAfter;
    };
    if (!answer(greeting_)) return;
    std::string buffer;
    for (;;) {
        pollfd q[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(q, 2, -1) <= 0 || (q[1].revents & POLLIN)) break;
        char chunk[512];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<size_t>(n));
        // One read may bring several lines or part of one. From "USER a\r\nPASS" the first line is
        // taken, and "PASS" waits in the buffer for the rest.
        for (auto eol = buffer.find("\r\n"); eol != std::string::npos; eol = buffer.find("\r\n")) {
            const std::string line = buffer.substr(0, eol);
            buffer.erase(0, eol + 2);
            {
                // The lock is released before the script runs, so a slow script does not hold up
                // lines().
                std::lock_guard lock(mutex_);
                lines_.push_back(line);
            }
            changed_.notify_all();
            if (!answer(script_ ? script_(line) : std::string())) return;
        }
    }
    ::close(fd);
}

void PumpUntil(const std::function<bool()>& done) {
    // A guard against a test that would otherwise wait for ever.
    bool late = false;
    // The timeout is itself an event, so it also wakes the loop below when nothing else arrives.
    // done() is looked at again only after events were processed.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { late = true; });
    guard.start(60000);
    while (!done() && !late) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Not fatal: the caller continues after a timeout, with done() possibly still false.
    EXPECT_FALSE(late) << "gave up waiting";
}

}  // namespace sgt
