// Helpers of the discovery tests: console stand-in objects over a model built
// by the test, a proxy that counts the calls an object receives, and the
// capture of the trace lines a piece of code writes.
#ifndef ORV_DISCOVERY_DISCOVERY_TESTING_H_
#define ORV_DISCOVERY_DISCOVERY_TESTING_H_

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "diag/trace_testing.h"
#include "landesk/console/console_model.h"
#include "landesk/console/desktop_manager.h"
#include "landesk/console/sd_console.h"
#include "platform/automation.h"
#include "platform/env_fake.h"

namespace orv::discovery::testing {

// Forwards every call to an object and counts them by dispatch ID. The counts
// are shared with the objects it hands out (each result object is wrapped too).
class CountingProxy : public platform::IDispatch {
 public:
  using Counts = std::map<platform::DISPID, int>;

  static platform::DispatchPtr Wrap(platform::DispatchPtr inner, std::shared_ptr<Counts> counts) {
    if (!inner) return inner;
    return platform::DispatchPtr::Adopt(new CountingProxy(std::move(inner), std::move(counts)));
  }

  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    uint32_t r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  platform::HRESULT GetIDsOfNames(const std::u16string& name, platform::DISPID* id) override {
    return inner_->GetIDsOfNames(name, id);
  }
  platform::HRESULT Invoke(platform::DISPID id, uint16_t flags, const platform::Variant* args, uint32_t argc,
                           platform::Variant* result) override {
    ++(*counts_)[id];
    platform::Variant r;
    platform::HRESULT hr = inner_->Invoke(id, flags, args, argc, &r);
    if (r.vt() == platform::VT_DISPATCH) r = platform::Variant::Dispatch(Wrap(r.dispatch(), counts_));
    if (result) *result = std::move(r);
    return hr;
  }

 private:
  CountingProxy(platform::DispatchPtr inner, std::shared_ptr<Counts> counts)
      : inner_(std::move(inner)), counts_(std::move(counts)) {}
  ~CountingProxy() override = default;

  platform::DispatchPtr inner_;
  std::shared_ptr<Counts> counts_;
  std::atomic<uint32_t> refs_{1};
};

inline platform::DispatchPtr ObjectOf(const platform::DispatchPtr& app, platform::DISPID id, uint16_t kind) {
  platform::Variant v;
  EXPECT_TRUE(platform::Succeeded(platform::Invoke(app, id, kind, {}, &v))) << std::hex << id;
  return v.dispatch();
}

// The Desktop Manager node collection over `model`.
inline platform::DispatchPtr NodeCollectionOf(std::shared_ptr<const console::ConsoleModel> model) {
  return ObjectOf(console::MakeDesktopManagerApplication(std::move(model)), 0x6001010E,
                  platform::DISPATCH_PROPERTYGET);
}

// The Desktop Manager node of `address` in `collection`.
inline platform::DispatchPtr DmNodeOf(const platform::DispatchPtr& collection, const std::string& address) {
  platform::Variant v;
  EXPECT_TRUE(platform::Succeeded(platform::Invoke(collection, 0, platform::DISPATCH_PROPERTYGET,
                                                   {platform::Variant::Bstr(std::u16string(address.begin(),
                                                                                           address.end()))},
                                                   &v)));
  return v.dispatch();
}

// The trace capture of the diagnostics layer, under this folder's test namespace.
using diag::testing::TraceCapture;

}  // namespace orv::discovery::testing

#endif  // ORV_DISCOVERY_DISCOVERY_TESTING_H_
