#pragma once
// The medians of a Google Benchmark run's repetitions, by name
// ("BM_Name/arg"), in seconds an iteration, for the goals of goals.h; a run
// that failed is kept apart.
#include <benchmark/benchmark.h>

#include "goals.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zb {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            if (r.error_occurred) failed.insert(name);
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && r.iterations > 0)
                seconds[name] = r.real_accumulated_time / double(r.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of the run, -1 when it failed or was not run with repetitions.
    double median(const std::string& name) const {
        if (failed.count(name)) return -1;
        const auto at = seconds.find(name);
        return at == seconds.end() ? -1 : at->second;
    }

    std::map<std::string, double> seconds;
    std::set<std::string> failed;
};

// Runs the registered benchmarks and judges their medians: the exit status
// of a benchmark's main.
inline int RunAndJudge(int argc, char** argv, const std::string& bench,
                       const std::function<void(const MedianReporter&, Goals&)>& judge) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Goals goals(bench);
    judge(reporter, goals);
    benchmark::Shutdown();
    return goals.ExitCode();
}

}  // namespace zb
