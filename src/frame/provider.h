// Provider initialisation and termination, and the provider context.
//
// Provider (one instance, created by the main thread on its first message, see
// frame.h) owns, in creation order: the alert hook library, the inventory
// object DmiGroups, the ProviderContext and the transaction engine. Its
// destructor is provider termination: it takes them down in the reverse order
// and writes event 3005.
//
// ProviderContext owns the automation clients of the two LANDesk console
// servers (created on the main thread, which initialises automation for itself),
// the topology object LDdiscover, the alert type table and the alert window
// thread.
#ifndef ORV_FRAME_PROVIDER_H_
#define ORV_FRAME_PROVIDER_H_

#include <array>
#include <cstdint>
#include <memory>

#include "alerts/alert_type_table.h"
#include "alerts/alert_window.h"
#include "command/handler_context.h"
#include "command/provider_config.h"
#include "discovery/ld_discover.h"
#include "discovery/machine_directory.h"
#include "fileops/put_registry.h"
#include "fileops/tran_engine.h"
#include "inventory/dmi_groups.h"
#include "platform/automation.h"
#include "platform/module.h"

namespace orv::frame {

using command::ProviderConfig;

inline constexpr uint32_t kProviderReady = 1;
inline constexpr uint32_t kServerFailed = 2;

// Dispatch IDs of the console members the context fetches.
inline constexpr platform::DISPID kDispNodeCollection = 0x6001010E;
inline constexpr platform::DISPID kConsoleObjectMethods[6] = {0x11, 0x13, 0x14, 0x15, 0x16, 0x16};
inline constexpr size_t kGroupListIndex = 1;     // the object of method 0x13
inline constexpr size_t kServerFinderIndex = 2;  // the object of method 0x14
inline constexpr size_t kSystemFinderIndex = 4;  // the object of method 0x16

class ProviderContext {
 public:
  // `machines` (borrowed; may be null) gives the topology its machine IDs; it
  // outlives the context.
  ProviderContext(platform::ModuleHandle module, const command::ProviderConfig& config,
                  discovery::MachineDirectory* machines = nullptr);
  ~ProviderContext();
  ProviderContext(const ProviderContext&) = delete;
  ProviderContext& operator=(const ProviderContext&) = delete;

  uint32_t status() const { return status_; }
  platform::ModuleHandle module() const { return module_; }
  const platform::DispatchPtr& desktopManager() const { return desktopManager_; }
  const platform::DispatchPtr& nodeCollection() const { return nodeCollection_; }
  const platform::DispatchPtr& console() const { return console_; }
  const platform::DispatchPtr& consoleObject(size_t i) const { return consoleObjects_[i]; }
  discovery::LDdiscover* topology() const { return topology_.get(); }
  alerts::AlertTypeTable* alertTypes() const { return alertTypes_.get(); }

 private:
  uint32_t status_ = kProviderReady;
  platform::ModuleHandle module_;
  bool oleInitialised_ = false;
  platform::DispatchPtr desktopManager_;
  platform::DispatchPtr console_;
  platform::DispatchPtr nodeCollection_;
  std::array<platform::DispatchPtr, 6> consoleObjects_;
  std::unique_ptr<discovery::LDdiscover> topology_;
  std::unique_ptr<alerts::AlertTypeTable> alertTypes_;
  std::unique_ptr<alerts::AlertWindowThread> alertWindow_;
};

class Provider {
 public:
  // Provider initialisation, on the main thread. `config` outlives the provider.
  // `deliver` hands the confirmations the transaction engine finishes to the
  // broker (from the engine thread).
  Provider(platform::ModuleHandle module, const command::ProviderConfig& config,
           fileops::OrvTranEngine::DeliverFn deliver);
  // Destroys the open put-handle sequences (each confirms what it owes), the
  // engine, the context and the inventory object, in this order.
  void ReleaseObjects();
  // Stops the alert hook and unloads it (the last step of termination).
  ~Provider();
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  uint32_t status() const { return context_ ? context_->status() : kServerFailed; }
  ProviderContext* context() const { return context_.get(); }
  inventory::DmiGroups* inventory() const { return inventory_.get(); }
  fileops::OrvTranEngine* engine() const { return engine_.get(); }
  // What command handlers get of the provider: valid while it lives.
  command::HandlerContext handlerContext() const;

 private:
  // The alert hook library: started when loaded, stopped and unloaded when the
  // provider goes (also when initialisation stops part way).
  class AlertHook {
   public:
    AlertHook() = default;
    ~AlertHook();
    AlertHook(const AlertHook&) = delete;
    AlertHook& operator=(const AlertHook&) = delete;
    // Loads "LdHook.dll" from `moduleDirectory` and starts it; without the
    // library the provider runs without alert capture, silently.
    void Load(const std::string& moduleDirectory);

   private:
    platform::ModuleHandle module_ = nullptr;
    using StopFn = int(ORV_WINAPI*)();
    StopFn stop_ = nullptr;
  };

  platform::ModuleHandle module_;
  const command::ProviderConfig& config_;
  AlertHook hook_;
  std::unique_ptr<inventory::DmiGroups> inventory_;
  std::unique_ptr<ProviderContext> context_;
  std::unique_ptr<fileops::OrvTranEngine> engine_;
  std::unique_ptr<fileops::OrvFilePutTranQ> putTrans_;
};

}  // namespace orv::frame

#endif  // ORV_FRAME_PROVIDER_H_
