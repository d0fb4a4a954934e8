// How orvbroker shows blocks: readable text for a person, or complete JSON.
//
// Readable form of a confirmation:
//
//   ORV_GET_SUPPORTED_LANGUAGES (Required Subsystem)
//   returnCode: 0 (Success)
//     indexCurrentLanguage: 0
//     numLanguagesEnumerated: 1
//       Language: "en|US"
//
// with every header and subfunction-header field listed first when asked for
// (the raw sub-command). The JSON form always holds everything: the command and
// subsystem with their names, every header field, the return code and its
// message, the subfunction header, and every decoded body field with its kind,
// value, names and children ("body"); a body without a known layout, or one that
// reaches outside the block, is also given in hex ("bodyHex") with the reason
// ("bodyStatus").
#ifndef ORV_BROKER_TOOL_RENDER_H_
#define ORV_BROKER_TOOL_RENDER_H_

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/bodies.h"
#include "protocol/le.h"

namespace orv::broker::tool {

// A block (confirmation, indication or request in `form`) as text, ending in "\n".
std::string BlockText(protocol::ByteView block, protocol::BodyForm form, bool withHeader);
nlohmann::json BlockJson(protocol::ByteView block, protocol::BodyForm form);

// The provider information block (orv_GetSubSystemInfo).
std::string InfoText(protocol::ByteView block);
nlohmann::json InfoJson(protocol::ByteView block);

// Decoded fields, indented by `depth` steps of two blanks, one per line.
std::string FieldsText(const std::vector<protocol::BodyField>& fields, int depth);
nlohmann::json FieldsJson(const std::vector<protocol::BodyField>& fields);

// JSON as printed: indented by two, with invalid UTF-8 replaced rather than refused.
std::string DumpJson(const nlohmann::json& j);

// The columns a UTF-8 text takes on a terminal: its characters.
size_t TextWidth(std::string_view s);

// A text in double quotes, with quotes and control characters escaped (\xNN);
// backslashes too when asked (Windows paths keep their single backslashes).
std::string Quoted(const std::string& s, bool escapeBackslashes = false);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_RENDER_H_
