// Replays the fuzz corpora and short mutation runs with fixed seeds through
// the fuzz entries: every DXF input ends in a database or in DxfError, and
// every menu source gives a menu group whose macros hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "dxf_fuzz_entry.h"
#include "mns_fuzz_entry.h"
#include "test_util.h"
#include "testing/fixtures.h"
#include "testing/fuzz_replay.h"

namespace {

std::vector<std::string> corpus() {
    std::vector<std::string> files;
    for (auto& e : std::filesystem::directory_iterator(zt::SourcePath("platform/cad/fuzz/corpus"))) {
        if (e.is_regular_file()) files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void feed(const std::string& bytes) {
    cad::fuzzDxf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(DxfFuzz, SeedCorpusReplays) {
    std::vector<std::string> files = corpus();
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        EXPECT_NO_THROW(feed(cadtest::readFile(f)));
    }
}

TEST(DxfFuzz, FixedSeedMutationRun) {
    std::vector<std::string> seeds;
    for (const std::string& f : corpus()) seeds.push_back(cadtest::readFile(f));
    std::mt19937 rng(20240611);
    const char* tokens[] = {"\n0\n", "\n10\n", "\n91\n99999\n", "\n66\n1\n", "\nSEQEND\n", "\n102\n{ACAD_REACTORS\n",
                            "\n1001\nX\n", "\n-1\n", "\n1e999\n", "\nnan\n", "\\U+D800", "\xC3", "\n330\nFFFFFFFFFFFFFFFFF\n"};
    for (int run = 0; run < 400; ++run) {
        std::string s = seeds[rng() % seeds.size()];
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits && !s.empty(); ++k) {
            size_t at = rng() % s.size();
            switch (rng() % 4) {
            case 0: s[at] = static_cast<char>(rng() & 0xFF); break;
            case 1: s.erase(at, 1 + rng() % 16); break;
            case 2: s.insert(at, tokens[rng() % std::size(tokens)]); break;
            default: s.resize(at); break;
            }
        }
        SCOPED_TRACE(run);
        EXPECT_NO_THROW(feed(s));
    }
}

// The menu source parser of the host's menus: every seed and every mutation
// gives a menu group whose macros hold: each leading cancel a cancel line,
// no line holding an Enter.
namespace {

int feedMenuSource(const std::string& bytes) {
    return cad::fuzzMenuSource(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(MenuSourceFuzz, SeedCorpusReplays) {
    std::vector<std::string> files = zt::CorpusFiles("platform/cad/fuzz/mns_corpus");
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        EXPECT_EQ(feedMenuSource(cadtest::readFile(f)), 0);
    }
}

TEST(MenuSourceFuzz, FixedSeedMutationRun) {
    std::vector<std::string> seeds;
    for (const std::string& f : zt::CorpusFiles("platform/cad/fuzz/mns_corpus")) seeds.push_back(cadtest::readFile(f));
    const std::vector<std::string> tokens = {"\n***POP",  "\n***TOOLBARS\n", "\n**", "[--]", "[->", "[<-", "^C^C",
                                             ";;;",       "\\",              "\r\n", "_Button(\"", "\",", "",
                                             "\n[Zunro]", "\xE7\x9B\x96",    "\xC3"};
    zt::MutationRun(seeds, 20240611u, tokens, 400, [](const std::string& input, int run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(feedMenuSource(input), 0);
    });
}
