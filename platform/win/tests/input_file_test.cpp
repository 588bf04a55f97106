// Input files against what may lie at their path: only a regular file is
// opened, and nothing that waits for a peer (a FIFO without a writer) ever
// makes the open wait.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "temp_dir.h"
#include "win/files.h"

namespace {

using wintest::TempDir;
using wintest::writeFile;

// A listening socket bound at path; closed with the test.
struct BoundSocket {
    int fd = -1;
    explicit BoundSocket(const std::string& path) {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~BoundSocket() {
        if (fd >= 0) ::close(fd);
    }
};

struct Refusal {
    const char* name;
    // Makes the thing at path; the path to open.
    std::function<std::string(const TempDir&)> make;
    int errnoAfter;
};

TEST(InputFile, RefusesAllButARegularFileWithoutWaiting) {
    const Refusal cases[] = {
        {"a FIFO nobody writes to",
         [](const TempDir& d) {
             EXPECT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
             return d / "fifo";
         },
         EINVAL},
        {"a link to a FIFO",
         [](const TempDir& d) {
             EXPECT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
             EXPECT_EQ(::symlink((d / "fifo").c_str(), (d / "link").c_str()), 0);
             return d / "link";
         },
         EINVAL},
        {"a folder", [](const TempDir& d) { return d.path(); }, EINVAL},
        {"a character device", [](const TempDir&) { return std::string("/dev/null"); }, EINVAL},
        {"a missing file", [](const TempDir& d) { return d / "missing"; }, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = c.make(dir);
        errno = 0;
        win::InputFile file(path);
        EXPECT_FALSE(file.ok());
        EXPECT_EQ(file.fd(), -1);
        EXPECT_EQ(errno, c.errnoAfter);
        EXPECT_FALSE(win::IsInputFile(path));
        EXPECT_FALSE(win::ReadRegularFile(path).has_value());
    }
    // A socket cannot be opened at all; it is refused the same.
    TempDir dir;
    BoundSocket socket(dir / "sock");
    ASSERT_GE(socket.fd, 0);
    EXPECT_FALSE(win::IsInputFile(dir / "sock"));
}

// A link to a regular file is followed unless the caller refuses links.
TEST(InputFile, ALinkIsFollowedUnlessRefused) {
    TempDir dir;
    writeFile(dir / "a.txt", "abc");
    ASSERT_EQ(::symlink((dir / "a.txt").c_str(), (dir / "link").c_str()), 0);
    EXPECT_TRUE(win::InputFile(dir / "link").ok());
    EXPECT_TRUE(win::InputFile(dir / "a.txt", win::InputLinks::kRefuse).ok());
    errno = 0;
    EXPECT_FALSE(win::InputFile(dir / "link", win::InputLinks::kRefuse).ok());
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(win::IsInputFile(dir / "link"));
    EXPECT_FALSE(win::IsInputFile(dir / "link", win::InputLinks::kRefuse));
}

TEST(InputFile, ARegularFileReadsAsUsual) {
    TempDir dir;
    writeFile(dir / "a.txt", "abcdef");
    win::InputFile file(dir / "a.txt");
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.size(), 6u);
    // Its reads block again, as every reader of a file expects.
    EXPECT_EQ(::fcntl(file.fd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(file.fd(), F_GETFD) & FD_CLOEXEC, 0);
    char buf[8] = {};
    EXPECT_EQ(::read(file.fd(), buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "abcdef");

    // Moved and released, the descriptor has one owner.
    win::InputFile moved(std::move(file));
    EXPECT_FALSE(file.ok());
    const int fd = moved.release();
    EXPECT_FALSE(moved.ok());
    EXPECT_EQ(::close(fd), 0);

    EXPECT_EQ(win::ReadRegularFile(dir / "a.txt", 6), "abcdef");
    errno = 0;
    EXPECT_FALSE(win::ReadRegularFile(dir / "a.txt", 5).has_value());
    EXPECT_EQ(errno, EFBIG);
}

}  // namespace
