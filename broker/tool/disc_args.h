// The arguments of orvbroker's discovery commands: group and system IDs, detail
// lists and subsystem numbers as a person types them. Each parser answers false
// with a message that names what was wrong.
#ifndef ORV_BROKER_TOOL_DISC_ARGS_H_
#define ORV_BROKER_TOOL_DISC_ARGS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv::broker::tool {

enum class DetailKind { kGroup, kSystem };

// The detail lists the commands send when none is given.
inline constexpr const char* kDefaultGroupDetails = "0,2";
inline constexpr const char* kDefaultSystemListDetails = "0,2,3";
// Every system detail the provider serves; Oper. Sys. (22) after Availability (3),
// whose user check is what sets the operating system.
inline constexpr const char* kDefaultSystemDetails = "0,1,2,3,5,7,8,9,13,26,22";

// A 32-bit number: decimal, or hexadecimal after "0x" or "0X". `what` names it in
// the message ("group ID").
bool ParseId(std::string_view text, std::string_view what, uint32_t* out, std::string* error);

// One detail: its number, or its name as the detail tables give it (letter case
// ignored, e.g. "label", "Oper. Sys."); `kind` says which table.
bool ParseDetail(std::string_view text, DetailKind kind, uint32_t* out, std::string* error);

// Details separated by commas, blanks around them allowed; at least one, at most
// 1024. Repeats are kept (the provider answers each).
bool ParseDetailList(std::string_view text, DetailKind kind, std::vector<uint32_t>* out, std::string* error);

// "group" or "system" (the describe command's first argument).
bool ParseDetailKind(std::string_view text, DetailKind* out, std::string* error);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_DISC_ARGS_H_
