#include "landesk/agent/section_executor.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

#include "landesk/agent/agent_codes.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "protocol/strings.h"

namespace orv::agent {

namespace p = platform;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "C:" of "C:\X", "\\SRV\SHARE" of "\\SRV\SHARE\X": the part a rooted path
// ("\X") keeps of the current folder.
std::string RootOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  size_t at = 2;
  for (int separators = 0; at < path.size(); ++at)
    if (IsSeparator(path[at]) && ++separators == 2) break;
  return path.substr(0, at);
}

// The value at `index` of a section, absent when the section has fewer lines.
const std::optional<std::string>& Value(const CommandSection& s, size_t index) {
  static const std::optional<std::string> kAbsent;
  return index < s.values.size() ? s.values[index] : kAbsent;
}

// The last component of a path ("*.TXT" of "C:\DATA\*.TXT").
std::string LastComponent(const std::string& path) {
  size_t at = path.size();
  while (at > 0 && !IsSeparator(path[at - 1])) --at;
  return path.substr(at);
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// The folder named by `path`, as a pattern for all of its entries.
std::string AllEntriesOf(const std::string& folder) {
  return (!folder.empty() && IsSeparator(folder.back())) ? folder + "*" : folder + "\\*";
}

EntryLine ToEntry(const p::FindData& d) {
  EntryLine e;
  e.attributes = OrvAttributes(d.attributes, d.name);
  e.length = (d.attributes & p::kFileAttributeDirectory) ? 0 : d.size;
  e.timeStamp = p::DateTimeString(d.lastWrite);
  e.name = d.name;
  return e;
}

// The entries of a find, without "." and "..".
std::vector<EntryLine> ToEntries(const std::vector<p::FindData>& found) {
  std::vector<EntryLine> out;
  for (const p::FindData& d : found)
    if (d.name != "." && d.name != "..") out.push_back(ToEntry(d));
  return out;
}

// An unsigned decimal number; false for anything else.
bool ParseUnsigned(const std::string& text, uint64_t* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end && !text.empty();
}

// `path` when it lies on one of this system's own drives or on a file server;
// empty for a drive letter the system does not have. A managed system that is
// a prefix does not have the host's root (drive Z: of a prefix), so no command
// file reaches the files or programs of the machine the stand-in runs on.
std::string OnThisSystem(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return path;
  return p::IsOwnDrive(path[0]) ? path : std::string();
}

// A signed decimal number as its 32 bits (-1 is every bit); 0 for anything
// else, so attributes that do not read make a plain writable file.
uint32_t ParseAttributes(const std::optional<std::string>& value) {
  if (!value) return 0;
  const char* end = value->data() + value->size();
  int64_t number = 0;
  auto [ptr, ec] = std::from_chars(value->data(), end, number);
  if (ec != std::errc() || ptr != end) return 0;
  return static_cast<uint32_t>(number);
}

// Names a copy is made under before it takes its target's place: the target's
// name with ".~0" ... ".~15" added. Each is claimed by creating it (a name
// another copy holds is passed over), so two copies to one target never write
// into one file.
constexpr int kPartNames = 16;

// A part file that will not take its target's place: made writable (a put may
// have made it read-only) and deleted.
void Discard(const std::string& part) {
  if (p::FsSetFileAttributes(part, 0) != p::kErrorSuccess) return;
  (void)p::FsDeleteFile(part);
}

// Copies file `from` over file `to`, streamed (FsCopyFile), without ever
// leaving a part of it under the name `to`: the copy is made under a part
// name beside `to`, `finish` does its further work on it (0 or an Orv code),
// and then it takes the place of `to` in one step (FsReplaceFile). Whatever
// fails, the part file is removed and `to` is as it was. `copied`, when given,
// receives the copy's size and time. The answer is the Orv code:
//   21  `from` is not there (nor its folder), or is a folder;
//   50  the folder of `to` is not there;
//   24  `to` is a folder, or the system refuses access;
//   45  `to` is a read-only file;
//   2   anything else (a full disk, no part name free).
uint32_t CopyOver(const std::string& from, const std::string& to,
                  const std::function<uint32_t(const std::string& part)>& finish, p::FindData* copied) {
  p::FindData source;
  uint32_t rc = p::FsGetFileData(from, &source);
  if (rc == p::kErrorFileNotFound || rc == p::kErrorPathNotFound) return kFileMissing;
  if (rc != p::kErrorSuccess) return FileCode(rc, false);
  if (source.attributes & p::kFileAttributeDirectory) return kFileMissing;

  p::FindData target;
  rc = p::FsGetFileData(to, &target);
  if (rc == p::kErrorSuccess) {
    if (target.attributes & p::kFileAttributeDirectory) return kAccessDenied;
    if (target.attributes & p::kFileAttributeReadOnly) return kFileReadOnly;
  } else if (rc != p::kErrorFileNotFound) {
    return FileCode(rc, false);
  }

  std::string part;
  rc = p::kErrorFileExists;
  for (int n = 0; n < kPartNames && rc == p::kErrorFileExists; ++n) {
    part = to + ".~" + std::to_string(n);
    rc = p::FsCopyFile(from, part, /*failIfExists=*/true);
  }
  if (rc == p::kErrorFileExists) return kGeneralFailure;
  if (rc != p::kErrorSuccess) return FileCode(rc, false);  // a copy that failed leaves no part

  uint32_t code = finish ? finish(part) : kSuccess;
  if (code == kSuccess && copied != nullptr) code = FileCode(p::FsGetFileData(part, copied), false);
  if (code == kSuccess) {
    rc = p::FsReplaceFile(part, to);
    if (rc != p::kErrorSuccess) {
      p::FindData now;
      const bool readOnly = rc == p::kErrorAccessDenied && p::FsGetFileData(to, &now) == p::kErrorSuccess &&
                            (now.attributes & p::kFileAttributeReadOnly);
      code = FileCode(rc, readOnly);
    }
  }
  if (code != kSuccess) Discard(part);
  return code;
}

}  // namespace

