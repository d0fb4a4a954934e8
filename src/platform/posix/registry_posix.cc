// The registry on POSIX: the REGEDIT4 file of the prefix.
//
// The file is REGEDIT4 text, read as 8-bit bytes, lines ended by LF or CRLF:
//
//   REGEDIT4                          the first line that is not blank
//   ; a comment                       ignored, as are blank lines
//   [HKEY_LOCAL_MACHINE\Key\Sub]      a section: the values below belong to Key\Sub;
//                                     HKLM and HKCR may stand for the hive names
//   "Name"="text with \\ and \""      REG_SZ
//   "Name"=dword:00000e10             REG_DWORD, one to eight hex digits
//   "Name"=hex:01,02,\                REG_BINARY; a trailing "\" continues the list
//     03                              on the next line
//   "Name"=hex(2):41,00               a value of type 2 given as bytes
//   @="text"                          the key's default value (empty name)
//   "Name"=-                          removes a value set earlier in the file
//
// HKEY_CLASSES_ROOT\X is the same key as HKEY_LOCAL_MACHINE\Software\Classes\X,
// as on Windows. Sections of other hives and deletion sections "[-...]" are
// skipped; a key is there when a section names it or a key below it. A key may
// have several sections; their values are appended in file order. A value whose
// name equals an earlier one of the same key without regard to case replaces its
// type and data in place, keeping the first spelling, which is what importing the
// file into a Windows registry does. A line that does not have one of these forms
// is skipped.

#include "platform/registry.h"

#include <cstddef>

#include "platform/env.h"
#include "platform/paths.h"

namespace orv::platform {

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(std::string s) {
  for (char& c : s) c = AsciiLower(c);
  return s;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) { return LowerCase(a) == LowerCase(b); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool StartsWithIgnoringCase(const std::string& s, size_t pos, const char* word) {
  for (size_t i = 0; word[i] != '\0'; ++i)
    if (pos + i >= s.size() || AsciiLower(s[pos + i]) != word[i]) return false;
  return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A UTF-8 byte order mark in front of the header is tolerated.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The canonical, lower-case full name of a key: "hkey_local_machine\..." with no
// leading or trailing "\"; empty for a hive this registry does not hold.
std::string CanonicalKey(const std::string& hiveName, const std::string& path) {
  std::string hive = LowerCase(hiveName);
  std::string base;
  if (hive == "hkey_local_machine" || hive == "hklm") {
    base = "hkey_local_machine";
  } else if (hive == "hkey_classes_root" || hive == "hkcr") {
    base = "hkey_local_machine\\software\\classes";
  } else {
    return {};
  }
  size_t b = 0, e = path.size();
  while (b < e && path[b] == '\\') ++b;
  while (e > b && path[e - 1] == '\\') --e;
  if (b == e) return base;
  return base + "\\" + LowerCase(path.substr(b, e - b));
}

// Reads a quoted string starting at s[pos] == '"' with the escapes \\ and \";
// any other backslash stands for itself. `pos` ends past the closing quote.
bool ParseQuoted(const std::string& s, size_t* pos, std::string* out) {
  out->clear();
  size_t i = *pos + 1;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out->push_back(s[i + 1]);
      i += 2;
      continue;
    }
    out->push_back(c);
    ++i;
  }
  return false;
}

bool RestIsBlank(const std::string& s, size_t pos) {
  for (; pos < s.size(); ++pos)
    if (!IsBlank(s[pos])) return false;
  return true;
}

// Parses the comma-separated bytes of a hex value; `text` is the list with
// continuation lines already joined.
bool ParseHexBytes(const std::string& text, std::string* out) {
  out->clear();
  std::string list = Trim(text);
  if (list.empty()) return true;
  if (list.back() == ',') list.pop_back();
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string byte = Trim(list.substr(start, end - start));
    if (byte.empty() || byte.size() > 2) return false;
    int value = 0;
    for (char c : byte) {
      int d = HexDigit(c);
      if (d < 0) return false;
      value = value * 16 + d;
    }
    out->push_back(static_cast<char>(value));
    start = end + 1;
  }
  return true;
}

// True for a line of hex digits, commas and blanks, possibly ending in "\".
bool IsByteList(const std::string& line) {
  const std::string t = Trim(line);
  if (t.empty()) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (HexDigit(c) < 0 && c != ',' && !IsBlank(c) && !(c == '\\' && i + 1 == t.size())) return false;
  }
  return true;
}

enum class LineKind { kSet, kDelete, kMalformed };

