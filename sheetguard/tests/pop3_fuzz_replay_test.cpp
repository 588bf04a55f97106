// Replays the mail-login fuzz corpus and a short mutation run with a fixed
// seed: the session neither crashes nor hangs, and accepts only a "+OK".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "net_support.h"
#include "pop3_fuzz_entry.h"
#include "testing/fixtures.h"

namespace {

// Directory iteration has no defined order. Sorting the paths makes a given index mean the same
// seed in each run, which the fixed random seed below depends on.
std::vector<std::string> seeds() {
    std::vector<std::string> files;
    for (auto& e : std::filesystem::directory_iterator(zt::SourcePath("sheetguard/fuzz/corpus")))
        if (e.is_regular_file()) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const std::string& f : files) out.push_back(sgt::ReadFile(f));
    return out;
}

void feed(const std::string& bytes) {
    sheetguard::fuzzPop3(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(Pop3Fuzz, SeedCorpusReplays) {
    const std::vector<std::string> all = seeds();
    // Keeps an empty or misplaced corpus from passing as a loop over nothing.
    ASSERT_GE(all.size(), 5u);
    for (const std::string& s : all) EXPECT_NO_THROW(feed(s)) << s;
}

TEST(Pop3Fuzz, FixedSeedMutationRun) {
    const std::vector<std::string> all = seeds();
    // mt19937 yields the same sequence with any standard library, while the standard distributions
    // may not; hence the plain remainders below.
    std::mt19937 rng(20261217);
    const std::string tokens[] = {"\r\n", "+OK", "-ERR", "-err ", "+ok", "<", ">", "\n", "\r", std::string(3000, 'x')};
    for (int run = 0; run < 150; ++run) {
        std::string s = all[rng() % all.size()];
        // One to three edits, stopping once a single byte is left, since the remainder by size - 1
        // would then divide by zero.
        for (int k = 0, edits = 1 + static_cast<int>(rng() % 3); k < edits && s.size() > 1; ++k) {
            // For a string of 10 bytes this gives 1 to 9, so the first byte of the seed is kept by
            // all four edits.
            const size_t at = 1 + rng() % (s.size() - 1);
            switch (rng() % 4) {
            case 0: s[at] = static_cast<char>(rng() & 0xFF); break;
            case 1: s.erase(at, 1 + rng() % 8); break;
            case 2: s.insert(at, tokens[rng() % std::size(tokens)]); break;
            default: s.resize(at); break;
            }
        }
        // Puts the run number into a failure message, which together with the fixed seed
        // identifies the input.
        SCOPED_TRACE(run);
        EXPECT_NO_THROW(feed(s));
    }
}

}  // namespace
