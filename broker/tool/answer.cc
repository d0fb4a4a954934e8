/*
 * Turns a confirmation block into what orvbroker shows and into its exit code. SendAndDecode sends
 * a request and passes the bytes that come back to the caller's decode function, for which
 * ParseAnswerHeader does the header check. The head, command list and attribute functions give
 * pieces of text or JSON to build an answer from. ShowAnswer prints the joined result and maps the
 * header's return code to the exit status. No state is kept here between calls.
 */
#include "broker/tool/answer.h"

#include <cinttypes>
#include <cstdio>

#include "broker/hex.h"
#include "broker/tool/render.h"
#include "protocol/bodies.h"
#include "protocol/ids.h"
#include "protocol/strings.h"

namespace orv::broker::tool {
namespace {

using nlohmann::json;
using protocol::AttribValue;
using protocol::ByteView;

std::string OctetsHex(const std::string& octets) { return FormatHex(ByteView(octets.data(), octets.size())); }

}  // namespace

// *header is stored before the subsystem is compared, so after a mismatch it is already
// overwritten while *subfunction is untouched; when the block does not parse, neither is written.
// Use both only after Ok.
Status ParseAnswerHeader(ByteView block, uint32_t subsystem, protocol::Header* header, ByteView* subfunction) {
  const std::optional<protocol::BlockView> view = protocol::BlockView::Parse(block);
  if (!view)
    return Status::InvalidArgument("the confirmation's header does not hold (" + std::to_string(block.size()) +
                                   " bytes)");
  *header = view->header();
  if (header->subsystemId != subsystem)
    return Status::InvalidArgument(std::string("the confirmation is not one of the ") +
                                   protocol::SubsystemName(subsystem) + " (subsystemID " +
                                   std::to_string(header->subsystemId) + ")");
  *subfunction = view->subfunction();
  return Status::Ok();
}

std::string ReturnCodeText(uint32_t code) {
  return "return code " + std::to_string(code) + " (" + protocol::ReturnCodeMessage(code) + ")";
}

std::string Hex32(uint32_t v) {
  // The text needs 11 bytes: "0x", eight digits and the ending zero.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08" PRIX32, v);
  return buf;
}

// Zero takes the plural too: "0 rows".
std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Ends in a newline, so body lines can be appended directly.
std::string AnswerHeadText(const protocol::Header& h) {
  return std::string(protocol::CommandName(h.subsystemId, h.commandId)) + " (" +
         protocol::SubsystemName(h.subsystemId) + ")\nreturnCode: " + std::to_string(h.returnCode) + " (" +
         protocol::ReturnCodeMessage(h.returnCode) + ")\n";
}

// The JSON library reads a list of pairs that each start with a string as an object, not as an
// array of arrays.
json AnswerHeadJson(const protocol::Header& h) {
  return {{"command", protocol::CommandName(h.subsystemId, h.commandId)},
          {"subsystem", protocol::SubsystemName(h.subsystemId)},
          {"returnCode", h.returnCode},
          {"returnMessage", protocol::ReturnCodeMessage(h.returnCode)}};
}

std::string CommandListsText(uint32_t subsystem, const std::vector<uint32_t>& commands,
                             const std::vector<ProprietaryCommand>& proprietary) {
  std::string s = "supported commands (" + std::to_string(commands.size()) + "):\n";
  for (uint32_t c : commands) s += "  " + std::to_string(c) + " " + protocol::CommandName(subsystem, c) + "\n";
  // Only this heading drops its colon when its list is empty: "proprietary commands (0)" then
  // stands alone.
  s += "proprietary commands (" + std::to_string(proprietary.size()) + ")" + (proprietary.empty() ? "\n" : ":\n");
  for (const auto& [command, architecture] : proprietary)
    s += "  " + Hex32(command) + " architecture " + std::to_string(architecture) + "\n";
  return s;
}

json CommandListJson(uint32_t subsystem, const std::vector<uint32_t>& commands) {
  // Made an array at once: a default json value is null, and an empty list would otherwise print
  // as null instead of [].
  json a = json::array();
  for (uint32_t c : commands) a.push_back({{"commandID", c}, {"name", protocol::CommandName(subsystem, c)}});
  return a;
}

json ProprietaryJson(const std::vector<ProprietaryCommand>& proprietary) {
  json a = json::array();
  for (const auto& [command, architecture] : proprietary)
    a.push_back({{"commandID", command}, {"commandArchitectureID", architecture}});
  return a;
}

// Both value functions ask this first and then read v.number, so a type added here must be one
// whose value is held there.
bool IsNumberType(uint32_t type) {
  return type == protocol::ORV_ULONG || type == protocol::ORV_UCHAR || type == protocol::ORV_USHORT ||
         type == protocol::ORV_QUAD;
}

std::string AttribValueText(const AttribValue& v) {
  // Needed twice: for a value not marked as known, and for a known type that has no case below.
  const std::string undefined = "(a value of undefined type " + std::to_string(v.type) + ")";
  if (!v.known) return undefined;
  if (IsNumberType(v.type)) return std::to_string(v.number);
  switch (v.type) {
    case protocol::ORV_STRING: return Quoted(protocol::Utf16ToUtf8(v.text), true);
    case protocol::ORV_OCTET:
      return v.bytes.empty() ? "(no octets)" : Quoted(v.bytes, true) + " (octets " + OctetsHex(v.bytes) + ")";
    case protocol::ORV_DATETIME: return Quoted(v.bytes, true);
    case protocol::ORV_FLOAT:
    case protocol::ORV_DOUBLE: {
      // "%.10g" gives at most 17 characters (sign, ten digits, point and an exponent such as
      // e-308); 1e12 comes out as "1e+12".
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.10g", v.real);
      return buf;
    }
    default: return undefined;
  }
}

json AttribValueJson(const AttribValue& v) {
  json j{{"type", protocol::AttribTypeName(v.type)}};
  if (!v.known) {
    j["value"] = nullptr;
    return j;
  }
  if (IsNumberType(v.type)) {
    j["value"] = v.number;
    return j;
  }
  switch (v.type) {
    case protocol::ORV_STRING: j["value"] = protocol::Utf16ToUtf8(v.text); break;
    case protocol::ORV_OCTET:
      j["value"] = v.bytes;
      j["hex"] = OctetsHex(v.bytes);
      break;
    case protocol::ORV_DATETIME: j["value"] = v.bytes; break;
    // Reached by FLOAT and DOUBLE. The text form names its two real types and calls the rest
    // undefined, while here a further known type without a case would be read from v.real.
    default: j["value"] = v.real; break;
  }
  return j;
}

int SendAndDecode(Context& ctx, const std::vector<uint8_t>& request, const std::function<Status(ByteView)>& decode,
                  const LongWait* wait) {
  std::vector<uint8_t> cnf;
  // Send has already said on err what went wrong, so its code is passed on and decode is not
  // called.
  if (int rc = ctx.Send(request, &cnf, wait); rc != kExitOk) return rc;
  return DecodeConfirmation(ctx, cnf, decode);
}

int DecodeConfirmation(Context& ctx, const std::vector<uint8_t>& cnf, const std::function<Status(ByteView)>& decode) {
  const ByteView block(cnf.data(), cnf.size());
  Status s = decode(block);
  // A refused block counts as a transport failure, not as an answer with a return code, and is
  // dumped so that its bytes can be examined.
  if (!s.ok()) {
    ctx.Complain("the confirmation cannot be read: " + s.message());
    std::fputs(BlockText(block, protocol::BodyForm::kConfirm, true).c_str(), ctx.err());
    return kExitTransport;
  }
  return kExitOk;
}

int ShowAnswer(Context& ctx, const protocol::Header& header, const std::string& output) {
  // Printed before the code is judged, so an answer with a non-zero code still shows in full.
  ctx.Print(output);
  if (header.returnCode == 0) return kExitOk;
  ctx.Complain(std::string(protocol::CommandName(header.subsystemId, header.commandId)) + " answered with " +
               ReturnCodeText(header.returnCode));
  return kExitReturnCode;
}

}  // namespace orv::broker::tool
