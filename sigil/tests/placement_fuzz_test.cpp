// Replays the placement-record fuzz corpus and a short mutation run with a
// fixed seed through the fuzz entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pt_fuzz_entry.h"
#include "testing/fixtures.h"
#include "testing/fuzz_replay.h"

namespace {

// Passes the length explicitly, so bytes after a NUL inside the input still reach the entry.
int feed(const std::string& bytes) {
    return sigil::fuzzPlacementRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(PlacementRecordFuzz, SeedCorpusReplays) {
    const auto files = zt::CorpusFiles("sigil/fuzz/corpus");
    // With an empty corpus the loop below would check nothing and the test would pass.
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) EXPECT_EQ(feed(zt::ReadFile(f)), 0) << f;
}

TEST(PlacementRecordFuzz, FixedSeedMutationRun) {
    std::vector<std::string> seeds;
    for (const auto& f : zt::CorpusFiles("sigil/fuzz/corpus")) seeds.push_back(zt::ReadFile(f));
    ASSERT_FALSE(seeds.empty());
    const std::vector<std::string> tokens = {" ", "\r\n", "-", "+", ".", "e", "E-", "0x", "inf", "nan(",
                                             "99999999999999999999", "1e308", "\t", "" /* a NUL */, "\xA1\xA1",
                                             ",", "1.5"};
    // The fixed seed makes the 2000 runs repeatable, so the run number and input in a failure
    // message are enough to find the case again. An input counts as handled when the entry returns
    // 0.
    zt::MutationRun(seeds, 20240612, tokens, 2000,
                    [](const std::string& s, int run) { EXPECT_EQ(feed(s), 0) << "run " << run << ": " << s; });
}

}  // namespace
