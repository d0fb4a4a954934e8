// The arguments of orvbroker's file transfers: put, get and get-single.
//
// put names its targets as exec does (target_args.h), then pairs of a local
// file (a path on this machine) and the file it becomes on each target system:
//
//   put --system 2 --group 1 --attributes ra --time NOW report.txt C:\DATA\REPORT.TXT
//     → targets {groups {1}, systems {2}}, one file: report.txt as C:\DATA\REPORT.TXT,
//       attributes read + archive, time stamp the time of sending
//   put --group 1 a.bin C:\APPS\A.BIN b.bin C:\APPS\B.BIN
//     → two files: a put sequence (begin, one block per file, end)
//
// The provider takes each file from the primary server's data-file directory
// by its name, so a local file's last name component is the name it goes by
// there: two files of one name (ignoring letter case, as Windows names compare)
// would meet there and are refused, and so is a name Windows cannot hold.
// --attributes takes letters as query shows them (r read, w write, x execute,
// h hidden, s system, a archive; "-" stands for nothing, so "-rw---a" is "rwa");
// without it each file gets r, w unless the local file is read-only, and a.
// --time takes NOW, a date-time string of 28 characters as the answers show it
// ("2026-12-16T08:45:59.570+0100"), or a local time "2026-12-16T08:45[:59[.570]]"
// that gets the offset of local standard time; without it each file keeps its
// local last-write time.
//
// get and get-single name the file on the systems and where its copies go here:
//
//   get --group 1 --to /tmp/out C:\DATA\REPORT.TXT    one file per system in /tmp/out
//   get-single --system 7 --to orders.bak D:\BACKUP\ORDERS.BAK
//
// A path on the systems (a put's target, a get's source) holding a line end is
// refused: the command file the provider writes would carry it as a blank, so
// another file would be named.
#ifndef ORV_BROKER_TOOL_TRANSFER_ARGS_H_
#define ORV_BROKER_TOOL_TRANSFER_ARGS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "broker/tool/context.h"
#include "protocol/target.h"

namespace orv::broker::tool {

// The options of the transfer commands' table rows (commands.h); put and get
// add the target options of target_args.h, get-single the one --system.
#define ORV_PUT_OPTIONS "--attributes= --time= --keep"
#define ORV_GET_OPTIONS "--to="

// One file of a put.
struct PutFile {
  std::string local;     // the local file as given
  std::string dataName;  // its last name component: its name in the data-file directory
  std::string target;    // FullyQualifiedTarget: the file on each target system
};

struct PutArgs {
  protocol::TargetDescriptor targets;
  std::vector<PutFile> files;          // one: a single put; more: a put sequence
  std::optional<uint32_t> attributes;  // --attributes; otherwise from each local file
  std::optional<std::string> timeStamp;  // --time as 28 characters; otherwise each file's own
  bool now = false;                      // --time NOW: the time of sending
  bool keep = false;                     // --keep: the data files stay where they were put
};

// The targets, --attributes, --time, --keep and the LOCAL TARGET pairs;
// `standardOffsetMinutes` (minutes east of UTC) completes a local --time. False
// (with `error`) for targets that do not parse, an odd number or no arguments,
// an empty name, a target with a line end, a local name the data-file directory
// cannot take or that two files share, or an option value that does not parse.
bool ParsePutArgs(const CommandOptions& options, const std::vector<std::string>& args, int standardOffsetMinutes,
                  PutArgs* out, std::string* error);

// --attributes: "rwa" → 0x23. False (with `error`) for a letter outside
// "rwxhsa-", a letter given twice, or an empty text.
bool ParseAttributeLetters(const std::string& text, uint32_t* out, std::string* error);

// --time other than NOW: the 28-character date-time string. A full string is
// taken as it is (checked field by field); a local time without offset gets
// ".000" as far as missing and the standard offset. False (with `error`) otherwise.
bool ParseTimeStamp(const std::string& text, int standardOffsetMinutes, std::string* out, std::string* error);

// The attributes a put gives a local file without --attributes: read, write
// unless the file is read-only, archive.
uint32_t DefaultAttributes(bool readOnly);

struct GetArgs {
  protocol::TargetDescriptor targets;
  std::string source;  // FullyQualifiedSource: the file on each system
  std::string to;      // --to: the local folder; "" for the current one
};

// The targets, --to and the one SOURCE.
bool ParseGetArgs(const CommandOptions& options, const std::vector<std::string>& args, GetArgs* out,
                  std::string* error);

struct GetSingleArgs {
  uint32_t systemID = 0;
  std::string source;  // FullyQualifiedSource
  std::string to;      // --to: the local file, or a folder for it; "" for the current folder
};

// --system, --to and the one SOURCE.
bool ParseGetSingleArgs(const CommandOptions& options, const std::vector<std::string>& args, GetSingleArgs* out,
                        std::string* error);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_TRANSFER_ARGS_H_
