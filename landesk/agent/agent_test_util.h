// Test support for the agent: a managed system in a temporary prefix, filled
// from a tree description and checked against another.
//
// TestSystem points ORV_PREFIX at a fresh folder holding drive C:
// (dosdevices/c:) and sets TZ to UTC0, so the date-time strings of answers are
// the UTC times written in the descriptions; destroying it restores both and
// removes the folder (kept with ORV_KEEP_TEMP=1).
//
// A tree description (testdata/<case>/tree.txt) has one line per entry, parents
// before children; "#" starts a comment line:
//
//   share PATH [TIME]               a file server's share \\SERVER\SHARE (the
//                                   server's folder is made with it)
//   dir PATH [TIME]                 a folder
//   file PATH SIZE [TIME] [readonly]  a file of SIZE bytes "x"; readonly takes
//                                   the owner's write permission away
//   text PATH TEXT                  a file holding TEXT and a line feed (TEXT
//                                   runs to the end of the line)
//   script PATH CODE [TIME]         a "#!/bin/sh" program that writes
//                                   "ran:<its arguments>" to RAN.TXT in its
//                                   working directory and exits with CODE
//
// PATH is a Windows path of the system, TIME "yyyy-mm-ddThh:mm:ss" in UTC
// (default kBaseTime); every entry gets its time once the whole tree is made.
//
// An after description (after.txt) says what must hold once the command file
// has run, one line each:
//
//   dir PATH          a folder exists
//   file PATH [SIZE] [TIME] [readonly|writable]
//                     a file exists, of SIZE bytes, last written at TIME (UTC,
//                     to the second), read-only or not, as far as the line says
//   missing PATH      nothing exists
//   text PATH TEXT    the file holds TEXT and a line feed (TEXT runs to the
//                     end of the line)
//
// Free of GoogleTest: Make and Check answer what went wrong, empty when all did.
#ifndef ORV_LANDESK_AGENT_AGENT_TEST_UTIL_H_
#define ORV_LANDESK_AGENT_AGENT_TEST_UTIL_H_

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/env.h"
#include "platform/paths.h"
#include "platform/win_files.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::agent::testing {

inline constexpr const char* kBaseTime = "2026-01-15T10:00:00";

// "yyyy-mm-ddThh:mm:ss" read as UTC.
inline bool ParseUtc(const std::string& text, platform::TimePoint* out) {
  int y, mo, d, h, mi, s;
  char t;
  std::istringstream in(text);
  char dash1, dash2, colon1, colon2;
  if (!(in >> y >> dash1 >> mo >> dash2 >> d >> t >> h >> colon1 >> mi >> colon2 >> s)) return false;
  if (dash1 != '-' || dash2 != '-' || t != 'T' || colon1 != ':' || colon2 != ':') return false;
  using namespace std::chrono;
  const sys_days day = year{y} / month{static_cast<unsigned>(mo)} / static_cast<unsigned>(d);
  *out = platform::TimePoint(day) + hours{h} + minutes{mi} + seconds{s};
  return true;
}

