// Helpers of the alert tests: AMS alerts made from their fields, a topology
// stand-in that knows a few alert sources, and a frame stand-in that keeps
// copies of the blocks delivered to callbacks.
#ifndef ORV_ALERTS_ALERT_TESTING_H_
#define ORV_ALERTS_ALERT_TESTING_H_

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "command/alert_source_lookup.h"
#include "command/callback_delivery.h"
#include "protocol/alert_records.h"
#include "protocol/block.h"
#include "protocol/le.h"

namespace orv::alerts::testing {

struct AmsFieldBytes {
  uint16_t id;
  std::string payload;
};

// A 640-byte AMS alert holding `fields` in order.
inline std::string AmsAlert(const std::vector<AmsFieldBytes>& fields) {
  std::string a(1, static_cast<char>(fields.size()));
  for (const AmsFieldBytes& f : fields) {
    a.push_back(static_cast<char>(f.payload.size() + 2));
    a += f.payload;
    a.push_back(static_cast<char>(f.id & 0xFF));
    a.push_back(static_cast<char>(f.id >> 8));
  }
  a.resize(protocol::kAmsAlertSize, '\0');
  return a;
}

inline protocol::ByteView View(const std::string& s) { return protocol::ByteView(s.data(), s.size()); }

// Text payloads carry their NUL as the hook's alerts do.
inline std::string Text(const std::string& s) { return s + std::string(1, '\0'); }

class FakeSources : public command::AlertSourceLookup {
 public:
  explicit FakeSources(std::map<std::string, uint32_t> systems) : systems_(std::move(systems)) {}
  uint32_t systemIdForAlertSource(const std::string& text) override {
    asked.push_back(text);
    const auto it = systems_.find(text);
    return it == systems_.end() ? 0 : it->second;
  }
  std::vector<std::string> asked;

 private:
  std::map<std::string, uint32_t> systems_;
};

// Keeps a copy of each delivered block with the reference it went to, then
// frees it (as a callback answering 0 has the frame do).
class RecordingCallbacks : public command::CallbackDelivery {
 public:
  explicit RecordingCallbacks(std::set<uint32_t> registered) : registered_(std::move(registered)) {}
  bool IsRegistered(uint32_t ref) const override { return registered_.count(ref) != 0; }
  void Deliver(uint32_t ref, void* block) override {
    const uint32_t n = protocol::hdr::kOverallLen.GetOr(protocol::ByteView(block, protocol::kHeaderSize));
    const auto* p = static_cast<const uint8_t*>(block);
    delivered.push_back({ref, std::vector<uint8_t>(p, p + n)});
    std::free(block);
  }
  struct Delivered {
    uint32_t ref;
    std::vector<uint8_t> block;
  };
  std::vector<Delivered> delivered;

 private:
  std::set<uint32_t> registered_;
};

}  // namespace orv::alerts::testing

#endif  // ORV_ALERTS_ALERT_TESTING_H_
