// dblogin.ini that is not honoured says why, without its content.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "dataaccess/connection_settings.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// Puts one unacceptable dblogin.ini after another in place and checks that the getters fall back
// to the default login and an empty password. The message on stderr must name the path and the
// reason but no part of the password. A private file at the end must be used silently.
TEST(LoginFile, IgnoredFileSaysWhy) {
    dt::Isolated env;
    env.writeConfig("[DATABASE]\nserver=sqlite:/nowhere\n");
    const std::string path = env.configDir() + "/dblogin.ini";
    const std::string real = env.root().path() + "/real.ini";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"group-readable", [&] { env.writeLogin("alice", "s3cret-pw", 0640); },
         "others than its owner may read it (mode 0640)"},
        {"world-readable", [&] { env.writeLogin("alice", "s3cret-pw", 0604); }, "(mode 0604)"},
        {"a link",
         [&] {
             zt::WriteFile(real, "[DATABASE]\nlogin=bob\npassword=s3cret-pw\n");
             ::chmod(real.c_str(), 0600);
             // The target itself has mode 0600, so only its being a link can be the reason.
             fs::create_symlink(real, path);
         },
         "symbolic link"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const auto& c : cases) {
        // Clears the previous case first: symlink and FIFO creation fail on an existing path.
        // Removing a link leaves its target alone.
        fs::remove(path);
        // A failed ASSERT inside make() leaves only that lambda; the checks below still run.
        c.make();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(dataaccess::GetDbLoginName(), "dalvecer") << c.name;
        EXPECT_EQ(dataaccess::GetDbPassword(), "") << c.name;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(path + " is ignored"), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << c.name << ": " << said;
        // Searches for the beginning of the password, so a shortened quote is caught too.
        EXPECT_EQ(said.find("s3cret"), std::string::npos) << c.name << ": " << said;
    }
    // A private file is used and nothing is said.
    fs::remove(path);
    env.writeLogin("alice", "s3cret-pw", 0600);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dataaccess::GetDbLoginName(), "alice");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
