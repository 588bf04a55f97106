// The files of a backup's contents list: only a regular file at the path is
// read, never one behind a link, and nothing at the path (a FIFO without a
// writer) makes the list wait.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "admin/content_list.h"
#include "testing/fixtures.h"

namespace ht {
namespace {

TEST(ContentListFiles, OnlyARegularFileIsListedAndNeverThroughALink) {
    zt::TempDir dir;
    zt::WriteFile(dir.file("a.dxf"), "drawing");
    ASSERT_EQ(::symlink(dir.file("a.dxf").c_str(), dir.file("link.dxf").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        bool listed;
    } cases[] = {
        {dir.file("a.dxf"), true},  {dir.file("link.dxf"), false}, {dir.file("fifo"), false},
        {dir.path(), false},        {dir.file("missing"), false},
    };
    helm::ContentList list;
    for (const auto& c : cases) EXPECT_EQ(list.AddFile(c.path, c.path, c.path), c.listed) << c.path;
    EXPECT_EQ(list.Files(), (std::vector<std::pair<std::string, std::string>>{{dir.file("a.dxf"), dir.file("a.dxf")}}));
}

}  // namespace
}  // namespace ht
