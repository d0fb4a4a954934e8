/*
 * Answers the two indication commands. Each handler does its whole job in its constructor:
 * StartBlocks sets up the request and confirmation, the request is read where it has content, and
 * the outcome is written into the confirmation. Enumerate turns type table entries into records;
 * subscribe unpacks its block into a SubscriptionRequest, checks the callback and lets the table
 * in the context decide. That table is the state that outlives a command: alert delivery later
 * reads the subscriptions kept there.
 */
#include "alerts/alert_commands.h"

#include <algorithm>

#include "command/callback_delivery.h"
#include "protocol/ids.h"
#include "protocol/layout.h"

namespace orv::alerts {
namespace {

namespace en = protocol::layout::alert::enumerate;
namespace sreq = protocol::layout::alert::subscribe_req;
namespace scnf = protocol::layout::alert::subscribe_cnf;

// Copies just the descriptive columns of each entry; callback, handle and subscribed state stay
// behind, so subscribing does not alter a listing.
std::vector<protocol::AlertTypeRecord> TypeRecords(const AlertTypeTable& table) {
  std::vector<protocol::AlertTypeRecord> out;
  for (const AlertTypeEntry& e : table.entries()) out.push_back({e.typeFlags, e.architecture, e.uid, e.label});
  return out;
}

}  // namespace

OrvIndicationEnumerateReq::OrvIndicationEnumerateReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                                     uint32_t ownerFlag)
    : OrvRequest("OrvIndicationEnumerateReq", block, mode, copyFlag, ownerFlag) {}

OrvIndicationEnumerateCnf::OrvIndicationEnumerateCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                     uint32_t ownerFlag)
    : OrvConfirm("OrvIndicationEnumerateCnf", block, mode, copyFlag, ownerFlag, en::kFixedSize) {}

void OrvIndicationEnumerateCnf::SetTypes(const std::vector<protocol::AlertTypeRecord>& types) {
  if (!hasBuffer()) return;
  const std::string body = protocol::EncodeEnumerateBody(types);
  // kFixedSize counts from the start of the subfunction while the encoded body begins at
  // kBodyStart, so the difference is the body's room in the fixed part.
  const uint32_t fixed = en::kFixedSize - protocol::layout::kBodyStart;
  // The count and the first record fill the fixed part; the rest is appended.
  subfunction().PutBytes(protocol::layout::kBodyStart, body.data(), std::min<size_t>(fixed, body.size()));
  if (body.size() > fixed) AppendBytes(body.data() + fixed, static_cast<uint32_t>(body.size() - fixed));
}

OrvIndicationSubscribeReq::OrvIndicationSubscribeReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                                     uint32_t ownerFlag)
    : OrvRequest("OrvIndicationSubscribeReq", block, mode, copyFlag, ownerFlag) {}

std::optional<protocol::CountedString> OrvIndicationSubscribeReq::ReadCounted(protocol::Field<uint32_t> field) const {
  const protocol::ByteView body = subfunction();
  const uint32_t offset = field.GetOr(body);
  protocol::CountedString s;
  // The offset counts from the start of the subfunction, not of the block. A zero offset and an
  // unreadable string both come out as nullopt, which stays distinct from an empty string.
  if (offset == 0 || !protocol::ReadCountedString(body, offset, &s)) return std::nullopt;
  return s;
}

SubscriptionRequest OrvIndicationSubscribeReq::Read() const {
  SubscriptionRequest r;
  // The base class name is needed: this class's own Read() hides OrvRequest::Read, so an
  // unqualified call with a field would not compile.
  r.code = OrvRequest::Read(sreq::kSubscriptionCode);
  r.callback = OrvRequest::Read(sreq::kCallback);
  r.alertFlags = OrvRequest::Read(sreq::kAlertFlags);
  // The handle lies in the block's header, hence used() and not the subfunction.
  r.handle = protocol::hdr::kProviderHandle.GetOr(used());
  r.architecture = ReadCounted(sreq::kArchitecture);
  r.uid = ReadCounted(sreq::kUID);
  return r;
}

OrvIndicationSubscribeCnf::OrvIndicationSubscribeCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                     uint32_t ownerFlag)
    : OrvConfirm("OrvIndicationSubscribeCnf", block, mode, copyFlag, ownerFlag, scnf::kFixedSize) {}

void OrvIndicationSubscribeCnf::SetResultCode(uint32_t code) { Write(scnf::kResultCode, code); }

OrvIndicationEnumerate::OrvIndicationEnumerate(const void* block, const command::HandlerContext& context) {
  if (!StartBlocks(block, &req_, &cnf_)) return;
  // The types are the table's whatever its subscriptions; without the
  // provider's table a fresh one lists the same.
  if (context.alertTypes) {
    cnf_->SetTypes(TypeRecords(*context.alertTypes));
  } else {
    const AlertTypeTable types;
    cnf_->SetTypes(TypeRecords(types));
  }
}

OrvIndicationSubscribe::OrvIndicationSubscribe(const void* block, const command::HandlerContext& context) {
  if (!StartBlocks(block, &req_, &cnf_)) return;
  const SubscriptionRequest request = req_->Read();
  if (request.callback == 0 || !context.callbacks || !context.callbacks->IsRegistered(request.callback)) {
    cnf_->SetResultCode(kResultInvalidCallback);
    return;
  }
  // Reached only with a registered callback: when callback and table are both missing, the
  // requester gets result code 41, not the general failure.
  if (!context.alertTypes) {
    cnf_->SetReturnCode(protocol::ORV_GENERAL_FAILURE);
    return;
  }
  cnf_->SetResultCode(context.alertTypes->Subscribe(request));
}

}  // namespace orv::alerts
