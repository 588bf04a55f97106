// Archives written by the zip component, read back by Python's zipfile.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/fixtures.h"
#include "testing/python.h"
#include "zip/zip_utility.h"

namespace {

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// "name<TAB>content" per entry, in archive order, as an independent reader sees them.
std::string readBack(const std::string& zipPath) {
    std::string out;
    if (zt::RunPython({"-c",
                       "import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "assert z.testzip() is None\n"
                       "for i in z.infolist(): print(i.filename + '\\t' + z.read(i).decode())",
                       zipPath},
                      &out) != 0)
        out += "[reader failed]";
    return out;
}

// What unzip's own test of the archive says: it checks every entry's CRC and
// the local headers against the central directory.
int unzipTest(const std::string& zipPath) {
    return std::system(("/usr/bin/unzip -tqq '" + zipPath + "' >/dev/null 2>&1").c_str());
}

TEST(ZipUtility, WritesEntriesInOrderAndKeepsBothOfARepeatedName) {
    zt::TempDir dir;
    ::mkdir(dir.file("a").c_str(), 0700);
    ::mkdir(dir.file("b").c_str(), 0700);
    writeFile(dir.file("log.txt"), "log");
    writeFile(dir.file("a/same.txt"), "first");
    writeFile(dir.file("b/same.txt"), "second");
    writeFile(dir.file("用户.txt"), "汉字");
    writeFile(dir.file("empty.txt"), "");
    ziputil::ZipUtility z;
    z.SetFolder(dir.path());
    z.SetTempFolder(dir.path());
    z.SetZipPath(dir.file("out.zip"));
    z.AddFile("log.txt", "log.txt");
    z.SetFolder(dir.file("a"));
    z.AddFile("same.txt", "same.txt");
    z.SetFolder(dir.file("b"));
    z.AddFile("same.txt", "same.txt");
    z.SetFolder(dir.path());
    z.AddFile("用户.txt", "用户.txt");
    z.AddFile("empty.txt", "empty.txt");
    ASSERT_TRUE(z.Write()) << z.error();
    // Both entries of the one name are there, each with its own content.
    EXPECT_EQ(readBack(dir.file("out.zip")),
              "log.txt\tlog\nsame.txt\tfirst\nsame.txt\tsecond\n用户.txt\t汉字\nempty.txt\t\n");
    EXPECT_EQ(unzipTest(dir.file("out.zip")), 0);
}

TEST(ZipUtility, ALargeFileComesBackByteForByte) {
    zt::TempDir dir;
    // Several read blocks of the writer, and little that deflate can squeeze.
    std::string data;
    uint32_t x = 12345;
    for (int i = 0; i < 300000; ++i) {
        x = x * 1103515245u + 12345u;
        data += static_cast<char>('a' + (x >> 16) % 26);
    }
    writeFile(dir.file("big.txt"), data);
    ziputil::ZipUtility z;
    z.SetFolder(dir.path());
    z.SetZipPath(dir.file("big.zip"));
    z.AddFile("big.txt", "big.txt");
    ASSERT_TRUE(z.Write()) << z.error();
    EXPECT_EQ(readBack(dir.file("big.zip")), "big.txt\t" + data + "\n");
    EXPECT_EQ(unzipTest(dir.file("big.zip")), 0);
}

TEST(ZipUtility, AMissingSourceOrAnUnwritablePathWritesNothing) {
    zt::TempDir dir;
    writeFile(dir.file("there.txt"), "x");
    {
        ziputil::ZipUtility z;
        z.SetFolder(dir.path());
        z.SetZipPath(dir.file("out.zip"));
        z.AddFile("there.txt", "there.txt");
        z.AddFile("gone.txt", "gone.txt");
        EXPECT_FALSE(z.Write());
        EXPECT_EQ(z.error(), ENOENT);
        EXPECT_FALSE(std::ifstream(dir.file("out.zip")).good());
    }
    {
        ziputil::ZipUtility z;
        z.SetFolder(dir.path());
        z.SetZipPath(dir.file("no-such-folder/out.zip"));
        z.AddFile("there.txt", "there.txt");
        EXPECT_FALSE(z.Write());
        EXPECT_NE(z.error(), 0);
    }
    {
        ziputil::ZipUtility z;  // nothing added: no archive, and that is a failure
        z.SetZipPath(dir.file("empty.zip"));
        EXPECT_FALSE(z.Write());
    }
}

}  // namespace