std::string ResolveSystemPath(const std::optional<std::string>& value, const std::string& current) {
  if (!value || value->empty()) return {};
  const std::string& v = *value;
  if (p::IsWindowsPath(v)) return v;
  if (IsSeparator(v[0])) return RootOf(current) + v;
  if (!current.empty() && IsSeparator(current.back())) return current + v;
  return current + "\\" + v;
}

SectionExecutor::SectionExecutor(ExecutorHooks hooks) : hooks_(std::move(hooks)) {
  if (!hooks_.sleep) hooks_.sleep = [](std::chrono::seconds d) { std::this_thread::sleep_for(d); };
}

void SectionExecutor::ExecuteAll(const std::vector<CommandSection>& sections, AnswerWriter* answer) const {
  for (const CommandSection& s : sections) Execute(s, answer);
}

void SectionExecutor::Execute(const CommandSection& s, AnswerWriter* answer) const {
  const std::string& k = s.keyword;
  if (k == "@ADD_DIR@") return AddDirectory(s, answer);
  if (k == "@DELETE_DIR@") return DeleteDirectory(s, answer);
  if (k == "@FILE_DELETE@") return DeleteFile(s, answer);
  if (k == "@INFO_QUERY@") return Query(s, answer);
  if (k == "@GET_FILE_INFO@") return FileSystems(answer);
  if (k == "@REMOTE@") return Remote(s, answer);
  if (k == "@DELAY@") return Delay(s);
  if (k == "@PUT_FILE@") return Put(s, answer);
  if (k == "@GET_FILE@") return Get(s, answer);
  // An unknown keyword: the section is passed over without an answer.
}

void SectionExecutor::AddDirectory(const CommandSection& s, AnswerWriter* answer) const {
  const std::string path = OnThisSystem(ResolveSystemPath(Value(s, 0)));
  answer->Code(path.empty() ? kPathNotFound : AddDirectoryCode(p::FsCreateDirectory(path)));
}

void SectionExecutor::DeleteDirectory(const CommandSection& s, AnswerWriter* answer) const {
  const std::string path = OnThisSystem(ResolveSystemPath(Value(s, 0)));
  answer->Code(path.empty() ? kPathNotFound : DeleteDirectoryCode(p::FsRemoveDirectory(path)));
}

void SectionExecutor::DeleteFile(const CommandSection& s, AnswerWriter* answer) const {
  const std::string path = OnThisSystem(ResolveSystemPath(Value(s, 0)));
  if (path.empty()) return answer->Code(kPathNotFound);
  const uint32_t rc = p::FsDeleteFile(path);
  bool readOnly = false;
  if (rc == p::kErrorAccessDenied) {
    p::FindData d;
    readOnly = p::FsGetFileData(path, &d) == p::kErrorSuccess && !(d.attributes & p::kFileAttributeDirectory) &&
               (d.attributes & p::kFileAttributeReadOnly);
  }
  answer->Code(FileCode(rc, readOnly));
}

void SectionExecutor::Query(const CommandSection& s, AnswerWriter* answer) const {
  const std::string path = OnThisSystem(ResolveSystemPath(Value(s, 0)));
  if (path.empty()) return answer->Query(kPathNotFound, {});
  std::vector<p::FindData> found;

  if (HasWildcard(LastComponent(path))) {
    const uint32_t rc = p::FsFindFiles(path, &found);
    if (rc == p::kErrorSuccess) return answer->Query(kSuccess, ToEntries(found));
    if (rc == p::kErrorPathNotFound) return answer->Query(kDirectoryMissing, {});
    return answer->Query(QueryCode(rc), {});
  }

  p::FindData named;
  const bool folderOnly = IsSeparator(path.back());
  const uint32_t rc = p::FsGetFileData(path, &named);
  if (folderOnly && (rc != p::kErrorSuccess || !(named.attributes & p::kFileAttributeDirectory)))
    return answer->Query(kDirectoryMissing, {});
  if (rc != p::kErrorSuccess) return answer->Query(QueryCode(rc), {});
  if (!(named.attributes & p::kFileAttributeDirectory)) return answer->Query(kSuccess, {ToEntry(named)});

  const uint32_t list = p::FsFindFiles(AllEntriesOf(path), &found);
  if (list == p::kErrorSuccess) return answer->Query(kSuccess, ToEntries(found));
  if (list == p::kErrorFileNotFound) return answer->Query(kSuccess, {});  // an empty folder
  answer->Query(list == p::kErrorPathNotFound ? kDirectoryMissing : QueryCode(list), {});
}

