// What a BLOB fetch leaves in the target's folder, and a drawing larger than
// the memory left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "adodb/sync_batch.h"
#include "dataaccess/blob_transfer.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using dataaccess::CAdoDatabase;

class BlobFilesTest : public dt::EngineTest {
protected:
    void SetUp() override {
        dt::EngineTest::SetUp();
        if (IsSkipped()) return;
        exec("CREATE TABLE files (id INTEGER PRIMARY KEY, fblob BLOB)");
        exec("INSERT INTO files (id, fblob) VALUES (1, NULL)");
        ASSERT_TRUE(db_.Open());
        zt::WriteFile(file("in.bin"), "drawing");
        ASSERT_TRUE(dataaccess::WriteFileToBlob(db_, "files", "id", "fblob", 1, file("in.bin")));
    }
    std::string file(const std::string& name) const { return env_->root().file(name); }
    CAdoDatabase db_;
};

TEST_P(BlobFilesTest, HiddenFileOfAKilledFetchIsRemovedByTheNext) {
    // What a fetch killed before its rename leaves, and names that are not that.
    const std::string stale = file(".out.bin.Ab12Cd");
    const char* kept[] = {".out.bin.Ab12C", ".other.bin.Ab12Cd", "out.bin.Ab12Cd", ".out.bin.Ab-2Cd"};
    zt::WriteFile(stale, "half");
    for (const char* name : kept) zt::WriteFile(file(name), "x");

    ASSERT_TRUE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 1, file("out.bin")));
    EXPECT_EQ(zt::ReadFile(file("out.bin")), "drawing");
    EXPECT_FALSE(fs::exists(stale));
    for (const char* name : kept) EXPECT_TRUE(fs::exists(file(name))) << name;

    // While another fetch writes into the folder its hidden file is not touched.
    zt::WriteFile(stale, "being written");
    int dir = ::open(env_->root().path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    ASSERT_EQ(::flock(dir, LOCK_SH), 0);
    ASSERT_TRUE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 1, file("out.bin")));
    ::close(dir);
    EXPECT_TRUE(fs::exists(stale));
}

// Inside a sync batch the folder is read once; what killed fetches left for
// each name still goes when that name is fetched.
TEST_P(BlobFilesTest, LeftoversOfEachNameGoWithinOneBatch) {
    zt::WriteFile(file(".a.bin.Ab12Cd"), "half");
    zt::WriteFile(file(".b.bin.Xy34Zw"), "half");
    {
        adodb::SyncBatch batch(env_->root().path());
        ASSERT_TRUE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 1, file("a.bin")));
        EXPECT_FALSE(fs::exists(file(".a.bin.Ab12Cd")));
        EXPECT_TRUE(fs::exists(file(".b.bin.Xy34Zw")));
        ASSERT_TRUE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 1, file("b.bin")));
        EXPECT_FALSE(fs::exists(file(".b.bin.Xy34Zw")));
        EXPECT_TRUE(batch.Sync());
    }
    EXPECT_EQ(zt::ReadFile(file("b.bin")), "drawing");
}

// A drawing larger than the memory left, fetched in a child whose address
// space has room for half a copy of it above what it uses now: the embedded
// engine streams it into the file; from the server it arrives whole, so the
// fetch ends with a sentence, not with "bad_alloc", and leaves no file.
TEST_P(BlobFilesTest, DrawingLargerThanTheMemoryLeft) {
    const bool streamed = GetParam() == zt::EngineKind::Sqlite;
    constexpr size_t kBlob = 64u << 20;
    zt::WriteFile(file("big.bin"), std::string(kBlob, 'z'));
    ASSERT_TRUE(dataaccess::WriteFileToBlob(db_, "files", "id", "fblob", 1, file("big.bin")));
    fs::remove(file("big.bin"));
    const std::string out = file("child.txt");
    std::fflush(stdout);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + kBlob / 2;
        rlimit lim{room, room};
        ::setrlimit(RLIMIT_AS, &lim);
        bool ok = dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 1, file("big.bin"));
        std::fflush(stdout);
        ::_exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string said = zt::ReadFile(out);
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), streamed ? 1 : 0) << said;
    EXPECT_EQ(said.find("bad_alloc"), std::string::npos) << said;
    if (streamed) {
        EXPECT_EQ(fs::file_size(file("big.bin")), kBlob);
    } else {
        EXPECT_NE(said.find("The drawing is too large to fetch in the memory available."), std::string::npos)
            << said;
        EXPECT_FALSE(fs::exists(file("big.bin")));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BlobFilesTest, ::testing::ValuesIn(zt::AllEngines()),
                         zt::EngineParamName);

}  // namespace
