// SuiteBroker: the broker the end-to-end suites drive. On a landscape of this
// machine it is a ProviderHost in the test's own process. On a Wine landscape
// (Landscape::wine()) it is the Windows build's orvbroker.exe serving the
// provider in the landscape's Wine prefix (`orvbroker serve`,
// broker/serve_line.h): Load starts that program and asks it to load the
// provider, every call after it is one request line and one answer line, and
// Unload ends the program. The suites stay one set of sources for both.
//
// The calls mirror ProviderHost's, and the broker's raw calls
// (broker/raw_calls.h) are made in the broker's process either way. A kept
// block's address (Exchange::kept, Indication::kept) is then the serving
// program's, good only for ReturnKept and DeleteReceive; what only works in
// this process (the library's exports themselves) is in host(), asked for when
// inProcess(). What a test asks after Unload (the answers of sends posted
// before it, the holding callback's codes) is fetched from the serving program
// before it ends.
//
// One call at a time goes to the serving program: calls from several threads
// wait for each other there.
#ifndef ORV_TESTS_SUITE_BROKER_H_
#define ORV_TESTS_SUITE_BROKER_H_

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "broker/provider_host.h"
#include "broker/raw_calls.h"
#include "broker/serve_line.h"
#include "util/status.h"

namespace orv::e2e {

class Landscape;
class ServeProcess;

class SuiteBroker {
 public:
  SuiteBroker();
  ~SuiteBroker();  // Unload
  SuiteBroker(const SuiteBroker&) = delete;
  SuiteBroker& operator=(const SuiteBroker&) = delete;

  // The landscape the next Load runs in (it outlives the load); null, or one
  // that is not a Wine one: this process.
  void Use(const Landscape* landscape);
  bool inProcess() const;
  // The in-process host; only when inProcess().
  broker::ProviderHost& host() { return host_; }

  // Loads the provider at `path` (a host path, or a Windows one).
  Status Load(const std::string& path);
  void Unload();
  bool loaded() const;
  uint32_t handle() const;
  uint32_t callbackRef() const;

  Status GetInfo(std::vector<uint8_t>* out);
  Status Send(const std::vector<uint8_t>& request, const broker::SendOptions& options, broker::Exchange* out);
  Status Send(const std::vector<uint8_t>& request, broker::Exchange* out) {
    return Send(request, broker::SendOptions{}, out);
  }
  // Send in two steps, as ProviderHost::Post and Await: blocks posted one
  // after the other reach the provider in that order, and each is awaited
  // later (a put sequence, whose blocks are confirmed after its end). A send
  // posted before Unload may be awaited after it: what the provider confirmed
  // while it was being unloaded (an open put sequence), or TimedOut.
  struct Posted {
    broker::PendingSend local;  // in this process
    uint64_t remote = 0;        // the serving program's ID
    std::chrono::milliseconds wait{0};  // its time-out
  };
  Status Post(const std::vector<uint8_t>& request, const broker::SendOptions& options, Posted* out);
  Status Await(Posted* posted, broker::Exchange* out);

  Status WaitIndication(std::chrono::milliseconds timeout, broker::Indication* out);
  void SetKeepIndications(bool keep);
  Status ReturnKept(const void* block, uint32_t* result = nullptr);
  broker::HostStats stats();

  // orv_Receive with `block` exactly as given (shorter than a header: padded
  // with zeros to one), and orv_DeleteReceive of `block`, or of a block of the
  // broker's own that the provider never handed out (DeleteForeign).
  uint32_t Receive(const std::vector<uint8_t>& block);
  uint32_t DeleteReceive(const void* block);
  uint32_t DeleteForeign();
  // Receive `times` times over, stopping at the first answer that is not 0:
  // how many it accepted.
  uint64_t ReceiveRepeatedly(const std::vector<uint8_t>& block, uint64_t times);
  // orv_Receive of `block` placed to end where a page without access begins,
  // of that page's start, and of null (broker::ReceiveUnreadable).
  Status ReceiveUnreadable(const std::vector<uint8_t>& block, broker::UnreadableReceives* out);

  // The broker's holding callback (broker::HoldingCallback), registered with
  // the provider: its reference for callBack, 0 when that failed. Its first
  // call holds the provider's thread until Unload begins. HeldCodes: the
  // return codes of the blocks it took, in order, also after Unload.
  uint32_t RegisterHoldingCallback();
  std::vector<uint32_t> HeldCodes();

  // What the provider prints on its standard output from BeginOutput until
  // EndOutput.
  void BeginOutput();
  std::string EndOutput();

 private:
  // One request to the serving program and its answer: a failure of the
  // exchange itself, or the status the answer carries (its fields are in
  // `out` either way).
  Status Ask(const broker::ServeRequest& request, std::chrono::milliseconds wait, broker::ServeAnswer* out);
  // A request answered with one number (orv_Receive's or orv_DeleteReceive's result).
  uint32_t AskForResult(const broker::ServeRequest& request);

  const Landscape* landscape_ = nullptr;
  broker::ProviderHost host_;
  std::mutex serveMu_;  // one request at a time
  std::unique_ptr<ServeProcess> serve_;
  std::string outputFile_;   // where the serving program's provider prints
  size_t outputMark_ = 0;    // BeginOutput's end of that file
  uint32_t handle_ = 0;
  uint32_t callbackRef_ = 0;

  // What the serving program answers after its unload, taken before it ends.
  struct Answered {
    Status status;
    broker::ServeAnswer answer;
  };
  std::mutex afterMu_;
  std::set<uint64_t> awaited_;                  // posted sends not yet awaited
  std::map<uint64_t, Answered> afterUnload_;   // their answers once unloaded
  bool holding_ = false;                        // the holding callback is registered
  std::vector<uint32_t> heldCodes_;             // its codes once unloaded
};

}  // namespace orv::e2e

#endif  // ORV_TESTS_SUITE_BROKER_H_
