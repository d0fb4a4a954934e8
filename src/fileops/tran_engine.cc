/*
 * Runs queued file transactions on one dedicated thread. Enqueue appends to queue_ and signals
 * wake_; TranEngineThread pops from the front, so transactions run in the order they were queued.
 * Each is processed under the system-wide mutex and receives the engine itself for starting
 * agents, waiting and delivering. mu_ guards queue_ and startedUp_ but is not held during
 * processing, so callers can enqueue meanwhile. The destructor sets the stop flag and joins; the
 * thread then drains the queue and releases its automation objects itself.
 */
#include "fileops/tran_engine.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "diag/event_log.h"
#include "diag/trace.h"
#include "discovery/console_access.h"
#include "discovery/node_ops.h"
#include "fileops/orv_tran.h"
#include "fileops/tran_types.h"
#include "platform/win_files.h"

namespace orv::fileops {
namespace {

constexpr uint32_t kLifeLevel = 0x2;

// The folder part of a Windows pattern, with its last backslash.
std::string FolderOf(const std::string& pattern) {
  // The backslash stays so that a file name can be appended directly: for "C:\T\*.Q00" last is 4
  // and the result is "C:\T\". A pattern without a backslash gives an empty folder.
  const size_t last = pattern.rfind('\\');
  return last == std::string::npos ? std::string() : pattern.substr(0, last + 1);
}

}  // namespace

OrvTranEngine::OrvTranEngine(const command::ProviderConfig& config, DeliverFn deliver, StartAgentFn startAgent,
                             std::chrono::milliseconds idleWait)
    : config_(config), deliver_(std::move(deliver)), startAgent_(std::move(startAgent)), idleWait_(idleWait) {
  // The mutex comes before the thread, because the thread uses fileOpsMutex_ without checking it.
  const bool mutexMade = platform::NamedMutex::Create(kFileOpsMutexName, false, &fileOpsMutex_).ok();
  if (mutexMade &&
      platform::Thread::Start(kEngineThreadStackSize, [this] { TranEngineThread(); }, &thread_).ok()) {
    ORV_TRACE(kLifeLevel, kTraceCategory,
              "\nMsg:   OrvTranEngine::OrvTranEngine.\n       Transaction engine thread started okay.");
    diag::LogEvent(3109);
    running_ = true;
    std::unique_lock<std::mutex> lock(mu_);
    // The thread sets startedUp_ even when Desktop Manager could not be created, so this wait ends
    // either way. The predicate also covers a thread that signalled before the wait began.
    wake_.wait(lock, [this] { return startedUp_; });
    return;
  }
  // With thread_ empty the destructor skips its Join.
  thread_.reset();
  if (mutexMade) {
    ORV_TRACE(kLifeLevel, kTraceCategory,
              "\nError: OrvTranEngine::OrvTranEngine. Transaction engine failure.\n"
              "       Transaction engine thread did not start.");
    fileOpsMutex_.reset();
  } else {
    ORV_TRACE(kLifeLevel, kTraceCategory,
              "\nError: OrvTranEngine::OrvTranEngine. Transaction engine failure.\n"
              "       Mutex semaphore did not open.");
  }
  diag::LogEvent(3110);
}

OrvTranEngine::~OrvTranEngine() {
  {
    // Setting the flag under mu_ keeps it from falling between the predicate check and the sleep
    // in Wait, where the notification would be lost and the thread would sleep out its full time.
    std::lock_guard<std::mutex> lock(mu_);
    stopRequested_ = true;
  }
  wake_.notify_all();
  // Nothing the thread can reach is released before it has ended.
  if (thread_) thread_->Join();
  std::lock_guard<std::mutex> lock(mu_);
  queue_.clear();
}

bool OrvTranEngine::Enqueue(std::unique_ptr<OrvTran>* tran) {
  bool queued = false;
  if (running_ && *tran) {
    ORV_TRACE(0x4, kTraceCategory,
              "\nMsg:   OrvTran::Enqueue\n       Enqueuing transaction type: %s\n       Total targets:              %lu",
              TranTypeName((*tran)->TranType), static_cast<unsigned long>((*tran)->Targets.size()));
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The move leaves the caller's pointer null, so the trace above has to read the transaction
      // first.
      queue_.push_back(std::move(*tran));
    }
    wake_.notify_all();  // the engine starts at once instead of finishing its idle wait
    queued = true;
  }
  ORV_TRACE(0x4, kTraceCategory, "\nExit:  OrvTran::Enqueue.  Enqueue result Ok= %s", queued ? "TRUE" : "FALSE");
  return queued;
}

