// zunro-initdb on the embedded engine: the catalog file's mode and owner,
// passwords any connection string can carry, two runs at once, and server
// values the modules would refuse.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "support.h"

namespace fs = std::filesystem;

namespace {

// One row of the table below. The name becomes part of the gtest name, so it must be unique and
// hold letters, digits or underscores only.
struct InitdbCase {
    const char* name;
    std::function<void(const zt::TempDir&)> check;
};

class InitdbFiles : public ::testing::TestWithParam<InitdbCase> {};

// The TempDir temporary lives until the end of the full expression, so it outlasts the whole
// check, and no case shares its object with another.
TEST_P(InitdbFiles, Case) { GetParam().check(zt::TempDir("zunro-initdb-files")); }

// Uses lstat, so a symbolic link would be measured itself, not its target. A failed call is
// recorded without stopping the test and leaves st zeroed, so the mode comparisons of the callers
// fail too.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Looks up the effective group of the test process, a group it may give its own files to without
// being root. Empty when the group database has no entry for it, which the caller must check.
std::string primaryGroupName() {
    group* g = ::getgrgid(::getegid());
    return g ? g->gr_name : "";
}

// Exit statuses the cases expect: 0 for a catalog made, 1 for refused input, 3 for a catalog that
// was there already.
const InitdbCase kCases[] = {
    {"CatalogFileIsTheUsersOnly",
     [](const zt::TempDir& dir) {
         auto r = st::RunInitdb({"--server", "sqlite:" + dir.file("db"), "--catalog", "c"}, "pw-123456");
         ASSERT_EQ(r.rc, 0) << r.output;
         // The mask drops the file type but keeps setuid, setgid and sticky, so a stray special
         // bit fails too: 0100600 & 07777 is 0600.
         EXPECT_EQ(statOf(dir.file("db/c.sqlite")).st_mode & 07777, 0600u);
         EXPECT_EQ(statOf(dir.file("db")).st_mode & 07777, 0700u);
     }},
    {"GroupOptionSharesTheCatalogWithTheGroup",
     [](const zt::TempDir& dir) {
         const std::string name = primaryGroupName();
         ASSERT_FALSE(name.empty());
         auto r = st::RunInitdb({"--server", "sqlite:" + dir.file("db"), "--catalog", "c", "--group", name},
                                "pw-123456");
         ASSERT_EQ(r.rc, 0) << r.output;
         struct stat st = statOf(dir.file("db/c.sqlite"));
         EXPECT_EQ(st.st_mode & 07777, 0660u);
         EXPECT_EQ(st.st_gid, ::getegid());
         // The group needs write access to the folder as well, since SQLite creates its -wal and
         // -shm files beside the database.
         EXPECT_EQ(statOf(dir.file("db")).st_mode & 07777, 0770u);
     }},
    {"UnknownGroupIsRefused",
     [](const zt::TempDir& dir) {
         auto r = st::RunInitdb(
             {"--server", "sqlite:" + dir.file("db"), "--catalog", "c", "--group", "no-such-group-zq"}, "pw-123456");
         EXPECT_EQ(r.rc, 1) << r.output;
         EXPECT_NE(r.output.find("no group no-such-group-zq"), std::string::npos) << r.output;
         // Not even the folder may exist, so the group has to be looked up before anything is
         // created.
         EXPECT_FALSE(fs::exists(dir.file("db")));
     }},
    {"LoginPasswordWithBothQuotesIsCarried",
     [](const zt::TempDir& dir) {
         const std::string pwFile = dir.file("pw");
         // Both kinds of quote rule out simply wrapping the value in one of them, and the
         // semicolon would start a second Data Source key if the quoting broke.
         zt::WriteFile(pwFile, "it's \"quoted\"; Data Source=x\n");
         ::chmod(pwFile.c_str(), 0600);
         auto r = st::RunInitdb(
             {"--server", "sqlite:" + dir.file("db"), "--catalog", "c", "--password-file", pwFile}, "pw-123456");
         ASSERT_EQ(r.rc, 0) << r.output;
         EXPECT_TRUE(fs::exists(dir.file("db/c.sqlite")));
         // The password names no other place.
         EXPECT_FALSE(fs::exists(dir.file("x")));
     }},
    {"TwoRunsAtOnceMakeOneCatalog",
     [](const zt::TempDir& dir) {
         st::ToolResult a, b;
         auto run = [&](st::ToolResult& r, const char* pw) {
             r = st::RunInitdb({"--server", "sqlite:" + dir.file("db"), "--catalog", "c"}, pw);
         };
         // std::thread copies its arguments, so std::ref is needed to reach a and b. Each thread
         // writes only its own result, and both are read after the joins.
         std::thread ta(run, std::ref(a), "first-Pass1");
         std::thread tb(run, std::ref(b), "second-Pass2");
         ta.join();
         tb.join();
         // One creates; the other finds the catalog there and leaves it.
         EXPECT_TRUE((a.rc == 0 && b.rc == 3) || (a.rc == 3 && b.rc == 0))
             << a.output << "\n" << b.output;
         // The server is a relative folder here; status 3 shows that this run, too, came upon the
         // catalog made above.
         zt::WriteFile(dir.file("config.ini"), "[DATABASE]\nserver=sqlite:db\ndbname=c\n");
         auto again = st::RunInitdb({"--config", dir.file("config.ini")}, "x");
         EXPECT_EQ(again.rc, 3) << again.output;
         EXPECT_GT(statOf(dir.file("db/c.sqlite")).st_size, 0);
     }},
    {"ServerValuesTheModulesRefuseMakeNothing",
     [](const zt::TempDir& dir) {
         struct {
             std::string server;
             const char* message;
         } refused[] = {
             {"sqlite:" + dir.file("a\tb"), "control character"},
             {"sqlite:" + dir.file(std::string(300, 'x')), "longer than the 255 bytes"},
             {"sqlite:", "names no folder"},
         };
         for (const auto& c : refused) {
             auto r = st::RunInitdb({"--server", c.server, "--catalog", "c"}, "pw-123456");
             EXPECT_EQ(r.rc, 1) << r.output;
             EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
         }
         // Checked once after the loop: a file or folder left by any of the three refused values
         // would show here.
         EXPECT_TRUE(fs::is_empty(dir.path()));
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, InitdbFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
