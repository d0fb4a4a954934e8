#include "frame/frame.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "alerts/alert_handler.h"
#include "alerts/alert_window.h"
#include "command/block_memory.h"
#include "diag/trace.h"
#include "frame/dispatch.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/queue_thread.h"
#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/info_block.h"
#include "protocol/layout.h"
#include "protocol/provider_exports.h"
#include "protocol/strings.h"

namespace orv::frame {

static_assert(kMsgAlert == alerts::kMsgAlertRecord, "the alert window posts what the main thread takes");

namespace {

std::atomic<Frame*> g_frame{nullptr};

std::u16string LoadResourceText(platform::ModuleHandle module, uint32_t id) {
  char buf[256];
  const int n = platform::LoadString(module, id, buf, sizeof buf);
  return protocol::AnsiToUtf16(std::string_view(buf, n > 0 ? static_cast<size_t>(n) : 0));
}

}  // namespace

Frame* Frame::Instance() { return g_frame.load(std::memory_order_acquire); }

bool Frame::Attach(platform::ModuleHandle module) {
  if (Instance()) return true;  // attached already
  auto frame = std::unique_ptr<Frame>(new Frame(module));
  if (!frame->Initialise()) return false;
  g_frame.store(frame.release(), std::memory_order_release);
  return true;
}

bool Frame::Initialise() {
  copyright_ = LoadResourceText(module_, kResourceCopyright);
  vendor_ = LoadResourceText(module_, kResourceVendor);
  product_ = LoadResourceText(module_, kResourceProduct);
  const std::string file = platform::GetModuleFileName(module_);
  const size_t slash = file.rfind('\\');
  const std::string home = slash == std::string::npos ? std::string() : file.substr(0, slash);
  homeDir_ = protocol::AnsiToUtf16(home);

  diag::Trace::Start("Orv2Ldd.log");
  const std::string dir = home.empty() || home.back() == '\\' ? home : home + "\\";
  eventLog_ = std::make_unique<diag::EventLog>(module_, dir);
  diag::EventLog::SetInstance(eventLog_.get());
  eventLog_->Write(3000);

  config_ = std::make_unique<command::ProviderConfig>(dir);
  bool ok = config_->valid();
  if (ok) {
    // The main thread is made only once the configuration is found valid, and
    // made held: on Windows no thread starts before the attach is over, and a
    // detach that came before it had started would wait for it forever (the
    // detach holds the loader lock that the start waits for). The first request
    // lets it run and waits until it has run provider initialisation, which
    // loads libraries and starts threads and so needs that lock too: a broker
    // that unloads right after its first request never has its detach wait for
    // an initialisation that waits for the detach. Until then a detach has
    // nothing to wait for.
    ok = platform::StartHeldThreadWithQueue(
             kMainThreadStackSize, [this] { MainThread(); }, &mainThread_, &releaseMainThread_,
             [this] { InitialiseProvider(); })
             .ok();
    if (ok) mainThreadId_.store(mainThread_->id(), std::memory_order_release);
  }
  if (ok) queueMutex_ = std::make_unique<platform::Mutex>();
  if (!ok) {
    config_.reset();
    eventLog_->Close();
    diag::EventLog::SetInstance(nullptr);
    eventLog_.reset();
    diag::Trace::End();
  }
  return ok;
}

void Frame::Detach() {
  Frame* frame = g_frame.exchange(nullptr, std::memory_order_acq_rel);
  if (!frame) return;
  ORV_TRACE(0x1, 0x40, "\nProvider DLL Cleanup");
  // The main thread runs provider termination as it ends; it stays out of the
  // loader meanwhile (on Windows this thread holds the loader's lock).
  {
    platform::DetachScope detaching;
    if (frame->mainThread_->held()) {
      // No request came: the main thread never ran, and termination runs here.
      frame->mainThread_->Join();
      frame->Terminate();
    } else {
      platform::QuitAndJoin(frame->mainThread_.get());
    }
  }
  frame->mainThread_.reset();
  frame->eventLog_->Close();
  diag::EventLog::SetInstance(nullptr);
  frame->eventLog_.reset();
  diag::Trace::End();
  frame->queueMutex_.reset();
  delete frame;
}

void Frame::MainThread() {
  mainThreadId_.store(platform::CurrentThreadId(), std::memory_order_release);
  platform::Message msg;
  while (platform::GetMessage(&msg)) {
    if (initResult_.load(std::memory_order_relaxed) == 0) InitialiseProvider();
    if (msg.message == kMsgCommandBlock) {
      HandleCommandBlock(reinterpret_cast<void*>(msg.lParam));
    } else if (msg.message == kMsgAlert) {
      HandleAlertRecord(reinterpret_cast<void*>(msg.lParam));
    }
  }
  // Blocks and alert records still queued were never handled: free them.
  platform::DestroyMessageQueue([](const platform::Message& m) {
    if (m.message == kMsgCommandBlock || m.message == kMsgAlert) std::free(reinterpret_cast<void*>(m.lParam));
  });
  Terminate();
}

void Frame::Terminate() {
  const platform::TimePoint stop = platform::Env::Current()->Now();
  ORV_TRACE_LEVEL(0x1, "\nProvTerm()");
  if (provider_) provider_->ReleaseObjects();
  config_.reset();
  diag::LogEvent(3005, platform::LongDateTimeString(stop).c_str());
  provider_.reset();  // stops and unloads the alert hook
}

void Frame::InitialiseProvider() {
  try {
    provider_ = std::make_unique<Provider>(module_, *config_,
                                           [this](uint32_t callbackRef, void* block) { Deliver(callbackRef, block); });
    handlerContext_ = provider_->handlerContext();
    handlerContext_.callbacks = this;  // indications go through the frame's callback contract
    initResult_.store(provider_->status(), std::memory_order_release);
  } catch (const std::exception& e) {
    // What was made is taken down again (in reverse order) as the exception
    // leaves the provider's constructor; every block then gets the fallback reply.
    ORV_TRACE(0x1, 0x40, "\nError: ProvInit() - %s", e.what());
    initResult_.store(kServerFailed, std::memory_order_release);
  } catch (...) {
    ORV_TRACE(0x1, 0x40, "\nError: ProvInit() - an exception");
    initResult_.store(kServerFailed, std::memory_order_release);
  }
}

void* AnswerRequest(const void* block, bool ready, const command::HandlerContext& context) {
  // The copy passed the header checks of Receive.
  const uint32_t overallLen = protocol::hdr::kOverallLen.GetOr(protocol::ByteView(block, protocol::kHeaderSize));
  auto view = protocol::BlockView::Parse(protocol::ByteView(block, overallLen));
  if (!view) return nullptr;
  void* reply = nullptr;
  try {
    if (!ready || !Dispatch(*view, context, &reply)) reply = MakeFallbackReply(block);
  } catch (...) {
    // Only the dispatcher's own work (trace, dump) can get here: handlers are
    // guarded inside it. A reply made already is kept.
    ORV_TRACE(0x1, 0x40, "\nError: an exception while a command block was dispatched");
    if (!reply) reply = MakeFallbackReply(block);
  }
  return reply;
}

void Frame::HandleCommandBlock(void* block) {
  void* reply = AnswerRequest(block, initResult() == kProviderReady, handlerContext_);
  if (reply) Deliver(protocol::hdr::kCallBack.GetOr(protocol::ByteView(block, protocol::kHeaderSize)), reply);
  std::free(block);
}

void Frame::HandleAlertRecord(void* record) {
  try {
    alerts::HandleAlertRecord(handlerContext_, protocol::ByteView(record, protocol::layout::alert_record::kSize));
  } catch (...) {
    ORV_TRACE(0x1, 0x800, "\nError: an exception while an alert record was handled");
  }
  std::free(record);
}

void Frame::Deliver(uint32_t callbackRef, void* block) {
  platform::OrvCallback fn = callbacks_.Resolve(callbackRef);
  if (!fn) {
    ORV_TRACE(0x1, 0x40, "\nCallback x%08X is not registered; the block is freed", callbackRef);
    std::free(block);
    return;
  }
  ledger_.Record(block);
  if (fn(block) == 0) ledger_.Free(block);
}

uint32_t Frame::Receive(void* block) {
  try {
    if (!platform::IsReadable(block, protocol::kHeaderSize)) return ORV_RECEIVE_EXCEPTION;
    auto header = protocol::ReadHeader(protocol::ByteView(block, protocol::kHeaderSize));
    if (!header || !protocol::IsConsistentHeader(*header)) return ORV_RECEIVE_NOT_POSTED;
    const uint32_t overallLen = header->overallLen;
    if (!platform::IsReadable(block, overallLen)) return ORV_RECEIVE_EXCEPTION;
    void* copy = command::AllocateBlock(overallLen);
    if (!copy) return ORV_RECEIVE_NO_MEMORY;
    std::memcpy(copy, block, overallLen);
    // The broker may change its block while we copy: check the copy itself.
    auto copied = protocol::ReadHeader(protocol::ByteView(copy, overallLen));
    releaseMainThread_();
    if (!copied || !protocol::IsConsistentHeader(*copied) || copied->overallLen != overallLen ||
        !platform::PostThreadMessage(mainThreadId(), kMsgCommandBlock, 0, reinterpret_cast<intptr_t>(copy))) {
      std::free(copy);
      return ORV_RECEIVE_NOT_POSTED;
    }
    return 0;
  } catch (...) {
    return ORV_RECEIVE_EXCEPTION;
  }
}

// Freeing nothing raises nothing: a null block is answered 0.
uint32_t Frame::DeleteReceive(void* block) { return !block || ledger_.Free(block) ? 0 : 1; }

void* Frame::GetSubSystemInfo() {
  protocol::InfoBlock info;
  info.dateAndTime = platform::DateTimeString(platform::Env::Current()->Now());
  info.copyright = copyright_;
  info.vendor = vendor_;
  info.homeDir = homeDir_;
  info.product = product_;
  const uint32_t size = protocol::InfoBlockSize(info);
  void* block = command::AllocateZeroedBlock(size);
  if (!block) return nullptr;
  // Never a half-written block: one the encoder could not fill is not handed out.
  if (!protocol::EncodeInfoBlock(info, protocol::MutableByteView(block, size))) {
    std::free(block);
    return nullptr;
  }
  ledger_.Record(block);
  return block;
}

void* MakeFallbackReply(const void* request) {
  const uint32_t headerLen = protocol::hdr::kHeaderLen.GetOr(protocol::ByteView(request, protocol::kHeaderSize));
  void* reply = command::AllocateBlock(headerLen);
  if (!reply) return nullptr;
  std::memcpy(reply, request, headerLen);
  protocol::MutableByteView r(reply, headerLen);
  protocol::hdr::kReturnCode.Put(r, protocol::ORV_GENERAL_FAILURE);
  protocol::hdr::kOverallLen.Put(r, headerLen);
  return reply;
}

}  // namespace orv::frame
