// The start of every benchmark program: this project's default settings ahead of
// the caller's arguments (which win, coming later), tracing switched off, and
// the output format the ratio reporter needs to know.
//
// Defaults: five repetitions of at least 0.3 s after 0.2 s of warm-up, in random
// interleaved order (a drift of the machine touches a benchmark and its baseline
// alike), statistics only on the console (docs/benchmarks.md).
#ifndef ORV_BENCH_BENCH_MAIN_H_
#define ORV_BENCH_BENCH_MAIN_H_

#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "util/status.h"

namespace orv::bench {

// Initialises Google Benchmark for program `name`; false (after it reported
// why) when an argument is not recognised. `format` gets the output format.
bool InitializeBench(const char* name, int argc, char** argv, std::string* format);

// Runs every registered benchmark, prints the ratios of `pairs` at the end, and
// shuts Google Benchmark down.
void RunWithRatios(const std::string& format, std::vector<RatioReporter::Pair> pairs);

// Reports a set-up that failed ("name: status" on stderr); returns the
// program's exit code.
int SetUpFailed(const char* name, const Status& status);

}  // namespace orv::bench

#endif  // ORV_BENCH_BENCH_MAIN_H_