void OrvTranEngine::Wait(std::chrono::milliseconds ms, bool forWork) {
  std::unique_lock<std::mutex> lock(mu_);
  // With forWork false a newly queued transaction does not cut the wait short; only a stop request
  // does. WaitSeconds relies on this to keep its full delay.
  wake_.wait_for(lock, ms, [&] { return stopRequested_.load() || (forWork && !queue_.empty()); });
}

void OrvTranEngine::WaitSeconds(uint32_t seconds) { Wait(std::chrono::seconds(seconds), false); }

void OrvTranEngine::TranEngineThread() {
  ORV_TRACE(kLifeLevel, kTraceCategory, "\nEnter: TranEngineThread. Transaction engine thread has started.");
  const bool oleInitialised = platform::Succeeded(platform::CoInitialize());
  if (!platform::Succeeded(platform::CoCreateInstance("DTM.Application", &application_))) {
    std::printf("Unable to create Desktop Manager OLE object\n");
    std::fflush(stdout);
  } else {
    (void)discovery::console::NodeCollection(application_, &nodeCollection_);
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    startedUp_ = true;
  }
  wake_.notify_all();
  while (!stopRequested_.load()) {
    bool empty;
    {
      std::lock_guard<std::mutex> lock(mu_);
      empty = queue_.empty();
    }
    // An idle engine goes back to waiting without taking the system-wide mutex, which leaves it
    // free for other processes.
    if (empty) {
      Wait(idleWait_, true);
      continue;
    }
    (void)fileOpsMutex_->Wait();
    std::unique_ptr<OrvTran> tran;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!queue_.empty()) {
        tran = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    if (tran) {
      // An exception that escaped here would skip the Release below and end the thread function.
      try {
        tran->Process(this);
      } catch (...) {
        ORV_TRACE(0x1, kTraceCategory, "\nError: TranEngineThread. An exception while a transaction was processed.");
      }
      // Destroying the transaction here keeps its destructor inside the system-wide mutex.
      tran.reset();
    }
    fileOpsMutex_->Release();
  }
  // Whatever is still queued is confirmed as having had no answer, so that no
  // command is left without its confirmation.
  for (;;) {
    std::unique_ptr<OrvTran> tran;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (queue_.empty()) break;
      tran = std::move(queue_.front());
      queue_.pop_front();
    }
    tran->Abandon(this);
  }
  ORV_TRACE(kLifeLevel, kTraceCategory, "\nExit:  TranEngineThread. Transaction engine thread is stopping.");
  // Both interface pointers must be released before CoUninitialize, on the thread that created
  // them. CoUninitialize runs only to balance a successful CoInitialize.
  nodeCollection_.Reset();
  application_.Reset();
  if (oleInitialised) platform::CoUninitialize();
  stopped_ = true;
}

bool OrvTranEngine::StartAgent(const discovery::topoNode& node, const std::string& cmdLine) {
  if (startAgent_) return startAgent_(node, cmdLine);
  bool started = false;
  // Without Desktop Manager every start fails; the agent is then not available.
  if (!discovery::RunApplication(&node, nodeCollection_, cmdLine, &started).ok()) return false;
  return started;
}

void OrvTranEngine::Deliver(uint32_t callbackRef, void* block) {
  // Without a delivery function the block is freed here, so it must come from malloc or a
  // compatible allocator.
  if (deliver_) {
    deliver_(callbackRef, block);
  } else {
    std::free(block);
  }
}

uint32_t OrvTranEngine::EraseFiles(const std::string& pattern) {
  ORV_TRACE(kLifeLevel, kTraceCategory, "\nEnter: OrvTranEngine::EraseFiles.\n       File search pattern = <%s>",
            pattern.c_str());
  std::vector<platform::FindData> found;
  (void)platform::FsFindFiles(pattern, &found);
  const std::string folder = FolderOf(pattern);
  uint32_t erased = 0;
  for (const platform::FindData& f : found) {
    // Found names carry no folder, so the pattern's folder is put in front of each. A failed
    // delete is traced and the loop goes on: three matching files with one locked give 2.
    if (f.attributes & platform::kFileAttributeDirectory) continue;
    const std::string path = folder + f.name;
    if (platform::FsDeleteFile(path) == platform::kErrorSuccess) {
      ++erased;
    } else {
      ORV_TRACE(kLifeLevel, kTraceCategory, "\nError: OrvTranEngine::EraseFiles.\n       File could not be erased: <%s>",
                path.c_str());
    }
  }
  ORV_TRACE(kLifeLevel, kTraceCategory, "\nExit:  OrvTranEngine::EraseFiles.\n       Total files erased = %lu",
            static_cast<unsigned long>(erased));
  return erased;
}

}  // namespace orv::fileops
