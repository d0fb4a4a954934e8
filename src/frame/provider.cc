/*
 * Builds the objects that command handlers work with, lends them out through a HandlerContext, and
 * takes them down in dependency order. Provider loads the alert hook first, then makes the
 * inventory, the context with its automation servers and topology, the engine and the put queue. A
 * server that fails to start is recorded in the status and the event log, while construction
 * carries on.
 */
#include "frame/provider.h"

#include <utility>

#include "diag/event_log.h"
#include "diag/trace.h"
#include "platform/clock.h"

namespace orv::frame {

ProviderContext::ProviderContext(platform::ModuleHandle module, const ProviderConfig& config,
                                 discovery::MachineDirectory* machines)
    : module_(module), alertTypes_(std::make_unique<alerts::AlertTypeTable>()) {
  ORV_TRACE(0x1, 0x40, "\nORV to LANDesk Provider Initializing");
  ORV_TRACE(0x2, 0x40, "\nProvider path is %s", config.moduleDirectory.c_str());

  // The context is made on the main thread, which takes the alert records.
  alertWindow_ = std::make_unique<alerts::AlertWindowThread>(platform::CurrentThreadId());
  // Failing to start the alert window is only logged; unlike a missing automation server, it
  // leaves the status alone.
  if (alertWindow_->Start()) {
    diag::LogEvent(3107);
  } else {
    alertWindow_.reset();
    diag::LogEvent(3108);
  }

  // The result is kept so that the destructor calls CoUninitialize only to balance a successful
  // call.
  oleInitialised_ = platform::Succeeded(platform::CoInitialize());

  // Failure does not end the constructor, so the console below is still tried and both outcomes
  // reach the event log.
  if (platform::Succeeded(platform::CoCreateInstance("DTM.Application", &desktopManager_))) {
    diag::LogEvent(3103);
  } else {
    status_ = kServerFailed;
    diag::LogEvent(3104);
  }
  platform::Variant v;
  if (desktopManager_ &&
      platform::Succeeded(platform::Invoke(desktopManager_, kDispNodeCollection, platform::DISPATCH_PROPERTYGET, {},
                                           &v)))
    nodeCollection_ = v.dispatch();

  // The second name is tried only when the first cannot be created; the status fails only if both
  // do.
  if (platform::Succeeded(platform::CoCreateInstance("SDConsole", &console_)) ||
      platform::Succeeded(platform::CoCreateInstance("SDConsole.Application", &console_))) {
    diag::LogEvent(3105);
  } else {
    status_ = kServerFailed;
    diag::LogEvent(3106);
  }
  // Calls on a server that did not start return no object.
  for (size_t i = 0; i < consoleObjects_.size() && console_; ++i) {
    platform::Variant r;
    // A method that fails leaves its own slot empty, and the loop goes on to the next.
    if (platform::Succeeded(platform::Invoke(console_, kConsoleObjectMethods[i], platform::DISPATCH_METHOD, {}, &r)))
      consoleObjects_[i] = r.dispatch();
  }

  discovery::ConsoleObjects topologyObjects{consoleObjects_[kGroupListIndex], consoleObjects_[kServerFinderIndex],
                                             consoleObjects_[kSystemFinderIndex], nodeCollection_};
  // The stores map the configured Windows paths to the prefix's drives themselves.
  topology_ = std::make_unique<discovery::LDdiscover>(std::move(topologyObjects), machines, config.groupIdFile,
                                                      config.systemIdFile);
}

ProviderContext::~ProviderContext() {
  // The topology saves its stores and lets go of its own references to the
  // console objects while automation is still initialised.
  topology_.reset();
  // The remaining automation references must be dropped before CoUninitialize, since releasing
  // them afterwards would call into servers whose library may already be gone.
  nodeCollection_.Reset();
  desktopManager_.Reset();
  for (auto& o : consoleObjects_) o.Reset();
  console_.Reset();
  if (oleInitialised_) platform::CoUninitialize();
  alertTypes_.reset();
  alertWindow_.reset();
}

Provider::Provider(platform::ModuleHandle module, const ProviderConfig& config,
                   fileops::OrvTranEngine::DeliverFn deliver)
    : module_(module), config_(config) {
  ORV_TRACE_LEVEL(0x1, "\nProvInit()");
  diag::LogEvent(3004, platform::LongDateTimeString(config.loadTime).c_str());
  hook_.Load(config.moduleDirectory);
  inventory_ = std::make_unique<inventory::DmiGroups>(config.databaseDirectory);
  context_ = std::make_unique<ProviderContext>(module, config, inventory_.get());
  engine_ = std::make_unique<fileops::OrvTranEngine>(config_, std::move(deliver));
  putTrans_ = std::make_unique<fileops::OrvFilePutTranQ>();
}

// The pointers are borrowed: the provider keeps ownership, so a copy of this context must not be
// used after ReleaseObjects.
command::HandlerContext Provider::handlerContext() const {
  command::HandlerContext c;
  c.module = module_;
  c.config = &config_;
  c.topology = context_ ? context_->topology() : nullptr;
  c.inventory = inventory_.get();
  c.engine = engine_.get();
  c.putTrans = putTrans_.get();
  c.alertTypes = context_ ? context_->alertTypes() : nullptr;
  c.alertSources = c.topology;
  return c;
}

void Provider::AlertHook::Load(const std::string& moduleDirectory) {
  // The file name is appended as it stands, so moduleDirectory has to end in a separator. A
  // library that does not load is skipped without an error.
  if (!platform::LoadLibrary(moduleDirectory + "LdHook.dll", &module_).ok()) {
    module_ = nullptr;
    return;
  }
  using StartFn = int(ORV_WINAPI*)(const char* directory);
  auto start = reinterpret_cast<StartFn>(platform::GetProcAddress(module_, "LdHookStart"));
  stop_ = reinterpret_cast<StopFn>(platform::GetProcAddress(module_, "LdHookStop"));
  if (start) start(moduleDirectory.c_str());
}

Provider::AlertHook::~AlertHook() {
  if (!module_) return;
  // The stop function lives in the library, so it has to run before the library is freed.
  if (stop_) stop_();
  platform::FreeLibrary(module_);
}

// Runs twice in a normal shutdown, from Frame::Terminate and again from the destructor; resetting
// an empty pointer does nothing. The context goes before the inventory because its topology was
// given a pointer to it.
void Provider::ReleaseObjects() {
  putTrans_.reset();  // delivers through the engine, which is still there
  engine_.reset();
  context_.reset();
  inventory_.reset();
}

// The alert hook goes last, with its member.
Provider::~Provider() { ReleaseObjects(); }

}  // namespace orv::frame
