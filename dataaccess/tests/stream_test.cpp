// The binary stream between files and BLOB values.
#include <filesystem>

#include "dataaccess/ado_wrapper.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using dataaccess::CAdoStream;

// Sends 5000 pseudo-random bytes from a file through one stream into a BLOB value, then through a
// second stream back to a file, under two profiles. The other test feeds a stream a missing
// source, a value that is not bytes and unusable targets, and expects false each time. Each test
// builds its own Isolated root first, and its paths lie under it.
TEST(AdoStream, LoadSaveReplacesAndRecordsSize) {
    dt::Isolated env;
    const std::string src = env.root().file("src.bin"), dst = env.root().file("dst.bin");
    const std::string bytes = dt::RandomBytes(5000, 1);
    zt::WriteFile(src, bytes);
    // The target exists beforehand, so the comparison after saving proves that old content is
    // replaced, not appended to.
    zt::WriteFile(dst, "old content that is longer than nothing");

    // 5000 bytes are 4 whole kilobytes (5000 / 1024 = 4.88, cut), so recordReadSizeKB decides
    // between 4 and 0. The second pass saves over the dst of the first.
    for (const auto* profile : {&dataaccess::profiles::Sigil, &dataaccess::profiles::Helmdesk}) {
        dt::ProfileScope p(*profile);
        CAdoStream in;
        ASSERT_TRUE(in.Open());
        EXPECT_TRUE(in.IsOpen());
        ASSERT_TRUE(in.LoadFromFile(src));
        adodb::Variant v = in.Read(adodb::adReadAll);
        ASSERT_EQ(v.vt(), adodb::VT_ARRAY_UI1);
        EXPECT_EQ(v.AsBytes().size(), bytes.size());
        // The stamp module publishes the size it read, in whole kilobytes.
        EXPECT_EQ(dataaccess::LastReadSizeKB(), profile->recordReadSizeKB ? 4 : 0);

        CAdoStream out;
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(out.Write(v));
        ASSERT_TRUE(out.SaveToFile(dst));
        EXPECT_EQ(zt::ReadFile(dst), bytes);
        out.Close();
        EXPECT_FALSE(out.IsOpen());
    }
}

TEST(AdoStream, FailuresReportFalseAndLeaveNoFile) {
    dt::Isolated env;
    CAdoStream s;
    ASSERT_TRUE(s.Open());
    EXPECT_FALSE(s.LoadFromFile(env.root().file("missing")));
    EXPECT_FALSE(s.Write(adodb::Variant::Str("not bytes")));
    // The stream must still accept bytes after the refused load and write, so the saves below fail
    // because of their targets alone.
    ASSERT_TRUE(s.Write(adodb::Variant::Blob({1, 2, 3})));
    // A folder in the target's place, and a target whose folder is missing.
    const std::string dirTarget = env.root().file("taken");
    // The inner folder makes the target non-empty, so a save that removed or replaced it would be
    // noticed.
    fs::create_directories(dirTarget + "/inside");
    EXPECT_FALSE(s.SaveToFile(dirTarget));
    EXPECT_TRUE(fs::is_directory(dirTarget + "/inside"));
    EXPECT_FALSE(s.SaveToFile(env.root().file("no/such/folder/out.bin")));
    EXPECT_FALSE(fs::exists(env.root().file("no")));
    // Nothing half-written beside the targets.
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(env.root().path())) {
        const std::string name = e.path().filename();
        // The comparison adds 1 for a name outside the expected folders, so one leftover temporary
        // file makes the count 1.
        entries += name != "config" && name != "registry" && name != "temp" && name != "data" && name != "taken";
    }
    EXPECT_EQ(entries, 0u);
}

}  // namespace
