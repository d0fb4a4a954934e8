/*
 * Turns the options and plain arguments of put, get and get-single into their argument structs,
 * with a message when something does not fit. The three command parsers reset their output, then
 * check one thing after another and stop at the first problem, so the caller gets one message and
 * must not use a struct after false, as it may be partly filled. Local names are only split and
 * compared as text here, without opening a file. The attribute and time parsers can also be called
 * alone and write their result only on success.
 */
#include "broker/tool/transfer_args.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "broker/tool/disc_args.h"
#include "broker/tool/target_args.h"
#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::broker::tool {
namespace {

namespace f = protocol::layout::file;

// "" when `path` may name a file on the systems; otherwise what is wrong with it.
std::string RemotePathProblem(const std::string& path, const char* what) {
  // `what` is the argument's name as the user knows it, SOURCE or TARGET, and goes straight into
  // the message.
  if (path.empty()) return std::string("the ") + what + " is empty";
  if (path.find_first_of("\r\n") != std::string::npos)
    return std::string("the ") + what + " '" + path + "' holds a line end, which would reach the system as a blank";
  return "";
}

// The last name component of a local path; "" when it ends in a slash.
std::string LastComponent(const std::string& path) {
  // The system's separators ("\\" as well as "/" on Windows); "" after a last one.
  return std::filesystem::path(path).filename().string();
}

// "" when Windows can hold `name` as a file name; otherwise why not.
std::string WindowsNameProblem(const std::string& name) {
  // LastComponent gives "" for a path such as "out/", so a trailing slash ends up here.
  if (name.empty()) return "it names a folder, not a file";
  if (name == "." || name == "..") return "it names a folder, not a file";
  // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and pass
  // for control characters.
  for (unsigned char c : name) {
    if (c < 0x20) return "a Windows name holds no control characters";
    // Where the backslash is no separator, LastComponent leaves it in the name, and a path such as
    // C:\DATA\A.TXT is refused here at its colon.
    if (std::string_view("<>:\"\\|?*").find(static_cast<char>(c)) != std::string_view::npos)
      return std::string("a Windows name holds no '") + static_cast<char>(c) + "'";
  }
  if (name.back() == '.' || name.back() == ' ') return "Windows drops a final dot or blank from a name";
  return "";
}

// Folds just A to Z, independent of the locale; all other bytes must be equal.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// `n` decimal digits of `text` at `pos`, as a number within [low, high].
bool Digits(const std::string& text, size_t pos, size_t n, int low, int high, int* out) {
  // Checked before any character is read, so a text that ends too early is a plain failure. `out`
  // is written only when all digits and the range are right.
  if (pos + n > text.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

// False past the end of the text, so callers need no length check of their own.
bool At(const std::string& text, size_t pos, char c) { return pos < text.size() && text[pos] == c; }

// `month` must be 1 to 12, as it indexes the table. February has 29 days in 2028 and in 2000, but
// 28 in 1900, a century year not divisible by 400.
int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The one argument of get and get-single: SOURCE.
bool OneSource(const std::vector<std::string>& args, std::string* out, std::string* error) {
  // Too many arguments are refused rather than dropped; a path with blanks that was not quoted
  // would otherwise be cut at its first word.
  if (args.size() != 1) {
    *error = args.empty() ? std::string("name the SOURCE file on the systems (e.g. C:\\DATA\\REPORT.TXT)")
                          : "one SOURCE is taken, " + std::to_string(args.size()) + " given";
    return false;
  }
  if (std::string problem = RemotePathProblem(args[0], "SOURCE"); !problem.empty()) {
    *error = problem;
    return false;
  }
  *out = args[0];
  return true;
}

bool ToOption(const CommandOptions& options, std::string* out, std::string* error) {
  auto to = options.find("--to");
  // Without --to `out` is left alone and keeps the "" of the reset struct, which stands for the
  // current folder. An empty value given by the user is refused below so that it is not taken for
  // that default.
  if (to == options.end()) return true;
  if (to->second.empty()) {
    *error = "--to needs a local path";
    return false;
  }
  *out = to->second;
  return true;
}

}  // namespace

// Adds up the bits letter by letter. The order is free and "-" is skipped wherever it stands, so
// "ra", "ar" and "r----a" give the same bits, and "-" alone gives 0.
bool ParseAttributeLetters(const std::string& text, uint32_t* out, std::string* error) {
  static constexpr struct {
    char letter;
    uint32_t bit;
  } kLetters[] = {{'r', f::FILE_ATTR_READ_ACCESS}, {'w', f::FILE_ATTR_WRITE_ACCESS}, {'x', f::FILE_ATTR_EXECUTE_ACCESS},
                  {'h', f::FILE_ATTR_HIDDEN},      {'s', f::FILE_ATTR_SYSTEM},       {'a', f::FILE_ATTR_ARCHIVE}};
  if (text.empty()) {
    *error = "--attributes takes letters of \"rwxhsa\" (\"-\" for none)";
    return false;
  }
  uint32_t bits = 0;
  for (char c : text) {
    if (c == '-') continue;
    bool known = false;
    for (const auto& l : kLetters) {
      if (l.letter != c) continue;
      known = true;
      // Each letter has a bit of its own, so a bit already set means the letter came before.
      if (bits & l.bit) {
        *error = std::string("--attributes names '") + c + "' twice";
        return false;
      }
      bits |= l.bit;
    }
    if (!known) {
      *error = std::string("--attributes takes letters of \"rwxhsa\" (r read, w write, x execute, h hidden, ") +
               "s system, a archive), not '" + c + "'";
      return false;
    }
  }
  *out = bits;
  return true;
}

bool ParseTimeStamp(const std::string& text, int standardOffsetMinutes, std::string* out, std::string* error) {
  // YYYY-MM-DDTHH:MM, then :SS, .mmm and +HHMM, each only after the one before
  // (all four: the 28-character form).
  protocol::CalendarTime t;
  // The && order matters: DaysIn is reached only once year and month are known to be in range. For
  // 2026-02-29 it returns 28, and the day is refused.
  bool ok = Digits(text, 0, 4, 1, 9999, &t.year) && At(text, 4, '-') && Digits(text, 5, 2, 1, 12, &t.month) &&
            At(text, 7, '-') && Digits(text, 8, 2, 1, DaysIn(t.year, t.month), &t.day) && At(text, 10, 'T') &&
            Digits(text, 11, 2, 0, 23, &t.hour) && At(text, 13, ':') && Digits(text, 14, 2, 0, 59, &t.minute);
  // 16 characters make up YYYY-MM-DDTHH:MM. Each optional part that is present moves `end` on: 19
  // after the seconds, 23 after the milliseconds, 28 after the offset.
  size_t end = 16;
  // Any further character must begin the next part, so an offset directly after the minutes is
  // refused because a colon is expected there.
  if (ok && text.size() > end) {
    ok = At(text, end, ':') && Digits(text, end + 1, 2, 0, 59, &t.second);
    end += 3;
  }
  if (ok && text.size() > end) {
    ok = At(text, end, '.') && Digits(text, end + 1, 3, 0, 999, &t.millisecond);
    end += 4;
  }
  // Used only when the text brings no offset of its own.
  int offset = standardOffsetMinutes;
  if (ok && text.size() > end) {
    int hours = 0, minutes = 0;
    // The exact length test refuses anything after the offset, as no later step would notice it.
    ok = (At(text, end, '+') || At(text, end, '-')) && Digits(text, end + 1, 2, 0, 14, &hours) &&
         Digits(text, end + 3, 2, 0, 59, &minutes) && text.size() == end + 5;
    // The sign covers hours and minutes together: "-0130" gives -90, "+0100" gives 60.
    offset = (text[end] == '-' ? -1 : 1) * (hours * 60 + minutes);
  }
  if (!ok) {
    *error = "--time takes NOW, a date-time string such as 2026-12-16T08:45:59.570+0100, or a local time such as " +
             std::string("2026-12-16T08:45, not '") + text + "'";
    return false;
  }
  *out = protocol::FormatDateTime(t, offset);
  return true;
}

// A writable file gets the bits that "rwa" names, a read-only one those of "ra".
uint32_t DefaultAttributes(bool readOnly) {
  return f::FILE_ATTR_READ_ACCESS | (readOnly ? 0 : f::FILE_ATTR_WRITE_ACCESS) | f::FILE_ATTR_ARCHIVE;
}

bool ParsePutArgs(const CommandOptions& options, const std::vector<std::string>& args, int standardOffsetMinutes,
                  PutArgs* out, std::string* error) {
  *out = PutArgs{};
  if (!ParseTargets(options, &out->targets, error)) return false;
  // The words are taken two by two, so with an odd number the last one is the LOCAL file without a
  // partner, and the message names it.
  if (args.empty() || args.size() % 2 != 0) {
    *error = args.empty() ? std::string("name a LOCAL file and the TARGET it becomes on the systems")
                          : "LOCAL and TARGET go in pairs; '" + args.back() + "' has no TARGET";
    return false;
  }
  for (size_t i = 0; i < args.size(); i += 2) {
    PutFile file{args[i], LastComponent(args[i]), args[i + 1]};
    // Tested before the name check, which would otherwise report an empty argument as a folder.
    if (file.local.empty()) {
      *error = "a LOCAL file is empty";
      return false;
    }
    if (std::string problem = WindowsNameProblem(file.dataName); !problem.empty()) {
      *error = "'" + file.local + "' cannot be put: " + problem;
      return false;
    }
    if (std::string problem = RemotePathProblem(file.target, "TARGET"); !problem.empty()) {
      *error = problem;
      return false;
    }
    // Compares with every file accepted so far. For example, a/Report.txt and b/REPORT.TXT have
    // different paths but the same name once case is ignored, so the second is refused.
    for (const PutFile& earlier : out->files)
      if (EqualIgnoringCase(earlier.dataName, file.dataName)) {
        *error = "'" + earlier.local + "' and '" + file.local + "' would meet as " + file.dataName +
                 " in the data-file directory: put them with two commands";
        return false;
      }
    out->files.push_back(std::move(file));
  }
  if (const auto it = options.find("--attributes"); it != options.end()) {
    // Stored in an optional so that "--attributes -", which sets 0, stays distinct from leaving
    // the option out.
    uint32_t bits = 0;
    if (!ParseAttributeLetters(it->second, &bits, error)) return false;
    out->attributes = bits;
  }
  if (const auto it = options.find("--time"); it != options.end()) {
    // Only these two spellings count; "Now" goes on to ParseTimeStamp and is refused there. At
    // most one of `now` and `timeStamp` is set.
    if (it->second == "NOW" || it->second == "now") {
      out->now = true;
    } else {
      std::string stamp;
      if (!ParseTimeStamp(it->second, standardOffsetMinutes, &stamp, error)) return false;
      out->timeStamp = stamp;
    }
  }
  out->keep = options.count("--keep") != 0;
  return true;
}

bool ParseGetArgs(const CommandOptions& options, const std::vector<std::string>& args, GetArgs* out,
                  std::string* error) {
  *out = GetArgs{};
  // The && chain runs left to right, so a bad target is reported before a bad --to, and that
  // before a bad SOURCE.
  return ParseTargets(options, &out->targets, error) && ToOption(options, &out->to, error) &&
         OneSource(args, &out->source, error);
}

bool ParseGetSingleArgs(const CommandOptions& options, const std::vector<std::string>& args, GetSingleArgs* out,
                        std::string* error) {
  *out = GetSingleArgs{};
  // Looked up directly instead of through ParseTargets, because this command takes exactly one
  // system and no groups.
  auto system = options.find("--system");
  if (system == options.end()) {
    *error = "name the system with --system ID";
    return false;
  }
  return ParseId(system->second, "--system", &out->systemID, error) && ToOption(options, &out->to, error) &&
         OneSource(args, &out->source, error);
}

}  // namespace orv::broker::tool
