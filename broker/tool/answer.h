// What orvbroker's own forms of a confirmation share, whichever subsystem
// answers: the header checked against the block, the exchange that sends a
// request and takes its confirmation apart, the lines (or JSON members) that
// head every answer, the command lists of a features confirmation, and
// attribute values shown by their type. The discovery forms (disc_answer.h,
// disc_render.h) and the inventory forms (inv_answer.h, inv_render.h) are made
// of these.
//
// Head of every answer, text and JSON:
//
//   ORV_DISC_GET_SYSTEM_DETAILS (Discovery Subsystem)
//   returnCode: 13 (Invalid System ID)
//
//   {"command", "subsystem", "returnCode", "returnMessage"}
#ifndef ORV_BROKER_TOOL_ANSWER_H_
#define ORV_BROKER_TOOL_ANSWER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "broker/tool/context.h"
#include "protocol/attrib.h"
#include "protocol/block.h"
#include "protocol/le.h"
#include "util/status.h"

namespace orv::broker::tool {

// A proprietary command of a features confirmation: commandID, commandArchitectureID.
using ProprietaryCommand = std::pair<uint32_t, uint32_t>;

// Checks that `block` holds a whole, consistent header of a confirmation of
// `subsystem`, and gives the header and the subfunction block (empty when there
// is none). kInvalidArgument otherwise, saying which.
Status ParseAnswerHeader(protocol::ByteView block, uint32_t subsystem, protocol::Header* header,
                         protocol::ByteView* subfunction);

// "return code 13 (Invalid System ID)".
std::string ReturnCodeText(uint32_t code);
// An ID as the answers show it: "0x0000001A".
std::string Hex32(uint32_t v);
// "1 row", "3 rows".
std::string Plural(size_t n, const char* one, const char* many);

// The two head lines, and the four head members.
std::string AnswerHeadText(const protocol::Header& header);
nlohmann::json AnswerHeadJson(const protocol::Header& header);

// The command lists of a features confirmation of `subsystem`:
//   supported commands (2):
//     0 ORV_DISC_GET_SUPPORTED_FEATURES
//     1 ORV_DISC_GET_GROUPS
//   proprietary commands (1):
//     0x80000001 architecture 7
// and as JSON: [{"commandID", "name"}] and [{"commandID", "commandArchitectureID"}].
std::string CommandListsText(uint32_t subsystem, const std::vector<uint32_t>& commands,
                             const std::vector<ProprietaryCommand>& proprietary);
nlohmann::json CommandListJson(uint32_t subsystem, const std::vector<uint32_t>& commands);
nlohmann::json ProprietaryJson(const std::vector<ProprietaryCommand>& proprietary);

// True for the attribute types shown as a decimal number (ULONG, UCHAR, USHORT, QUAD).
bool IsNumberType(uint32_t type);
// A value by its type: numbers in decimal; STRING quoted; OCTET quoted as text and
// in hex ("PC-7" (octets 50 43 2d 37)); DATETIME its 28 characters quoted; FLOAT and
// DOUBLE as %.10g; a value of undefined type says so.
std::string AttribValueText(const protocol::AttribValue& value);
// {"type" (ORV_ULONG, ORV_STRING ...), "value" (a number, a string, null for an
// undefined type), and "hex" for octets}.
nlohmann::json AttribValueJson(const protocol::AttribValue& value);

// Sends `request` (a long wait when `wait` is given, context.h) and hands its
// confirmation to `decode`. Answers 0, or an exit code having said why on err: 2
// or 3 as Context::Send, and 3 when `decode` refuses the confirmation (reported
// with every header field and the body in hex).
int SendAndDecode(Context& ctx, const std::vector<uint8_t>& request,
                  const std::function<Status(protocol::ByteView)>& decode, const LongWait* wait = nullptr);
// Hands a confirmation taken otherwise (Context::Await) to `decode`: 0, or 3
// having reported a refused one as SendAndDecode does.
int DecodeConfirmation(Context& ctx, const std::vector<uint8_t>& confirmation,
                       const std::function<Status(protocol::ByteView)>& decode);
// Prints `output` (an answer in the chosen form) and answers the exit code of
// `header`'s return code: 0, or 1 having named the command and the code on err.
int ShowAnswer(Context& ctx, const protocol::Header& header, const std::string& output);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_ANSWER_H_
