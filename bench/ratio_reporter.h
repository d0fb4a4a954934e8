// RatioReporter: a Google Benchmark reporter that passes every run to the
// reporter it wraps (console or JSON) and, at the end, prints how many times
// slower each measured benchmark is than its baseline made in the same run:
//
//   ratio BM_RoundTrip_GetSupportedLanguages / BM_Baseline_CopyPostCallback
//     threads:1   20.1 us / 7.9 us = 2.54
//
// Pairs are matched by thread count. With repetitions the medians are compared,
// otherwise the single runs; the times are real (wall-clock) time per iteration.
// A pair whose repetitions vary by more than 10% (cv) is marked "unsteady".
// The table goes to the wrapped reporter's output stream for the console form
// and to its error stream for JSON, so that the JSON stays well formed.
#ifndef ORV_BENCH_RATIO_REPORTER_H_
#define ORV_BENCH_RATIO_REPORTER_H_

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orv::bench {

class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  struct Pair {
    std::string measured;  // function names as registered, e.g. "BM_RoundTrip_GetSupportedLanguages"
    std::string baseline;
  };

  // `format` is "console" or "json" (anything else: console).
  RatioReporter(const std::string& format, std::vector<Pair> pairs);

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

  // The value of --benchmark_format=X among the arguments (before
  // benchmark::Initialize takes them out); "console" when absent.
  static std::string FormatFromArguments(int argc, char** argv);

 private:
  struct Figure {
    double nanoseconds = 0;  // real time per iteration
    bool fromMedian = false;
    double cv = 0;  // coefficient of variation of the repetitions, when there were several
  };
  void Remember(const Run& run);
  void PrintRatios(std::ostream& out) const;

  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
  bool json_ = false;
  std::vector<Pair> pairs_;
  // (function name, threads) -> figure
  std::map<std::pair<std::string, int>, Figure> figures_;
};

}  // namespace orv::bench

#endif  // ORV_BENCH_RATIO_REPORTER_H_
