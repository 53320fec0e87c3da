// Runs the registered benchmarks and prints, after the usual table, one line
// "ratio NAME VALUE" per pair: the measured time of a benchmark over the time
// of its reference.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // Without colours, so that every "ratio" line starts its line.
  CollectingReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        times[r.benchmark_name()] = r.GetAdjustedRealTime();
        // Also under the bare name, which a fixed iteration count or the
        // real-time option would otherwise lengthen ("/iterations:1/real_time").
        times.emplace(r.run_name.function_name, r.GetAdjustedRealTime());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// pairs: {ratio name, {benchmark, reference}}
inline int run_with_ratios(int argc, char** argv,
                           const std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& pairs) {
  benchmark::Initialize(&argc, argv);
  CollectingReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  for (const auto& p : pairs) {
    auto a = rep.times.find(p.second.first);
    auto b = rep.times.find(p.second.second);
    if (a != rep.times.end() && b != rep.times.end() && b->second > 0) {
      std::printf("ratio %s %.3f\n", p.first.c_str(), a->second / b->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
