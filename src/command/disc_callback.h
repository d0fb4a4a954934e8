// DiscCallback: the base of every command handler, and of every receiver of
// topology walk results. A handler's constructor does the whole work of its
// command: it wraps the request (mode 1, private copy, owned) and starts the
// confirmation (mode 2, not owned), and leaves the ready flag at 1 when the
// confirmation is complete on return, 0 when a transaction completes it later
// (the transaction then owns the handler).
//
// Destroying a handler destroys both block objects: the private request copy is
// freed, the confirmation block is left alive for the broker.
#ifndef ORV_COMMAND_DISC_CALLBACK_H_
#define ORV_COMMAND_DISC_CALLBACK_H_

#include <cstdint>
#include <memory>
#include <utility>

#include "command/orv_cmd.h"
#include "platform/automation.h"
#include "util/status.h"

namespace orv::discovery {
class topoNode;
}

namespace orv::command {

// Walk flags.
inline constexpr uint16_t kWalkAllDepths = 0x01;
inline constexpr uint16_t kWalkClearGroupMarks = 0x08;
inline constexpr uint16_t kWalkClearSystemMarks = 0x10;
inline constexpr uint16_t kWalkReportMarked = 0x20;

class DiscCallback {
 public:
  DiscCallback() = default;
  virtual ~DiscCallback() = default;
  DiscCallback(const DiscCallback&) = delete;
  DiscCallback& operator=(const DiscCallback&) = delete;

  // A group node reached by a walk, with its console entry.
  virtual void CBgrp(discovery::topoNode* node, const platform::DispatchPtr& entry) {}
  // A system node reached by a walk, with its console entry.
  virtual void CBaddr(discovery::topoNode* node, const platform::DispatchPtr& entry) {}

  // Called by the dispatcher once it has let go of a handler whose ready flag
  // is 0: the handler now passes itself to whatever completes its confirmation
  // (a transaction engine). Until this call nothing else can reach the handler.
  virtual void Dispatched() {}

  OrvCmd* request() const { return request_.get(); }
  OrvCmd* confirmation() const { return confirmation_.get(); }
  uint32_t ready() const { return ready_; }
  uint16_t walkFlags() const { return walkFlags_; }
  void setWalkFlags(uint16_t flags) { walkFlags_ = flags; }

  // A callback that cannot finish its work (a console or Desktop Manager call
  // failed) records the failure; the walk then stops and answers 14. The first
  // failure is kept.
  void Fail(Status failure) {
    if (failure_.ok()) failure_ = std::move(failure);
  }
  bool failed() const { return !failure_.ok(); }
  const Status& failure() const { return failure_; }

 protected:
  // Wraps the request (private copy, owned) and starts the confirmation (not
  // owned) as this handler's block objects, keeping typed pointers to both.
  // False when either block could not be allocated: the handler then has nothing
  // to answer with and returns at once (the dispatcher answers for it).
  template <typename Req, typename Cnf>
  bool StartBlocks(const void* block, Req** req, Cnf** cnf) {
    auto r = std::make_unique<Req>(block, OrvCmd::kWrapRequest, 1, 1);
    auto c = std::make_unique<Cnf>(block, OrvCmd::kStartConfirm, 1, 0);
    *req = r.get();
    *cnf = c.get();
    request_ = std::move(r);
    confirmation_ = std::move(c);
    return !request_->failed() && !confirmation_->failed();
  }

  std::unique_ptr<OrvCmd> request_;
  std::unique_ptr<OrvCmd> confirmation_;
  uint32_t ready_ = 1;
  uint16_t walkFlags_ = 0;
  Status failure_;
};

}  // namespace orv::command

#endif  // ORV_COMMAND_DISC_CALLBACK_H_
