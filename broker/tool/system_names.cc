/*
 * Sends one discovery request after another through the context's host and picks the label out of
 * each decoded answer, converted to UTF-8. Names found before a failure are kept and returned.
 */
#include "broker/tool/system_names.h"

#include "broker/tool/disc_answer.h"
#include "protocol/attrib.h"
#include "protocol/ids.h"
#include "protocol/requests.h"
#include "protocol/strings.h"

namespace orv::broker::tool {

namespace {
constexpr uint32_t kLabelDetail = 0;
}  // namespace

SystemNames AskSystemNames(Context& ctx, const std::vector<uint32_t>& systemIDs) {
  SystemNames names;
  SendOptions send;
  send.timeout = ctx.options().timeout;
  std::map<uint32_t, bool> asked;
  for (uint32_t id : systemIDs) {
    // The lookup itself adds a false entry for a new ID, so {5, 5, 7} leads to two requests.
    if (asked[id]) continue;
    asked[id] = true;
    broker::Exchange x;
    DiscAnswer d;
    if (!ctx.host().Send(protocol::DiscGetSystemDetailsRequest(id, {kLabelDetail}).Finish(), send, &x).ok() ||
        !DecodeDiscAnswer(protocol::ByteView(x.confirmation.data(), x.confirmation.size()), &d).ok())
      break;
    for (const protocol::AttribValue& v : d.values)
      if (v.known && v.attributeID == kLabelDetail && v.type == protocol::ORV_STRING) {
        names[id] = protocol::Utf16ToUtf8(v.text);
        // Ends only the search through this answer's values; the next system is still asked.
        break;
      }
  }
  return names;
}

}  // namespace orv::broker::tool