// Parses the value line lines[*index] (with its continuation lines, which it
// consumes: *index ends on the last line used).
LineKind ParseValue(const std::vector<std::string>& lines, size_t* index, RegistryValue* out) {
  const std::string line = Trim(lines[*index]);
  size_t pos = 0;
  out->name.clear();
  if (line[0] == '@') {
    pos = 1;
  } else if (!ParseQuoted(line, &pos, &out->name)) {
    return LineKind::kMalformed;
  }
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos >= line.size() || line[pos] != '=') return LineKind::kMalformed;
  ++pos;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos >= line.size()) return LineKind::kMalformed;

  if (line[pos] == '"') {
    std::string text;
    if (!ParseQuoted(line, &pos, &text) || !RestIsBlank(line, pos)) return LineKind::kMalformed;
    out->type = REG_SZ;
    out->data = text + '\0';
    return LineKind::kSet;
  }
  if (line[pos] == '-' && RestIsBlank(line, pos + 1)) return LineKind::kDelete;
  if (StartsWithIgnoringCase(line, pos, "dword:")) {
    std::string digits = Trim(line.substr(pos + 6));
    if (digits.empty() || digits.size() > 8) return LineKind::kMalformed;
    uint32_t value = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return LineKind::kMalformed;
      value = value * 16 + static_cast<uint32_t>(d);
    }
    out->type = REG_DWORD;
    out->data.assign({static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                      static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)});
    return LineKind::kSet;
  }
  if (StartsWithIgnoringCase(line, pos, "hex")) {
    pos += 3;
    uint32_t type = REG_BINARY;
    if (pos < line.size() && line[pos] == '(') {
      size_t close = line.find(')', pos);
      if (close == std::string::npos || close == pos + 1 || close - pos - 1 > 8) return LineKind::kMalformed;
      type = 0;
      for (size_t i = pos + 1; i < close; ++i) {
        int d = HexDigit(line[i]);
        if (d < 0) return LineKind::kMalformed;
        type = type * 16 + static_cast<uint32_t>(d);
      }
      pos = close + 1;
    }
    if (pos >= line.size() || line[pos] != ':') return LineKind::kMalformed;
    // Join the continuation lines: each line but the last ends in "\". A line
    // that is not a list of bytes is no continuation (and the value is malformed).
    std::string list = line.substr(pos + 1);
    while (!list.empty() && list.back() == '\\' && *index + 1 < lines.size() && IsByteList(lines[*index + 1])) {
      list.pop_back();
      list += Trim(lines[++*index]);
      list = Trim(list);
    }
    if (!ParseHexBytes(list, &out->data)) return LineKind::kMalformed;
    out->type = type;
    return LineKind::kSet;
  }
  return LineKind::kMalformed;
}

// Sets or removes `value` among `values`, by name without regard to case.
void Apply(LineKind kind, RegistryValue value, std::vector<RegistryValue>* values) {
  for (auto it = values->begin(); it != values->end(); ++it) {
    if (!EqualsIgnoringCase(it->name, value.name)) continue;
    if (kind == LineKind::kDelete) {
      values->erase(it);
    } else {
      it->type = value.type;
      it->data = std::move(value.data);
    }
    return;
  }
  if (kind == LineKind::kSet) values->push_back(std::move(value));
}

}  // namespace

std::string RegistryFilePath() { return PrefixDir() + "/system.reg"; }

Status RegistryKey::Open(Hive hive, const std::string& path, RegistryKey* out) {
  out->values_.clear();
  const std::string file = RegistryFilePath();
  Env* env = Env::Current();
  std::string text;
  Status s = env->ReadFileToString(file, &text);
  if (!s.ok()) {
    if (!env->FileExists(file)) return Status::NotFound("the registry file " + file + " is missing");
    return s;
  }
  const std::vector<std::string> lines = SplitLines(text);
  size_t i = 0;
  while (i < lines.size() && Trim(lines[i]).empty()) ++i;
  if (i == lines.size() || Trim(lines[i]) != "REGEDIT4")
    return Status::InvalidArgument(file + " does not begin with REGEDIT4");

  const std::string wanted =
      CanonicalKey(hive == Hive::kLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CLASSES_ROOT", path);
  const std::string wantedParent = wanted + "\\";
  bool found = wanted.find('\\') == std::string::npos;  // a hive's root is always there
  bool inWanted = false;
  std::vector<RegistryValue> values;
  for (++i; i < lines.size(); ++i) {
    const std::string line = Trim(lines[i]);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      inWanted = false;
      size_t close = line.rfind(']');
      if (close == std::string::npos || close < 2 || line[1] == '-') continue;
      const std::string name = line.substr(1, close - 1);
      const size_t slash = name.find('\\');
      const std::string key =
          CanonicalKey(name.substr(0, slash), slash == std::string::npos ? std::string() : name.substr(slash + 1));
      if (key.empty()) continue;
      if (key == wanted) {
        found = inWanted = true;
      } else if (key.compare(0, wantedParent.size(), wantedParent) == 0) {
        found = true;
      }
      continue;
    }
    if (line[0] != '"' && line[0] != '@') continue;
    RegistryValue value;
    LineKind kind = ParseValue(lines, &i, &value);
    if (inWanted && kind != LineKind::kMalformed) Apply(kind, std::move(value), &values);
  }
  if (!found) {
    return Status::NotFound(std::string("registry key ") +
                            (hive == Hive::kLocalMachine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CLASSES_ROOT\\") + path +
                            " is missing");
  }
  out->values_ = std::move(values);
  return Status::Ok();
}

}  // namespace orv::platform