inline std::string ReadText(const std::string& hostPath) {
  std::ifstream f(hostPath, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class TestSystem {
 public:
  TestSystem() {
    if (const char* old = ::getenv("ORV_PREFIX")) oldPrefix_ = old;
    if (const char* old = ::getenv("TZ")) oldTz_ = old;
    ::setenv("ORV_PREFIX", dir_.path().c_str(), 1);
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    std::error_code ec;
    std::filesystem::create_directories(dir_.path() + "/dosdevices/c:", ec);
  }
  ~TestSystem() {
    // The folder goes with dir_; read-only files in it are removed all the same
    // (the folder itself stays writable).
    if (oldPrefix_) ::setenv("ORV_PREFIX", oldPrefix_->c_str(), 1);
    else ::unsetenv("ORV_PREFIX");
    if (oldTz_) ::setenv("TZ", oldTz_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  TestSystem(const TestSystem&) = delete;
  TestSystem& operator=(const TestSystem&) = delete;

  // The prefix folder; empty when it could not be made.
  const std::string& prefix() const { return dir_.path(); }

  std::string Make(const std::string& tree) const {
    struct Timed {
      std::string host;
      platform::TimePoint time;
      bool readOnly;
    };
    std::vector<Timed> made;
    std::istringstream lines(tree);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::istringstream in(line);
      std::string kind, path;
      if (!(in >> kind) || kind[0] == '#') continue;
      if (!(in >> path)) return "no path: " + line;
      const std::string host = platform::ToHostPath(path);
      uint64_t number = 0;
      if ((kind == "file" || kind == "script") && !(in >> number)) return "no size or code: " + line;
      Timed t{host, {}, false};
      ParseUtc(kBaseTime, &t.time);
      std::string text;
      if (kind == "text") std::getline(in >> std::ws, text);
      for (std::string word; in >> word;) {
        if (word == "readonly") t.readOnly = true;
        else if (!ParseUtc(word, &t.time)) return "not a time: " + line;
      }
      std::error_code ec;
      if (kind == "share") {
        if (!std::filesystem::create_directories(host, ec)) return "cannot make " + host;
      } else if (kind == "dir") {
        if (!std::filesystem::create_directory(host, ec)) return "cannot make " + host;
      } else if (kind == "text") {
        std::ofstream f(host, std::ios::binary);
        f << text << "\n";
        if (!f) return "cannot write " + host;
      } else if (kind == "file" || kind == "script") {
        std::ofstream f(host, std::ios::binary);
        if (kind == "file") f << std::string(number, 'x');
        else f << "#!/bin/sh\necho \"ran:$*\" > RAN.TXT\nexit " << number << "\n";
        if (!f) return "cannot write " + host;
        if (kind == "script") std::filesystem::permissions(host, std::filesystem::perms(0755), ec);
      } else {
        return "unknown kind: " + line;
      }
      made.push_back(t);
    }
    // Times last: making an entry changes its folder's time.
    for (const Timed& t : made)
      if (!platform::Env::Current()->SetWriteTime(t.host, t.time).ok()) return "cannot set the time of " + t.host;
    for (const Timed& t : made) {
      std::error_code ec;
      if (t.readOnly)
        std::filesystem::permissions(t.host, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                 std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove, ec);
    }
    return {};
  }

  std::string Check(const std::string& after) const {
    std::string failures;
    std::istringstream lines(after);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::istringstream in(line);
      std::string kind, path;
      if (!(in >> kind) || kind[0] == '#') continue;
      in >> path;
      bool holds = false;
      if (kind == "dir") {
        holds = platform::FsDirectoryExists(path);
      } else if (kind == "file") {
        platform::FindData d;
        holds = platform::FsGetFileData(path, &d) == platform::kErrorSuccess &&
                !(d.attributes & platform::kFileAttributeDirectory);
        for (std::string word; holds && in >> word;) {
          platform::TimePoint t;
          if (word == "readonly" || word == "writable") {
            holds = ((d.attributes & platform::kFileAttributeReadOnly) != 0) == (word == "readonly");
          } else if (ParseUtc(word, &t)) {
            holds = std::chrono::floor<std::chrono::seconds>(d.lastWrite) == t;
          } else if (std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            holds = d.size == std::stoull(word);
          } else {
            failures += "unknown word: " + line + "\n";
          }
        }
      } else if (kind == "missing") {
        holds = !platform::FsFileExists(path);
      } else if (kind == "text") {
        std::string text;
        std::getline(in >> std::ws, text);
        std::string content;
        holds = platform::FsReadWholeFile(path, &content) == platform::kErrorSuccess && content == text + "\n";
        if (!holds) failures += "(" + path + " holds \"" + content + "\") ";
      } else {
        failures += "unknown kind: " + line + "\n";
        continue;
      }
      if (!holds) failures += "does not hold: " + line + "\n";
    }
    return failures;
  }

 private:
  orv::testing::ScopedTempDir dir_{"orv-agent-system"};
  std::optional<std::string> oldPrefix_;
  std::optional<std::string> oldTz_;
};

}  // namespace orv::agent::testing

#endif  // ORV_LANDESK_AGENT_AGENT_TEST_UTIL_H_
