// Replays the placement-record fuzz corpus and a short mutation run with a
// fixed seed through the fuzz entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pt_fuzz_entry.h"
#include "testing/fixtures.h"

namespace {

std::vector<std::string> corpus() {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(zt::SourcePath("sigil/fuzz/corpus")))
        if (e.is_regular_file()) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

int feed(const std::string& bytes) {
    return sigil::fuzzPlacementRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(PlacementRecordFuzz, SeedCorpusReplays) {
    const auto files = corpus();
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) EXPECT_EQ(feed(zt::ReadFile(f)), 0) << f;
}

TEST(PlacementRecordFuzz, FixedSeedMutationRun) {
    std::vector<std::string> seeds;
    for (const auto& f : corpus()) seeds.push_back(zt::ReadFile(f));
    std::mt19937 rng(20240612);
    const char* tokens[] = {" ", "\r\n", "-", "+", ".", "e", "E-", "0x", "inf", "nan(", "99999999999999999999",
                            "1e308", "\t", "" /* a NUL */, "\xA1\xA1", ",", "1.5"};
    for (int run = 0; run < 2000; ++run) {
        std::string s = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits; ++k) {
            const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
            switch (rng() % 4) {
            case 0:
                if (!s.empty()) s[at % s.size()] = static_cast<char>(rng() & 0xFF);
                break;
            case 1:
                if (!s.empty()) s.erase(at % s.size(), 1 + rng() % 8);
                break;
            case 2: {
                const char* t = tokens[rng() % std::size(tokens)];
                s.insert(at, *t ? std::string(t) : std::string(1, '\0'));
                break;
            }
            default: s.resize(at); break;
            }
        }
        EXPECT_EQ(feed(s), 0) << "run " << run << ": " << s;
    }
}

}  // namespace
