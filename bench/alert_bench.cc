// Alerts through the whole provider against a bare round trip of the same bytes,
// in one run:
//
//   BM_Alert_ThroughHook     an AMS alert of 640 bytes sent as WM_COPYDATA to the
//       alert hook's window "AMS" (the path amsalert takes): the hook (loaded by
//       the provider) passes it to the provider's window "OrvLDMSProvider", whose
//       thread posts the alert record to the provider's main thread; the main
//       thread converts it (field walk, UID, severity, topology, cooked list),
//       finds the subscriber and hands the indication to the broker's callback,
//       where ProviderHost queues it; the iteration ends when the benchmark has
//       taken the indication (WaitIndication);
//   BM_Alert_ToProviderWindow  the same alert sent to the provider's window
//       directly (amsalert --raw): the hook's hop left out;
//   BM_Baseline_WindowRoundTrip  the same 640 bytes sent to a hidden window of
//       this process whose procedure copies them and answers 1: one WM_COPYDATA
//       round trip through the platform's window transport (a Unix socket), with
//       no conversion and no second thread hop.
//
// The alert is "Printer Manager.Printer Offline" with a location, a severity,
// an IP address and a date and time; the broker subscribed to it with cooked
// alerts. The ratio of each alert path to the baseline is printed at the end.
// The landscape is made and the provider loaded once, before any timing.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/ratio_reporter.h"
#include "broker/provider_host.h"
#include "landesk/hook/ams_alert.h"
#include "landesk/hook/hook_window.h"
#include "platform/queue_thread.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "protocol/alert_records.h"
#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"
#include "tests/landscape_fixture.h"

namespace orv::bench {
namespace {

constexpr const char* kThroughHook = "BM_Alert_ThroughHook";
constexpr const char* kToProvider = "BM_Alert_ToProviderWindow";
constexpr const char* kBaseline = "BM_Baseline_WindowRoundTrip";

constexpr char kEchoClass[] = "BenchEcho";
constexpr char kEchoWindow[] = "Echo";
constexpr std::chrono::milliseconds kTimeout{10000};
constexpr int kWarmUpAlerts = 200;

// The echo window's procedure: copies the data (as the provider's window copies
// an alert into its record) and answers 1.
intptr_t EchoProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message != platform::WM_COPYDATA) return platform::DefWindowProc(window, message, wParam, lParam);
  const auto* cds = reinterpret_cast<const platform::CopyDataStruct*>(lParam);
  auto* copy = static_cast<std::vector<char>*>(platform::GetWindowUserData(window));
  copy->assign(static_cast<const char*>(cds->lpData), static_cast<const char*>(cds->lpData) + cds->cbData);
  return 1;
}

// A thread that owns the echo window and runs its message loop.
class EchoWindow {
 public:
  ~EchoWindow() {
    platform::QuitAndJoin(thread_.get());
    platform::UnregisterWindowClass(kEchoClass).IgnoreError();
  }
  Status Start() {
    Status s = platform::RegisterWindowClass(kEchoClass, &EchoProc);
    if (!s.ok()) return s;
    std::promise<Status> created;
    auto result = created.get_future();
    s = platform::StartThreadWithQueue(
        0,
        [this, &created] {
          platform::WindowHandle window = 0;
          Status made = platform::CreateMessageWindow(kEchoClass, kEchoWindow, &copy_, &window);
          const bool ok = made.ok();
          created.set_value(std::move(made));
          if (!ok) return;
          platform::Message msg;
          while (platform::GetMessage(&msg)) platform::DispatchMessage(msg);
          platform::DestroyMessageWindow(window).IgnoreError();
        },
        &thread_);
    if (!s.ok()) return s;
    return result.get();
  }

 private:
  std::vector<char> copy_;
  std::unique_ptr<platform::Thread> thread_;
};

struct Session {
  std::unique_ptr<e2e::Landscape> landscape;
  broker::ProviderHost host;
  std::string alert;  // 640 bytes
  std::unique_ptr<EchoWindow> echo;

  ~Session() {
    echo.reset();
    host.Unload();  // before the landscape goes
    landscape.reset();
  }
};

Session* g_session = nullptr;

std::string BuildAlert() {
  hook::AmsAlert a;
  a.AddText(hook::kFieldApplicationName, "Printer Manager").IgnoreError();
  a.AddText(hook::kFieldEventName, "Printer Offline").IgnoreError();
  a.AddText(hook::kFieldSeverityText, "Major").IgnoreError();
  a.AddText(hook::kFieldLocation, "ADMIN-PC").IgnoreError();
  a.AddBytes(hook::kFieldIp, {0xC0, 0xA8, 0x01, 0x0A}).IgnoreError();
  a.AddText(hook::kFieldDate, " 16/12/2026").IgnoreError();
  a.AddText(hook::kFieldTime, "10:11:12").IgnoreError();
  std::array<uint8_t, protocol::kAmsAlertSize> bytes{};
  a.Build(&bytes).IgnoreError();
  return std::string(bytes.begin(), bytes.end());
}

