/*
 * Wraps a benchmark program's own preparation: InitializeBench comes first, so that the tracing
 * variables are gone before the caller loads what it measures, then RunWithRatios does the run and
 * shuts the library down.
 */
#include "bench/bench_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace orv::bench {
namespace {

constexpr const char* kDefaultFlags[] = {
    "--benchmark_repetitions=5",
    "--benchmark_min_time=0.3",
    "--benchmark_min_warmup_time=0.2",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_display_aggregates_only=true",
};

constexpr const char* kTraceVariables[] = {"ORV_DEBUG_LEVEL",     "ORV_DEBUG_CATEGORY", "ORV_DEBUG_THREADID",
                                           "ORV_DEBUG_TO_SCREEN", "ORV_DEBUG_TO_FILE",  "ORV_DEBUG_FILENAME"};

}  // namespace

bool InitializeBench(const char* name, int argc, char** argv, std::string* format) {
  std::vector<char*> args(argv, argv + argc);
  // Each insert goes right after the program name, so the table ends up reversed: with no caller
  // arguments, args[1] is the aggregates flag and args[5] the repetitions.
  for (const char* flag : kDefaultFlags) args.insert(args.begin() + 1, const_cast<char*>(flag));
  args.push_back(nullptr);
  int count = static_cast<int>(args.size()) - 1;
  *format = RatioReporter::FormatFromArguments(count, args.data());
  // Initialize removes the flags it knows from args and lowers count, so the format is read before
  // it and anything left is unrecognised.
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
  for (const char* variable : kTraceVariables) {
    if (std::getenv(variable)) {
      std::fprintf(stderr, "%s: %s is unset for this run (tracing off)\n", name, variable);
      unsetenv(variable);
    }
  }
  return true;
}

void RunWithRatios(const std::string& format, std::vector<RatioReporter::Pair> pairs) {
  RatioReporter reporter(format, std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

int SetUpFailed(const char* name, const Status& status) {
  std::fprintf(stderr, "%s: %s\n", name, status.ToString().c_str());
  return 1;
}

}  // namespace orv::bench
