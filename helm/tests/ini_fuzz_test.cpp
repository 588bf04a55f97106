// Replays the template files' fuzz corpus and a short mutation run with a
// fixed seed through the fuzz entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ini_fuzz_entry.h"
#include "testing/fixtures.h"
#include "testing/fuzz_replay.h"

namespace {

int feed(const std::string& bytes) {
    return helm::fuzzIniStore(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(IniStoreFuzz, SeedCorpusReplays) {
    const auto files = zt::CorpusFiles("helm/fuzz/corpus");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) EXPECT_EQ(feed(zt::ReadFile(f)), 0) << f;
}

TEST(IniStoreFuzz, FixedSeedMutationRun) {
    std::vector<std::string> seeds;
    for (const auto& f : zt::CorpusFiles("helm/fuzz/corpus")) seeds.push_back(zt::ReadFile(f));
    zt::MutationRun(seeds, 20261217,
                    {"[", "]", "=", ";", "#", "\r", "\n", "\r\r\n", "\t", "", "\xA1\xA1", "\xE4\xB8", "[]", "==", " "},
                    2000, [](const std::string& s, int run) { EXPECT_EQ(feed(s), 0) << "run " << run; });
}

}  // namespace
