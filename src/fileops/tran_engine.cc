#include "fileops/tran_engine.h"

#include "diag/event_log.h"
#include "platform/queue_thread.h"

namespace orv::fileops {

OrvTranEngine::OrvTranEngine() {
  if (!platform::StartThreadWithQueue(kEngineThreadStackSize, [this] { Run(); }, &thread_).ok()) {
    thread_.reset();
    diag::LogEvent(3110);
    return;
  }
  diag::LogEvent(3109);
}

void OrvTranEngine::Run() {
  platform::Message msg;
  while (platform::GetMessage(&msg)) {
    // Queued transactions are processed here.
  }
  platform::DestroyMessageQueue();
}

OrvTranEngine::~OrvTranEngine() { platform::QuitAndJoin(thread_.get()); }

}  // namespace orv::fileops
