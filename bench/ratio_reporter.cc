/*
 * Passes benchmark runs on to the wrapped reporter and keeps a time and a spread for each function
 * name and thread count. ReportRuns fills that map through Remember, and Finalize reads it once
 * the runs are over. A pair is printed only for thread counts at which both sides left a usable
 * time.
 */
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace orv::bench {
namespace {

// Repetitions that differ by more than this (coefficient of variation) make a
// ratio that another run will not repeat.
constexpr double kUnsteady = 0.10;

}  // namespace

RatioReporter::RatioReporter(const std::string& format, std::vector<Pair> pairs) : pairs_(std::move(pairs)) {
  json_ = format == "json";
  if (json_) inner_ = std::make_unique<benchmark::JSONReporter>();
  else inner_ = std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_Tabular);
}

std::string RatioReporter::FormatFromArguments(int argc, char** argv) {
  // The array's size counts the closing NUL, hence the "- 1": "--benchmark_format=json" yields
  // "json". If the flag is repeated, the last one wins.
  static const char kFlag[] = "--benchmark_format=";
  std::string format = "console";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) format = argv[i] + sizeof kFlag - 1;
  return format;
}

bool RatioReporter::ReportContext(const Context& context) {
  // Handed over here rather than in the constructor, so that streams set on this reporter after
  // construction still reach the wrapped one before it writes.
  inner_->SetOutputStream(&GetOutputStream());
  inner_->SetErrorStream(&GetErrorStream());
  return inner_->ReportContext(context);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  inner_->ReportRuns(runs);
  for (const Run& run : runs) Remember(run);
}

void RatioReporter::Remember(const Run& run) {
  if (run.error_occurred) return;
  // The name is the bare function name, without suffixes such as "/real_time", so it matches the
  // names given in the pairs.
  Figure& f = figures_[{run.run_name.function_name, static_cast<int>(run.threads)}];
  if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "cv") {
    f.cv = run.real_accumulated_time;  // a fraction, not a time
    return;
  }
  const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
  if (run.run_type == Run::RT_Aggregate && !median) return;
  // A median, once there, wins over the single repetitions it sums up.
  if (f.fromMedian && !median) return;
  // The adjusted time is in the run's own unit, so it is brought to nanoseconds: 2.5 ms / 1e3 *
  // 1e9 = 2,500,000. Without a median, the last repetition stands.
  f.nanoseconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
  f.fromMedian = median;
}

void RatioReporter::Finalize() {
  // The wrapped reporter finishes first, so the table follows its complete output.
  inner_->Finalize();
  PrintRatios(json_ ? GetErrorStream() : GetOutputStream());
}

void RatioReporter::PrintRatios(std::ostream& out) const {
  for (const Pair& p : pairs_) {
    bool header = false;
    for (const auto& [key, measured] : figures_) {
      if (key.first != p.measured) continue;
      auto base = figures_.find({p.baseline, key.second});
      // An entry may hold no time, for instance when only its cv was recorded; skipping zero also
      // protects the division below.
      if (base == figures_.end() || base->second.nanoseconds <= 0) continue;
      if (!header) {
        out << "\nratio " << p.measured << " / " << p.baseline << " (real time per iteration"
            << (measured.fromMedian ? ", medians" : "") << ")\n";
        header = true;
      }
      char line[200];
      int n = std::snprintf(line, sizeof line, "  threads:%-3d %10.2f us / %8.2f us = %6.2f", key.second,
                            measured.nanoseconds / 1000, base->second.nanoseconds / 1000,
                            measured.nanoseconds / base->second.nanoseconds);
      // The less steady side decides: 4% against 12% marks the row, and both figures are shown.
      // Single runs keep a cv of 0 and are not marked.
      const double cv = std::max(measured.cv, base->second.cv);
      if (cv > kUnsteady && n > 0 && static_cast<size_t>(n) < sizeof line)
        std::snprintf(line + n, sizeof line - n, "   unsteady: cv %.0f%% / %.0f%%", measured.cv * 100,
                      base->second.cv * 100);
      out << line << "\n";
    }
  }
  out.flush();
}

}  // namespace orv::bench
