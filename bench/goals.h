#pragma once
// What every benchmark with a goal shares: two sides timed in turns, so that
// load on the machine falls on both alike, their medians, and the goals of a
// run, each printed with its figure, which decide the exit status.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace zb {

// Fewer timings than this make a median of chance.
inline constexpr int kMinRounds = 5;

inline double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What a side is timed by: the clock on the wall, or this process's processor
// time (steadier on a shared machine, for work that never waits).
enum class Measure { Wall, Cpu };

inline double Now(Measure m) {
    if (m == Measure::Wall)
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Seconds one call of fn takes; fn returns false when it failed.
inline double SecondsOf(const std::function<bool()>& fn, bool& ok, Measure m = Measure::Wall) {
    const double start = Now(m);
    ok = fn() && ok;
    return Now(m) - start;
}

struct Paired {
    double a = -1, b = -1;  // the medians, seconds
    bool ok = true;         // every call of either side succeeded
    double ratio() const { return a > 0 && b > 0 ? a / b : -1; }
};

// a and b called in turns, rounds times each (at least kMinRounds), each
// call timed; before each call prepare(whether a comes next) runs untimed.
// The side that goes first changes every round: what one call leaves to the
// next (dirty pages, a server's flush) falls on both alike.
inline Paired AlternateWith(int rounds, const std::function<bool()>& a, const std::function<bool()>& b,
                            const std::function<void(bool)>& prepare, Measure m = Measure::Wall) {
    rounds = std::max(rounds, kMinRounds);
    std::vector<double> ta, tb;
    Paired p;
    for (int i = 0; i < rounds && p.ok; ++i) {
        for (int call = 0; call < 2 && p.ok; ++call) {
            const bool isA = (call == 0) == (i % 2 == 0);
            if (prepare) prepare(isA);
            (isA ? ta : tb).push_back(SecondsOf(isA ? a : b, p.ok, m));
        }
    }
    p.a = Median(ta);
    p.b = Median(tb);
    return p;
}

// The same with a prepare that is alike for both sides.
inline Paired Alternate(int rounds, const std::function<bool()>& a, const std::function<bool()>& b,
                        const std::function<void()>& prepare = {}, Measure m = Measure::Wall) {
    return AlternateWith(
        rounds, a, b, [&](bool) { if (prepare) prepare(); }, m);
}

// ZUNRO_BENCH_GOAL_SCALE multiplies every limit: 0 makes each goal
// impossible, so that a run shows its goals are judged and named.
inline double GoalScale() {
    const char* s = std::getenv("ZUNRO_BENCH_GOAL_SCALE");
    if (!s || !*s) return 1;
    char* end = nullptr;
    const double f = std::strtod(s, &end);
    return end && *end == 0 && f >= 0 ? f : 1;
}

// The goals of one run.
class Goals {
public:
    explicit Goals(std::string bench) : m_bench(std::move(bench)) {}

    // value (in unit) at most limit; a value below 0 was not measured and
    // misses.
    bool AtMost(const std::string& what, double value, double limit, const char* unit = "x") {
        limit *= GoalScale();
        const bool met = value >= 0 && value <= limit;
        if (value < 0) std::printf("%s: %s not measured: GOAL MISSED\n", m_bench.c_str(), what.c_str());
        else
            std::printf("%s: %s %.2f%s (goal <= %.2f%s)%s\n", m_bench.c_str(), what.c_str(), value, unit, limit,
                        unit, met ? "" : ": GOAL MISSED");
        if (!met) m_missed.push_back(what);
        return met;
    }
    // Something that must hold for the figures to mean anything.
    bool Holds(const std::string& what, bool held) {
        if (!held) {
            std::printf("%s: %s: GOAL MISSED\n", m_bench.c_str(), what.c_str());
            m_missed.push_back(what);
        }
        return held;
    }
    bool met() const { return m_missed.empty(); }
    // The last line names what was missed; 0 when every goal was met.
    int ExitCode() const {
        if (m_missed.empty()) {
            std::printf("%s: every goal met\n", m_bench.c_str());
            std::fflush(stdout);
            return 0;
        }
        std::string list;
        for (const auto& m : m_missed) list += (list.empty() ? "" : "; ") + m;
        std::printf("%s: goals missed: %s\n", m_bench.c_str(), list.c_str());
        std::fflush(stdout);
        return 1;
    }

private:
    std::string m_bench;
    std::vector<std::string> m_missed;
};

}  // namespace zb