// One alert to the window of these names, and its indication taken.
Status SendAlert(Session& s, const char* windowClass, const char* window) {
  intptr_t reply = 0;
  Status st = platform::SendCopyData(windowClass, window, 0, s.alert.data(), s.alert.size(), &reply, kTimeout);
  if (!st.ok()) return st;
  if (reply != 1) return Status::IoError("the window answered " + std::to_string(reply));
  broker::Indication indication;
  return s.host.WaitIndication(kTimeout, &indication);
}

Status OpenSession(std::unique_ptr<Session>* out) {
  auto s = std::make_unique<Session>();
  Status st = e2e::Landscape::Make({}, &s->landscape);
  if (!st.ok()) return st;
  st = s->host.Load(s->landscape->providerPath());
  if (!st.ok()) return Status::IoError("loading " + s->landscape->providerPath() + ": " + st.ToString());
  broker::Exchange x;
  st = s->host.Send(protocol::IndicationSubscribeRequest(0, s->host.callbackRef(), "IntelAMSV1", 1,
                                                         "Printer Manager.Printer Offline")
                        .Finish(),
                    &x);
  if (!st.ok()) return Status::IoError("subscribing: " + st.ToString());
  auto answer = protocol::BlockView::Parse(protocol::ByteView(x.confirmation.data(), x.confirmation.size()));
  const uint32_t result =
      answer ? protocol::layout::alert::subscribe_cnf::kResultCode.GetOr(answer->subfunction(), ~0u) : ~0u;
  if (result != 0) return Status::IoError("the subscription was answered " + std::to_string(result));

  s->alert = BuildAlert();
  for (int i = 0; i < kWarmUpAlerts; ++i) {
    st = SendAlert(*s, hook::kHookWindowClass, hook::kHookWindowName);
    if (!st.ok()) return Status::IoError("warm-up alert " + std::to_string(i) + ": " + st.ToString());
  }
  s->echo = std::make_unique<EchoWindow>();
  st = s->echo->Start();
  if (!st.ok()) return Status::IoError("the echo window: " + st.ToString());
  *out = std::move(s);
  return Status::Ok();
}

void RunAlerts(benchmark::State& state, const char* windowClass, const char* window) {
  Session& s = *g_session;
  for (auto _ : state) {
    const Status st = SendAlert(s, windowClass, window);
    if (!st.ok()) {
      state.SkipWithError(st.ToString().c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Alert_ThroughHook(benchmark::State& state) {
  RunAlerts(state, hook::kHookWindowClass, hook::kHookWindowName);
}

void BM_Alert_ToProviderWindow(benchmark::State& state) {
  RunAlerts(state, hook::kProviderWindowClass, hook::kProviderWindowName);
}

void BM_Baseline_WindowRoundTrip(benchmark::State& state) {
  Session& s = *g_session;
  for (auto _ : state) {
    intptr_t reply = 0;
    const Status st = platform::SendCopyData(kEchoClass, kEchoWindow, 0, s.alert.data(), s.alert.size(), &reply, kTimeout);
    if (!st.ok() || reply != 1) {
      state.SkipWithError(st.ok() ? "the echo window did not answer 1" : st.ToString().c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// Real time: the work happens in other threads than the sender's.
void Register() {
  for (auto [name, fn] : {std::pair{kBaseline, &BM_Baseline_WindowRoundTrip},
                          std::pair{kToProvider, &BM_Alert_ToProviderWindow},
                          std::pair{kThroughHook, &BM_Alert_ThroughHook}}) {
    benchmark::RegisterBenchmark(name, fn)->UseRealTime()->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace
}  // namespace orv::bench

int main(int argc, char** argv) {
  using namespace orv::bench;
  std::string format;
  if (!InitializeBench("alert_bench", argc, argv, &format)) return 1;
  std::unique_ptr<Session> session;
  const orv::Status st = OpenSession(&session);
  if (!st.ok()) return SetUpFailed("alert_bench", st);
  g_session = session.get();
  benchmark::AddCustomContext("provider", session->landscape->providerPath());
  benchmark::AddCustomContext("alert_bytes", std::to_string(session->alert.size()));

  Register();
  RunWithRatios(format, {{kThroughHook, kBaseline}, {kToProvider, kBaseline}});

  g_session = nullptr;
  session.reset();
  return 0;
}
