// What the broker's tests share about the fake provider library
// (broker_fake_provider.cc): where it is, its special command IDs, its test
// exports, and a request block to send it.
#ifndef ORV_BROKER_TESTDATA_FAKE_PROVIDER_CLIENT_H_
#define ORV_BROKER_TESTDATA_FAKE_PROVIDER_CLIENT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/module.h"
#include "protocol/block.h"

namespace orv::broker::testing {

#ifndef ORV_BROKER_FAKE_PROVIDER
#error "ORV_BROKER_FAKE_PROVIDER must name the fake provider library"
#endif
inline constexpr const char* kFakeProviderPath = ORV_BROKER_FAKE_PROVIDER;

inline constexpr uint32_t kSilent = 0x80000001;
inline constexpr uint32_t kWithIndication = 0x80000002;
inline constexpr uint32_t kTwice = 0x80000003;
inline constexpr uint32_t kNeverPosted = 0x80000004;
inline constexpr uint32_t kHeld = 0x80000005;  // answered once FakeReleaseHeld is called
inline constexpr uint32_t kAtDetach = 0x80000006;  // answered in the library's detach

// A request of `command` with `slush` bytes of slush space (filled with `tag`)
// and a subfunction block of header only.
inline std::vector<uint8_t> FakeRequest(uint32_t command, uint32_t tag = 0, uint32_t slush = 0) {
  std::vector<uint8_t> bytes(protocol::kHeaderSize + slush + protocol::kSubFuncHeaderSize, 0);
  const protocol::MutableByteView out(bytes.data(), bytes.size());
  protocol::Header h;
  h.overallLen = static_cast<uint32_t>(bytes.size());
  h.headerLen = protocol::kHeaderSize + slush;
  h.subsystemId = 1;
  h.commandId = command;
  h.brokerReserved = tag;
  protocol::WriteHeader(out, h);
  for (uint32_t i = 0; i + 4 <= slush; i += 4) out.PutU32(protocol::kHeaderSize + i, tag);
  protocol::SubFuncHeader s;
  s.subFuncLen = protocol::kSubFuncHeaderSize;
  protocol::WriteSubFuncHeader(out.From(h.headerLen), s);
  return bytes;
}

// The fake's test exports in a loaded module.
struct FakeControls {
  explicit FakeControls(platform::ModuleHandle m)
      : refuseNext(reinterpret_cast<void (*)(int)>(platform::GetProcAddress(m, "FakeRefuseNext"))),
        outstandingBlocks(reinterpret_cast<size_t (*)()>(platform::GetProcAddress(m, "FakeOutstandingBlocks"))),
        reportAtDetach(reinterpret_cast<void (*)(size_t*)>(platform::GetProcAddress(m, "FakeReportAtDetach"))),
        unknownCallbacks(reinterpret_cast<int (*)()>(platform::GetProcAddress(m, "FakeUnknownCallbacks"))),
        releaseHeld(reinterpret_cast<int (*)()>(platform::GetProcAddress(m, "FakeReleaseHeld"))) {}
  bool ok() const { return refuseNext && outstandingBlocks && reportAtDetach && unknownCallbacks && releaseHeld; }

  void (*refuseNext)(int);
  size_t (*outstandingBlocks)();
  void (*reportAtDetach)(size_t*);
  int (*unknownCallbacks)();
  int (*releaseHeld)();  // answers the held requests; how many there were
};

}  // namespace orv::broker::testing

#endif  // ORV_BROKER_TESTDATA_FAKE_PROVIDER_CLIENT_H_
