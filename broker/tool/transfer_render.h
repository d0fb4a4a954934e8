// How orvbroker shows the outcome of a put, a get and a get of one system: the
// confirmations (file_answer.h) together with what the tool did on this side —
// the local files it sent and the copies it saved.
//
// A put shows each confirmation it took, in order, each on the head lines of
// every answer (answer.h): for a put sequence the begin's (with the handle), one
// per file, then the end's; for one file just its own. A file's confirmation
// says what was sent and how each system took it:
//
//   ORV_FILE_PUT (File Subsystem)
//   returnCode: 0 (Success)
//   report.txt -> C:\DATA\REPORT.TXT (-rw---a, 2026-12-16T08:45:59.570+0100)
//   2 systems
//     system 0x00000002 "ADMIN-PC": returnCode 0 (Success)
//     system 0x00000007 "PC-GARCIA": returnCode 43 (Sub-provider not available on target end node)
//
// A get shows each system's answer with the file's length and time and where
// its copy went here (or why it could not be saved):
//
//   ORV_FILE_GET (File Subsystem)
//   returnCode: 0 (Success)
//   2 systems
//     system 0x00000002 "ADMIN-PC": returnCode 0 (Success), 47 bytes, 2026-12-16T08:45:59.570+0100, saved as out/ADMIN-PC
//     system 0x00000007 "PC-GARCIA": returnCode 21 (File does not exist)
//
// and a get of one system the same for its one file, after the head lines:
//
//   system 0x00000007 "PC-GARCIA": 2048 bytes, 2026-12-16T08:45:59.570+0100, saved as orders.bak
//
// With a non-zero return code in a header the body says nothing of the systems:
// a list is shown only when it holds something, the get of one system shows
// the head lines alone.
//
// JSON: a put is {"command": "ORV_FILE_PUT", "subsystem", "returnCode" and
// "returnMessage" (the first non-zero header code, else 0), "putHandle" (0 for
// one file), "confirmations": [the head members of each, with "putHandle" for
// the begin and, for a file, "file" {"local", "source", "target", "attributes",
// "attributeNames", "timeStamp"} and "systems" [{"systemID", "name" (when
// known), "returnCode", "returnMessage"}]]}. A get is the head members and
// "source", "systems" [{"systemID", "name", "returnCode", "returnMessage",
// "timeDate", "length", "savedAs" | "notSaved"}]; a get of one system the head
// members, "systemID", "name", "source" and, with return code 0, "timeDate",
// "length", "savedAs" | "notSaved".
#ifndef ORV_BROKER_TOOL_TRANSFER_RENDER_H_
#define ORV_BROKER_TOOL_TRANSFER_RENDER_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "broker/tool/file_answer.h"
#include "broker/tool/system_names.h"

namespace orv::broker::tool {

// One file of a put as it was sent.
struct PutSent {
  std::string local;      // the local file as given
  std::string source;     // FullyQualifiedSource: the data file
  std::string target;     // FullyQualifiedTarget
  uint32_t attributes = 0;
  std::string timeStamp;  // 28 characters
};

struct PutOutcome {
  std::optional<FileAnswer> begin;  // a put sequence's ORV_FILE_PUT_BEGIN
  std::vector<PutSent> files;       // every file, sent or not
  std::vector<FileAnswer> blocks;   // the confirmations of the files, in order, as far as they came
  std::optional<FileAnswer> end;    // a put sequence's ORV_FILE_PUT_END, when it came
};

// Where a system's copy went here: a local path, or why it was not saved.
struct SavedCopy {
  std::string local;  // "" when not saved
  std::string error;  // why not
};

struct GetOutcome {
  FileAnswer answer;  // ORV_FILE_GET or ORV_FILE_GET_SINGLE
  std::string source;
  uint32_t systemID = 0;                // ORV_FILE_GET_SINGLE: the one system
  std::map<uint32_t, SavedCopy> saved;  // by system ID, for the systems that answered 0
};

std::string PutText(const PutOutcome& outcome, const SystemNames& names = {});
nlohmann::json PutJson(const PutOutcome& outcome, const SystemNames& names = {});
std::string GetText(const GetOutcome& outcome, const SystemNames& names = {});
nlohmann::json GetJson(const GetOutcome& outcome, const SystemNames& names = {});

// What went wrong, one line for standard error, or "" when nothing did: the
// first non-zero header return code, else the systems that answered one, else
// the copies that could not be saved. Decides the exit status (1 or 0).
std::string PutFailure(const PutOutcome& outcome);
std::string GetFailure(const GetOutcome& outcome);

}  // namespace orv::broker::tool

#endif  // ORV_BROKER_TOOL_TRANSFER_RENDER_H_
