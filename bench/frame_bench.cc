// The provider frame's hot path against its baseline, in one run:
//
//   BM_RoundTrip_GetSupportedLanguages  ProviderHost::Send of ORV_GET_SUPPORTED_LANGUAGES
//       to the real provider library: orv_Receive (checks, copy, post) -> the
//       provider's main thread -> language dispatch -> OrvGetSupportedLanguages ->
//       the broker callback (correlatorID routing, copy) -> the waiting sender;
//   BM_Baseline_CopyPostCallback  the same block sizes through CopyPostLoop:
//       malloc + memcpy, PostThreadMessage to a GetMessage thread, a callback that
//       copies the confirmation back and wakes the sender the same way.
//
// Each runs with one sender thread and with eight (one serving thread in both
// cases, so eight show the contention on the queue and the waits). The ratio of
// the two is printed at the end (RatioReporter).
//
// The landscape is made and the provider loaded once, before any timing; the
// first request (which runs provider initialisation) and a few thousand more go
// through both paths before the benchmarks start, and each benchmark warms up
// again for a moment (bench_main.h). Tracing is off: the ORV_DEBUG_* variables are removed from
// the environment before the provider is loaded.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/copy_post_loop.h"
#include "bench/bench_main.h"
#include "bench/ratio_reporter.h"
#include "broker/provider_host.h"
#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/requests.h"
#include "tests/landscape_fixture.h"

namespace orv::bench {
namespace {

constexpr const char* kRoundTrip = "BM_RoundTrip_GetSupportedLanguages";
constexpr const char* kBaseline = "BM_Baseline_CopyPostCallback";

constexpr int kWarmUpRequests = 2000;
constexpr std::chrono::milliseconds kTimeout{10000};  // what SendOptions gives by default

// The trace facility's variables; with none of them set the provider traces nothing.

// Everything the benchmarks share, made before the first one runs.
struct Session {
  std::unique_ptr<e2e::Landscape> landscape;
  broker::ProviderHost host;
  std::vector<uint8_t> request;
  std::vector<uint8_t> confirmation;  // the provider's answer, which the baseline sends back
  std::unique_ptr<CopyPostLoop> baseline;

  ~Session() {
    if (baseline) baseline->Stop();
    host.Unload();  // before the landscape goes
    landscape.reset();
  }
};

Session* g_session = nullptr;


Status CheckConfirmation(const std::vector<uint8_t>& block) {
  const auto header = protocol::ReadHeader(protocol::ByteView(block.data(), block.size()));
  if (!header) return Status::InvalidArgument("the confirmation has no header");
  if (header->returnCode != protocol::ORV_SUCCESS)
    return Status::InvalidArgument("the confirmation has returnCode " + std::to_string(header->returnCode));
  if (header->commandId != protocol::ORV_GET_SUPPORTED_LANGUAGES)
    return Status::InvalidArgument("the confirmation answers command " + std::to_string(header->commandId));
  return Status::Ok();
}

Status OpenSession(std::unique_ptr<Session>* out) {
  auto s = std::make_unique<Session>();
  Status st = e2e::Landscape::Make({}, &s->landscape);
  if (!st.ok()) return st;
  st = s->host.Load(s->landscape->providerPath());
  if (!st.ok()) return Status::IoError("loading " + s->landscape->providerPath() + ": " + st.ToString());

  s->request = protocol::GetSupportedLanguagesRequest().Finish();
  broker::SendOptions options;
  options.timeout = kTimeout;
  broker::Exchange x;
  for (int i = 0; i < kWarmUpRequests; ++i) {
    st = s->host.Send(s->request, options, &x);
    if (!st.ok()) return Status::IoError("warm-up request " + std::to_string(i) + ": " + st.ToString());
  }
  st = CheckConfirmation(x.confirmation);
  if (!st.ok()) return st;
  s->confirmation = x.confirmation;

  st = CopyPostLoop::Start(s->confirmation, &s->baseline);
  if (!st.ok()) return st;
  std::vector<uint8_t> answer;
  for (int i = 0; i < kWarmUpRequests; ++i) {
    st = s->baseline->RoundTrip(protocol::ByteView(s->request.data(), s->request.size()), kTimeout, &answer);
    if (!st.ok()) return Status::IoError("warm-up of the baseline: " + st.ToString());
  }
  *out = std::move(s);
  return Status::Ok();
}

// The block sizes, shown beside each figure so that a reader sees they match.
void ReportSizes(benchmark::State& state, size_t request, size_t confirmation) {
  state.SetItemsProcessed(state.iterations());
  state.counters["req_bytes"] = benchmark::Counter(static_cast<double>(request), benchmark::Counter::kAvgThreads);
  state.counters["cnf_bytes"] =
      benchmark::Counter(static_cast<double>(confirmation), benchmark::Counter::kAvgThreads);
}

void BM_RoundTrip_GetSupportedLanguages(benchmark::State& state) {
  Session& s = *g_session;
  broker::SendOptions options;
  options.timeout = kTimeout;
  broker::Exchange x;
  for (auto _ : state) {
    const Status st = s.host.Send(s.request, options, &x);
    if (!st.ok()) {
      state.SkipWithError(st.ToString().c_str());
      break;
    }
  }
  if (x.confirmation.size() != s.confirmation.size()) state.SkipWithError("the confirmation changed size");
  ReportSizes(state, s.request.size(), x.confirmation.size());
}

void BM_Baseline_CopyPostCallback(benchmark::State& state) {
  Session& s = *g_session;
  const protocol::ByteView request(s.request.data(), s.request.size());
  std::vector<uint8_t> confirmation;
  for (auto _ : state) {
    const Status st = s.baseline->RoundTrip(request, kTimeout, &confirmation);
    if (!st.ok()) {
      state.SkipWithError(st.ToString().c_str());
      break;
    }
  }
  ReportSizes(state, s.request.size(), confirmation.size());
}

// Both benchmarks take the same settings. Real time: the work happens on other
// threads than the sender's, so the sender's CPU time says little.
void Register() {
  for (int threads : {1, 8}) {
    for (auto [name, fn] : {std::pair{kBaseline, &BM_Baseline_CopyPostCallback},
                            std::pair{kRoundTrip, &BM_RoundTrip_GetSupportedLanguages}}) {
      benchmark::RegisterBenchmark(name, fn)->Threads(threads)->UseRealTime()->Unit(benchmark::kMicrosecond);
    }
  }
}

}  // namespace
}  // namespace orv::bench

int main(int argc, char** argv) {
  using namespace orv::bench;
  std::string format;
  if (!InitializeBench("frame_bench", argc, argv, &format)) return 1;
  std::unique_ptr<Session> session;
  const orv::Status st = OpenSession(&session);
  if (!st.ok()) return SetUpFailed("frame_bench", st);
  g_session = session.get();
  benchmark::AddCustomContext("provider", session->landscape->providerPath());
  benchmark::AddCustomContext("request_bytes", std::to_string(session->request.size()));
  benchmark::AddCustomContext("confirmation_bytes", std::to_string(session->confirmation.size()));

  Register();
  RunWithRatios(format, {{kRoundTrip, kBaseline}});

  g_session = nullptr;
  session.reset();
  return 0;
}
