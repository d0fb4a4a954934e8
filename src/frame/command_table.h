// The provider's command table and its dispatchers: the one declarative list of
// every command the provider serves — subsystem, command, handler class and the
// request body layout the handler reads (command/command_entry.h) — and, beside
// it, the dispatcher of each subsystem with its entry trace, its gates and its
// dump rules. A command that is not in the table is not supported (no
// confirmation).
#ifndef ORV_FRAME_COMMAND_TABLE_H_
#define ORV_FRAME_COMMAND_TABLE_H_

#include <cstdint>
#include <span>

#include "command/command_entry.h"

namespace orv::frame {

// How a dispatcher dumps what passes through it.
enum class DumpStyle {
  kStandard,    // request and confirmation, at level 0x8 (formatted) and 0x80 (hex)
  kIndication,  // request always (the dump's own gates apply), confirmation never
  kLanguage,    // request at level 0x2 (formatted) and 0x80 (hex), confirmation never
};

struct Dispatcher {
  const char* entryTrace;
  uint32_t category;
  const char* unsupported;  // written to standard output with the command ID
  DumpStyle style;
  // Whether a request left without a confirmation is traced as "Response delayed...".
  bool tracesDelay;
};

// The dispatcher of a block of (subsystem, command); null for a subsystem the
// provider does not serve.
const Dispatcher* DispatcherFor(uint32_t subsystemId, uint32_t commandId);

// Every command the provider serves.
std::span<const command::CommandEntry> CommandTable();

// The entry of (subsystem, command) in `table`, or null.
const command::CommandEntry* FindCommand(std::span<const command::CommandEntry> table, uint32_t subsystemId,
                                         uint32_t commandId);

}  // namespace orv::frame

#endif  // ORV_FRAME_COMMAND_TABLE_H_
