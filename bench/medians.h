#pragma once
// The medians a benchmark's verdict is taken from.
#include <benchmark/benchmark.h>

#include <string>

namespace benchmedians {

// The name of a run that is the median over its repetitions, without its
// iterations and repeats ("What/setup"); "" for every other run.
inline std::string MedianName(const benchmark::BenchmarkReporter::Run& r) {
    using Run = benchmark::BenchmarkReporter::Run;
    if (r.error_occurred || r.iterations <= 0) return {};
    if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") return {};
    std::string name = r.run_name.str();
    if (auto at = name.find("/iterations:"); at != std::string::npos) name.erase(at);
    if (auto at = name.find("/repeats:"); at != std::string::npos) name.erase(at);
    return name;
}

// Its time per iteration, in seconds.
inline double Seconds(const benchmark::BenchmarkReporter::Run& r) {
    return r.real_accumulated_time / double(r.iterations);
}

}  // namespace benchmedians
