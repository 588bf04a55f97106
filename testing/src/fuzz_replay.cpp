/*
 * Supplies repeatable inputs for fuzz-style checks: one function lists the regular files of a
 * corpus folder, the other hands a callback seeded random mutations of the given strings.
 */
#include "testing/fuzz_replay.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "testing/fixtures.h"

namespace zt {

std::vector<std::string> CorpusFiles(const std::string& relativeFolder) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(SourcePath(relativeFolder)))
        if (e.is_regular_file()) files.push_back(e.path().string());
    // Directory iteration has no set order; sorting gives the same list on each run.
    std::sort(files.begin(), files.end());
    return files;
}

void MutationRun(const std::vector<std::string>& seeds, std::uint32_t seed, const std::vector<std::string>& tokens,
                 int runs, const std::function<void(const std::string&, int)>& check) {
    if (seeds.empty() || tokens.empty()) return;
    std::mt19937 rng(seed);
    for (int run = 0; run < runs; ++run) {
        std::string s = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits; ++k) {
            // The position may equal the size: for "abc" it is 0 to 3. An insert at 3 appends,
            // while overwriting and erasing wrap 3 round to 0.
            const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
            switch (rng() % 4) {
            case 0:
                if (!s.empty()) s[at % s.size()] = static_cast<char>(rng() & 0xFF);
                break;
            case 1:
                if (!s.empty()) s.erase(at % s.size(), 1 + rng() % 8);
                break;
            case 2: {
                const std::string& t = tokens[rng() % tokens.size()];
                s.insert(at, t.empty() ? std::string(1, '\0') : t);
                break;
            }
            // The position is at most the size, so this shortens the string or leaves it alone.
            default: s.resize(at); break;
            }
        }
        check(s, run);
    }
}

}  // namespace zt
