#pragma once
// The common ending of every benchmark program: the console table, then one
// line per ratio of our path against its baseline measured in the same run,
// with its goal. A benchmark that fails (SkipWithError), a ratio whose two
// sides are not both measured, a ratio or figure that misses its goal, or a
// failed check makes the program exit 1, and `make bench` with it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pelvaro::benchmarks {

// The middle value of a set of timings (0 for none).
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Runs the sides in turns, `rounds` times a block of `per_block` calls of
// each, so that a busy spell of a shared machine falls on all of them;
// answers each side's median block, in seconds per call. A call that
// answers false ends the run: the result is then empty.
inline std::vector<double> in_turns(int rounds, int per_block, const std::vector<std::function<bool()>>& sides) {
  std::vector<std::vector<double>> blocks(sides.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t s = 0; s < sides.size(); ++s) {
      const auto start = std::chrono::steady_clock::now();
      for (int k = 0; k < per_block; ++k) {
        if (!sides[s]()) return {};
      }
      blocks[s].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / per_block);
    }
  }
  std::vector<double> out;
  for (auto& b : blocks) out.push_back(median(std::move(b)));
  return out;
}

class Report : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "mean") continue;
      const std::string name = r.run_name.str();
      if (r.error_occurred) {
        failures_.push_back(name + ": " + r.error_message);
        continue;
      }
      seconds_[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      cpu_seconds_[name] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Seconds per iteration of the first benchmark whose name starts with
  // `prefix`; 0 when none ran.
  double seconds(std::string_view prefix) const { return first(seconds_, prefix); }
  // The same for the CPU time of the benchmark's own thread: beside the wall
  // clock it tells how much of a slow run was waiting on a busy machine.
  double cpu_seconds(std::string_view prefix) const { return first(cpu_seconds_, prefix); }

  // "ratio <label>: 1.23 (goal <= 1.50: met)", without the goal when it is 0.
  // Either side missing is a failure.
  void ratio(std::string_view label, double ours, double baseline, double goal = 0) {
    if (ours <= 0 || baseline <= 0) {
      fail(std::string("ratio ") + std::string(label) + ": not measured");
      return;
    }
    const double r = ours / baseline;
    std::printf("ratio %.*s: %.2f", static_cast<int>(label.size()), label.data(), r);
    if (goal > 0) std::printf(" (goal <= %.2f: %s)", goal, r <= goal ? "met" : "NOT MET");
    std::printf("\n");
    if (goal > 0 && !(r <= goal)) {
      fail(fmt_goal("ratio " + std::string(label), r, "", goal));
    }
  }

  // A figure on its own line, with its goal ("<= goal <unit>"); a figure
  // above its goal is a failure.
  void figure(std::string_view label, double value, std::string_view unit, double goal) {
    std::printf("%.*s: %.2f %.*s (goal <= %.2f: %s)\n", static_cast<int>(label.size()), label.data(), value,
                static_cast<int>(unit.size()), unit.data(), goal, value <= goal ? "met" : "NOT MET");
    if (!(value <= goal)) fail(fmt_goal(std::string(label), value, unit, goal));
  }

  void fail(std::string why) { failures_.push_back(std::move(why)); }

  // Lists the failures; 1 when there were any.
  int finish() const {
    for (const auto& f : failures_) std::fprintf(stderr, "FAILED %s\n", f.c_str());
    std::fflush(stdout);
    return failures_.empty() ? 0 : 1;
  }

 private:
  static std::string fmt_goal(const std::string& what, double value, std::string_view unit, double goal) {
    char text[96];
    std::snprintf(text, sizeof text, ": %.2f%s%.*s, goal <= %.2f (NOT MET)", value, unit.empty() ? "" : " ",
                  static_cast<int>(unit.size()), unit.data(), goal);
    return what + text;
  }
  static double first(const std::map<std::string, double>& times, std::string_view prefix) {
    for (const auto& [name, s] : times) {
      if (name.starts_with(prefix)) return s;
    }
    return 0.0;
  }
  std::map<std::string, double> seconds_;
  std::map<std::string, double> cpu_seconds_;
  std::vector<std::string> failures_;
};

}  // namespace pelvaro::benchmarks
