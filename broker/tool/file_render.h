// How orvbroker shows file and execute confirmations: readable text for a
// person and JSON for programs, both from a FileAnswer (file_answer.h). Both
// begin as every answer does (answer.h).
//
// fs-info: one line per volume, in aligned columns; sizes in binary units
// (KiB = 1024 bytes), characteristics by name:
//
//   2 volumes
//     root  label     file system  size      free      flags
//     C:\   "SYSTEM"  NTFS         39.1 GiB  12.3 GiB  case-preserving, unicode
//     A:\   ""        FAT          1.4 MiB   0 B       removable
//
// query: one line per entry: its attributes as letters (d directory, r read,
// w write, x execute, h hidden, s system, a archive; "-" for a flag not set, a
// "+" after them for a bit outside these), its length, time stamp and name:
//
//   2 entries
//     d------     0  1997-06-30T14:05:09.250-0500  TOOLS
//     -rw---a  1024  2001-01-02T03:04:05.006+0100  README.TXT
//
// mkdir, rmdir, rm, and a query whose answer is not 0: the body's return code
//
//   result: 20 (Directory already exists)
//
// exec: one line per system; the exit status only for a program that ran:
//
//   2 systems
//     system 0x00000002 "ADMIN-PC": returnCode 0 (Success), exit status 3
//     system 0x00000005: returnCode 43 (Sub-provider not available on target end node)
//
// With a non-zero return code in the header the body says nothing of the
// target's answer: the result line is left out, and a list only shown when it
// holds something.
//
// JSON: the head members, then "volumes" [{"root", "delimiter", "label",
// "fileSystem", "totalSize", "freeSpace", "maxComponentLength",
// "characteristics", "characteristicNames"}] | "result" {"returnCode",
// "returnMessage"} and "entries" [{"name", "attributes", "attributeNames",
// "timeStamp", "length"}] | "result" | "systems" [{"systemID", "name" (when
// known), "returnCode", "returnMessage", "operationStatus"}] under the same
// rules; sizes and lengths in bytes, flags as numbers and by their protocol names.
#ifndef ORV_BROKER_TOOL_FILE_RENDER_H_
#define ORV_BROKER_TOOL_FILE_RENDER_H_

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "broker/tool/file_answer.h"
#include "broker/tool/system_names.h"

namespace orv::broker::tool {

// A text with control characters escaped (\xNN), for names shown unquoted.
std::string Visible(const std::string& text);
// A date-time string without the blanks it may be padded with; "-" when blank.
std::string StampText(const std::string& stamp);
// A byte count in binary units with one decimal: "0 B", "1023 B", "1.5 KiB", "39.1 GiB".
std::string SizeText(uint64_t bytes);
// File attributes as letters, "drwxhsa" with "-" for flags not set ("-rw---a"),
// followed by "+" when a bit outside the seven is set.
std::string AttributeLetters(uint32_t attributes);
// Volume characteristics by name: "case-sensitive, case-preserving, unicode,
// compressed, network, removable, read-only", a bit outside them in hex; "-" for none.
std::string CharacteristicsText(uint32_t characteristics);

// Whether the answer carries the target's own return code (`result`): a body
// was read, the command has one, and the header's return code is 0.
bool HasResult(const FileAnswer& answer);

// The whole confirmation, ending in "\n".
std::string FileAnswerText(const FileAnswer& answer, const SystemNames& names = {});
nlohmann::json FileAnswerJson(const FileAnswer& answer, const SystemNames& names = {});

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_FILE_RENDER_H_