void SectionExecutor::FileSystems(AnswerWriter* answer) const {
  std::vector<VolumeLine> volumes;
  for (const std::string& root : p::FsLogicalDrives()) {
    p::VolumeData data;
    if (p::FsGetVolumeData(root, &data) != p::kErrorSuccess) continue;
    VolumeLine v;
    v.root = data.root.empty() ? root : data.root;
    v.name = data.name;
    v.totalSize = data.totalSize;
    v.freeSpace = data.freeSpace;
    v.maxComponentLength = data.maxComponentLength;
    v.characteristics = OrvCharacteristics(data.characteristics, data.fileSystem == "NWFS");
    v.fileSystem = data.fileSystem;
    volumes.push_back(std::move(v));
  }
  answer->FileSystems(kSuccess, volumes);
}

void SectionExecutor::Remote(const CommandSection& s, AnswerWriter* answer) const {
  const std::string given = ResolveSystemPath(Value(s, 0));
  const std::string folder = given.empty() ? std::string("C:\\") : OnThisSystem(given);
  if (folder.empty() || !p::FsDirectoryExists(folder)) return answer->Execution(kDirectoryMissing, 0);
  const std::string program = OnThisSystem(ResolveSystemPath(Value(s, 1), folder));
  if (program.empty() || !p::FsFileExists(program) || p::FsDirectoryExists(program))
    return answer->Execution(kUnknownExecutable, 0);

  p::ProcessSpec spec;
  spec.program = p::ToHostPath(program);
  spec.workingDirectory = p::ToHostPath(folder);
  for (size_t i = 2; i < s.values.size(); ++i)
    if (s.values[i]) spec.arguments.push_back(*s.values[i]);
  int exitCode = 0;
  if (!p::RunProcess(spec, &exitCode).ok()) return answer->Execution(kUnknownExecutable, 0);
  answer->Execution(kSuccess, static_cast<uint32_t>(exitCode));
}

void SectionExecutor::Put(const CommandSection& s, AnswerWriter* answer) const {
  const std::string data = OnThisSystem(ResolveSystemPath(Value(s, 0)));
  const std::string target = OnThisSystem(ResolveSystemPath(Value(s, 1)));
  if (data.empty() || target.empty()) return answer->Code(kPathNotFound);
  const uint32_t attributes = Win32Attributes(ParseAttributes(Value(s, 2)));
  p::TimePoint stamp;
  const bool stamped = Value(s, 3) && p::ParseDateTimeString(*Value(s, 3), &stamp);

  answer->Code(CopyOver(
      data, target,
      [&](const std::string& part) -> uint32_t {
        if (stamped) {
          // The copy has the data file's read-only bit, and a read-only file takes no time.
          uint32_t rc = p::FsSetFileAttributes(part, 0);
          if (rc == p::kErrorSuccess) rc = p::FsSetLastWriteTime(part, stamp);
          if (rc != p::kErrorSuccess) return FileCode(rc, false);
        }
        return FileCode(p::FsSetFileAttributes(part, attributes), false);
      },
      nullptr));
}

void SectionExecutor::Get(const CommandSection& s, AnswerWriter* answer) const {
  const std::string kNoTime(protocol::kDateTimeSize, ' ');
  const std::string source = OnThisSystem(ResolveSystemPath(Value(s, 0)));
  const std::string target = OnThisSystem(ResolveSystemPath(Value(s, 1)));
  if (source.empty() || target.empty()) return answer->Get(kPathNotFound, 0, kNoTime);
  p::FindData copied;
  // The copy is left writable whatever the source is: the next get to the
  // same name (the server's copy is named for the system) must replace it.
  const uint32_t code = CopyOver(
      source, target, [](const std::string& part) { return FileCode(p::FsSetFileAttributes(part, 0), false); },
      &copied);
  if (code != kSuccess) return answer->Get(code, 0, kNoTime);
  answer->Get(kSuccess, copied.size, p::DateTimeString(copied.lastWrite));
}

void SectionExecutor::Delay(const CommandSection& s) const {
  uint64_t seconds = 0;
  if (!Value(s, 0) || !ParseUnsigned(*Value(s, 0), &seconds)) return;
  if (seconds > kMaxDelaySeconds) seconds = kMaxDelaySeconds;
  if (seconds > 0) hooks_.sleep(std::chrono::seconds(seconds));
}

std::string ExecuteCommandFile(std::string_view text, const ExecutorHooks& hooks) {
  AnswerWriter answer;
  SectionExecutor(hooks).ExecuteAll(ReadCommandFile(text), &answer);
  return answer.text();
}

}  // namespace orv::agent
