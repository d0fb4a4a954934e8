// SectionExecutor: carries out the sections of a command file on the managed
// system the agent runs on, and writes each one's answer block.
//
// The system is the current prefix (ORV_PREFIX): its drives are the prefix's,
// and \\SERVER\SHARE names reach the file servers through its dosdevices/unc.
// Every file-system call goes through platform/win_files.h, so its Win32 codes
// are turned into Orv codes by agent_codes.h.
//
// Paths of a command file are Windows paths. One that is not ("DATA\X", "\X")
// is taken as Windows would from the agent's current directory C:\ (a program
// name without a folder, from the execution's working directory); an absent or
// empty path names nothing and is answered with "Path not found".
//
// What each section answers:
//   @ADD_DIR@, @DELETE_DIR@, @FILE_DELETE@  the code (agent_codes.h)
//   @INFO_QUERY@      the code and one line per entry: a folder's entries
//                     (without "." and ".."), a pattern's matches, or the one
//                     file named. A missing file is 21, a missing folder 50 (22
//                     when the path ends in "\" or is a pattern); a pattern
//                     that matches nothing is 21
//   @GET_FILE_INFO@   0 and one line per drive of the prefix (a drive whose
//                     volume cannot be read is left out)
//   @REMOTE@          "0,<exit status>" when the program ran; "22,0" when the
//                     working directory does not exist; "23,0" when the program
//                     is missing or cannot be executed. No working directory:
//                     C:\ ; no program: 23
//   @DELAY@           nothing; waits the given seconds (at most 600)
//   @PUT_FILE@        the code: the data file (on the file server) is copied
//                     over the target, which then has the section's time stamp
//                     and attributes (below)
//   @GET_FILE@        "code,length,timestamp": the source is copied over the
//                     target (on the file server), keeping its last-write time;
//                     the length and time stamp are the copy's. On failure
//                     "code,0,<28 blanks>"
//   anything else     nothing
//
// Put and get copy alike: streamed in 64 KB pieces (FsCopyFile), never a whole
// file in memory, an existing target overwritten, never a folder made. The
// copy is written under a part name beside the target (its name with ".~0"
// ... ".~15" added, the first one free) and takes the target's place in one
// step once it is whole, so a copy that fails half way leaves the target as it
// was and no part file. Codes: 21 when the file to copy is missing (its folder
// too) or is a folder; 50 when the target's folder is missing, or a path is
// absent (a comment line) or empty; 45 when the target is a read-only file; 24
// when it is a folder or access is refused; 2 otherwise (a full disk). The
// file to copy is checked first: 21 is about the source, 50 about the target.
//
// A put's attributes are the Orv bits (agent_codes.h, Win32Attributes): read
// without write makes the copy read-only, anything else leaves it writable;
// hidden, system and archive are not kept by this file system, execute and
// directory have no Win32 attribute. Attributes that are not a signed decimal
// number are taken as 0 (a plain writable file). A time stamp that is not a
// date-time string (platform::ParseDateTimeString) leaves the copy the data
// file's own last-write time. A get's copy is always writable, whatever the
// source is: the copy on the server is named for the system and is replaced by
// the system's next get.
//
// The executor keeps no state between sections; one object may serve any
// number of command files, on one thread at a time.
#ifndef ORV_LANDESK_AGENT_SECTION_EXECUTOR_H_
#define ORV_LANDESK_AGENT_SECTION_EXECUTOR_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "landesk/agent/answer_writer.h"
#include "landesk/agent/command_file.h"
#include "platform/win_files.h"

namespace orv::agent {

// What the executor does not take from the platform, so that tests need not
// wait. An empty member waits for real.
struct ExecutorHooks {
  // Waits for a @DELAY@ section (the agent's loop waits through it too).
  std::function<void(std::chrono::seconds)> sleep;
};

inline constexpr uint32_t kMaxDelaySeconds = 600;

class SectionExecutor {
 public:
  explicit SectionExecutor(ExecutorHooks hooks = {});

  // Executes `section` and appends its answer block (if its kind has one).
  void Execute(const CommandSection& section, AnswerWriter* answer) const;
  // Executes every section in order.
  void ExecuteAll(const std::vector<CommandSection>& sections, AnswerWriter* answer) const;

 private:
  void AddDirectory(const CommandSection& s, AnswerWriter* answer) const;
  void DeleteDirectory(const CommandSection& s, AnswerWriter* answer) const;
  void DeleteFile(const CommandSection& s, AnswerWriter* answer) const;
  void Query(const CommandSection& s, AnswerWriter* answer) const;
  void FileSystems(AnswerWriter* answer) const;
  void Remote(const CommandSection& s, AnswerWriter* answer) const;
  void Delay(const CommandSection& s) const;
  void Put(const CommandSection& s, AnswerWriter* answer) const;
  void Get(const CommandSection& s, AnswerWriter* answer) const;

  ExecutorHooks hooks_;
};

// The whole answer to the command file `text`.
std::string ExecuteCommandFile(std::string_view text, const ExecutorHooks& hooks = {});

// The Windows path a path value of a command file names, taken from the folder
// `current` when it is not a full path ("C:\" for most values); empty for an
// absent or empty value.
std::string ResolveSystemPath(const std::optional<std::string>& value, const std::string& current = "C:\\");

}  // namespace orv::agent

#endif  // ORV_LANDESK_AGENT_SECTION_EXECUTOR_H_
