// The shared library's BLOB writer: its size limits at their boundaries, and
// a refused file that is never read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "base_support.h"
#include "dbops/drawings/checkin.h"

namespace {

using dbops::BlobSizeRule;

// Checks the size rule first as a plain function, then through the writer that applies it to a
// docfiles row. One row, fid 4, runs through the whole writer test: it is stored once, and the
// refusals after that are judged by its size still being 12. The callback collects the rules the
// writer reports, so the order of the calls matters to what it holds.
TEST(BlobSizeRule, LimitsAreStrictlyGreaterThan) {
    struct Case {
        std::uintmax_t bytes;
        BlobSizeRule rule;
    } cases[] = {
        {0, BlobSizeRule::Store},
        {52428800, BlobSizeRule::Store},
        {52428801, BlobSizeRule::WarnAndStore},
        {209715200, BlobSizeRule::WarnAndStore},
        {209715201, BlobSizeRule::Refuse},
    };
    for (const auto& c : cases) EXPECT_EQ(dbops::CheckBlobSize(c.bytes), c.rule) << c.bytes;
}

class BlobWriter : public bt::CatalogTest {
protected:
    // The process id keeps test processes that share a temporary folder off each other's files.
    std::string path(const char* name) const { return ::testing::TempDir() + std::to_string(getpid()) + name; }
};

TEST_P(BlobWriter, StoresWithTheSizeInBytesAndRefusesTooLargeFiles) {
    exec("insert into docfiles (fid, name) values (4, 'doc')");
    const std::string small = path("small.bin");
    std::ofstream(small, std::ios::binary) << "twelve bytes";
    std::vector<BlobSizeRule> told;
    const auto tell = [&](BlobSizeRule r) { told.push_back(r); };
    ASSERT_TRUE(dbops::StoreFileInBlob(conn().db(), "docfiles", "fid", "fblob", 4, small, tell));
    EXPECT_EQ(column("select filesize from docfiles where fid = 4"), std::vector<std::string>{"12"});
    // An ordinary Store result is not reported to the callback.
    EXPECT_TRUE(told.empty());

    // A sparse file past the limit: refused before a byte is read.
    const std::string huge = path("huge.bin");
    const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data; 209715201 is one byte past the last size still stored.
    ASSERT_EQ(::ftruncate(fd, 209715201), 0);
    ::close(fd);
    EXPECT_FALSE(dbops::StoreFileInBlob(conn().db(), "docfiles", "fid", "fblob", 4, huge, tell));
    EXPECT_EQ(told, std::vector<BlobSizeRule>{BlobSizeRule::Refuse});
    EXPECT_EQ(column("select filesize from docfiles where fid = 4"), std::vector<std::string>{"12"});

    // No row, no file, no table name: false.
    EXPECT_FALSE(dbops::StoreFileInBlob(conn().db(), "docfiles", "fid", "fblob", 5, small, tell));
    EXPECT_FALSE(dbops::StoreFileInBlob(conn().db(), "docfiles", "fid", "fblob", 4, path("none.bin"), tell));
    // The row and the file are both good here, so only the table name can cause the refusal.
    EXPECT_FALSE(dbops::StoreFileInBlob(conn().db(), "docfiles; --", "fid", "fblob", 4, small, tell));
    ::unlink(small.c_str());
    ::unlink(huge.c_str());
}

ZT_INSTANTIATE_ENGINES(BlobWriter);

}  // namespace
