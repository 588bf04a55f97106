#pragma once
// What the fuzz replay tests share: the seed corpus of a fuzz entry, and a
// short mutation run with a fixed seed, so that a failing run can be repeated.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zt {

// The regular files of the corpus folder (a path below the source tree), sorted.
std::vector<std::string> CorpusFiles(const std::string& relativeFolder);

// runs mutations of the seeds (bytes changed, cut, cut short, or tokens
// inserted; an empty token stands for a NUL), each handed to check, which
// reports a failure itself. seed fixes the run.
void MutationRun(const std::vector<std::string>& seeds, std::uint32_t seed, const std::vector<std::string>& tokens,
                 int runs, const std::function<void(const std::string& input, int run)>& check);

}  // namespace zt
