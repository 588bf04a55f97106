#include "testing/python.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "testing/child_process.h"
#include "testing/fixtures.h"
#include "testing/socket_io.h"
#include "testing/system_catalog.h"

namespace zt {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A connection to the server named by the variable; -1 when there is none.
int connectServer() {
    const char* path = std::getenv(kTestPythonVariable);
    return path ? ConnectUnix(path) : -1;
}

// The request: its length, then working folder, argument count, arguments
// and environment, each ended by a NUL but the last.
std::string request(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::string cwd(4096, '\0');
    while (!::getcwd(cwd.data(), cwd.size()) && errno == ERANGE) cwd.resize(cwd.size() * 2);
    cwd.resize(std::strlen(cwd.c_str()));
    std::vector<std::string> fields{cwd, std::to_string(args.size())};
    fields.insert(fields.end(), args.begin(), args.end());
    for (auto& e : MergedEnvironment(env)) fields.push_back(std::move(e));
    std::string body;
    for (size_t i = 0; i < fields.size(); ++i) body += (i ? std::string(1, '\0') : std::string()) + fields[i];
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string msg(4, '\0');
    for (int i = 0; i < 4; ++i) msg[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return msg + body;
}

// Sends the request with the job's output descriptor as its standard output
// and error; false when the server took none of it.
bool sendRequest(int sock, const std::string& msg, int outFd) {
    const int fds[2] = {outFd, outFd};
    return SendWithFds(sock, msg.data(), msg.size(), fds, 2);
}

// The job's status as the server answers it; none when it closed first.
std::optional<int> readStatus(int sock) {
    unsigned char b[4];
    if (!ReadAll(sock, b, sizeof b)) return std::nullopt;
    return static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace

int RunPython(const std::vector<std::string>& args, std::string* out, const std::vector<std::string>& env) {
    // The server runs the two forms the checks use; other options are python3's.
    const bool served = !args.empty() && (args[0] == "-c" || args[0].rfind('-', 0) != 0);
    Fd sock(served ? connectServer() : -1);
    if (sock.get() >= 0) {
        Fd output(::memfd_create("python-job", MFD_CLOEXEC));
        if (output.get() >= 0 && sendRequest(sock.get(), request(args, env), output.get())) {
            const auto status = readStatus(sock.get());
            if (out) *out = ReadFile("/proc/self/fd/" + std::to_string(output.get()));
            if (status) return *status;
            // The job may have run in part: it is not run again.
            if (out) *out += "\n[the Python server ended without the job's status]\n";
            return -1;
        }
    }
    std::vector<std::string> argv{kPython};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, out, env);
}

}  // namespace zt
