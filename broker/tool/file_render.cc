/*
 * Renders a decoded FileAnswer as text or as JSON. FileAnswerText and FileAnswerJson both start
 * with the common answer head, then branch on the subsystem and the command to pick a list or a
 * result formatter. HasResult and ShowList are the gates both forms share, so they agree on what
 * is shown, except that a query's result of 0 appears in the JSON alone. The text side escapes or
 * quotes names and lines cells up through Columns, while the JSON side passes the decoded values
 * on unescaped. No state is kept between calls.
 */
#include "broker/tool/file_render.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "broker/tool/answer.h"
#include "broker/tool/render.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/names.h"

namespace orv::broker::tool {
namespace {

using nlohmann::json;
namespace f = protocol::layout::file;


// Lines of cells in aligned columns, each line indented by `margin` and its
// cells two blanks apart; the columns `right` says are aligned to the right.
// The last column is not padded.
std::string Columns(const std::vector<std::vector<std::string>>& lines, const std::vector<bool>& right,
                    const std::string& margin) {
  // The first pass finds the widest cell of each column and the second pads to it. Widths are
  // added as longer lines turn up, so lines may differ in their number of cells, and no lines at
  // all give an empty string.
  std::vector<size_t> widths;
  for (const auto& cells : lines)
    for (size_t i = 0; i < cells.size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], TextWidth(cells[i]));
    }
  std::string s;
  for (const auto& cells : lines) {
    std::string line = margin;
    for (size_t i = 0; i < cells.size(); ++i) {
      const bool last = i + 1 == cells.size();
      // Both passes must measure with TextWidth: the subtraction is unsigned and would wrap to a
      // huge count if a cell came out wider here than in the first pass.
      const std::string pad(widths[i] - TextWidth(cells[i]), ' ');
      // Columns beyond the end of `right` are left-aligned, which is why the volumes can pass an
      // empty list. A right-aligned cell keeps its leading blanks even in the last column.
      if (i < right.size() && right[i]) line += pad + cells[i];
      else line += cells[i] + (last ? "" : pad);
      if (!last) line += "  ";
    }
    s += line + "\n";
  }
  return s;
}

std::string ResultText(uint32_t code) {
  return "result: " + std::to_string(code) + " (" + protocol::ReturnCodeMessage(code) + ")\n";
}

json ResultJson(uint32_t code) { return {{"returnCode", code}, {"returnMessage", protocol::ReturnCodeMessage(code)}}; }


std::string VolumesText(const std::vector<FileVolume>& volumes) {
  std::string s = Plural(volumes.size(), "volume", "volumes") + "\n";
  // Without this return the column titles would stand alone under "0 volumes". EntriesText has no
  // titles and needs no such check.
  if (volumes.empty()) return s;
  std::vector<std::vector<std::string>> lines = {{"root", "label", "file system", "size", "free", "flags"}};
  for (const FileVolume& v : volumes)
    lines.push_back({Visible(v.root), Quoted(v.label), Visible(v.fileSystem), SizeText(v.totalSize),
                     SizeText(v.freeSpace), CharacteristicsText(v.characteristics)});
  return s + Columns(lines, {}, "  ");
}

std::string EntriesText(const std::vector<FileEntry>& entries) {
  std::string s = Plural(entries.size(), "entry", "entries") + "\n";
  std::vector<std::vector<std::string>> lines;
  // The length must stay the second cell, since the alignment flags below name columns by
  // position. The name comes last so that a long one pads nothing.
  for (const FileEntry& e : entries)
    lines.push_back({AttributeLetters(e.attributes), std::to_string(e.length), StampText(e.timeStamp), Visible(e.name)});
  return s + Columns(lines, {false, true}, "  ");
}

std::string SystemsText(const std::vector<ExecResult>& systems, const SystemNames& names) {
  std::string s = Plural(systems.size(), "system", "systems") + "\n";
  for (const ExecResult& r : systems) {
    s += "  system " + Hex32(r.systemID);
    if (auto it = names.find(r.systemID); it != names.end()) s += " " + Quoted(it->second, true);
    s += ": returnCode " + std::to_string(r.returnCode) + " (" + protocol::ReturnCodeMessage(r.returnCode) + ")";
    // The operation status is left out here when the return code is not success, but SystemsJson
    // gives it in every case.
    if (r.returnCode == protocol::ORV_SUCCESS) s += ", exit status " + std::to_string(r.operationStatus);
    s += "\n";
  }
  return s;
}

json VolumesJson(const std::vector<FileVolume>& volumes) {
  // An explicit array, because a default-constructed json is null and an empty list would then
  // print as null instead of [].
  json a = json::array();
  for (const FileVolume& v : volumes)
    a.push_back({{"root", v.root},
                 {"delimiter", v.delimiter},
                 {"label", v.label},
                 {"fileSystem", v.fileSystem},
                 {"totalSize", v.totalSize},
                 {"freeSpace", v.freeSpace},
                 {"maxComponentLength", v.maxComponentLength},
                 {"characteristics", v.characteristics},
                 {"characteristicNames", protocol::FileCharacteristicNames(v.characteristics)}});
  return a;
}

json EntriesJson(const std::vector<FileEntry>& entries) {
  json a = json::array();
  for (const FileEntry& e : entries)
    a.push_back({{"name", e.name},
                 {"attributes", e.attributes},
                 {"attributeNames", protocol::FileAttributeNames(e.attributes)},
                 {"timeStamp", e.timeStamp},
                 {"length", e.length}});
  return a;
}

json SystemsJson(const std::vector<ExecResult>& systems, const SystemNames& names) {
  json a = json::array();
  for (const ExecResult& r : systems) {
    json j{{"systemID", r.systemID},
           {"returnCode", r.returnCode},
           {"returnMessage", protocol::ReturnCodeMessage(r.returnCode)},
           {"operationStatus", r.operationStatus}};
    // The member is added only for a known system, so readers must test for "name" instead of
    // expecting null.
    if (auto it = names.find(r.systemID); it != names.end()) j["name"] = it->second;
    a.push_back(std::move(j));
  }
  return a;
}

// Tested before the command is looked at, because the commands compared below are those of the
// file subsystem.
bool IsExecute(const FileAnswer& a) { return a.header.subsystemId == protocol::ORV_EXECUTE_SUBSYSTEM; }

// A list is shown when the target answered (return code 0) or it holds something.
bool ShowList(const FileAnswer& a, size_t size) { return a.hasBody && (a.header.returnCode == 0 || size > 0); }

}  // namespace

std::string Visible(const std::string& s) {
  std::string out;
  // The unsigned type matters: where char is signed, bytes from 0x80 up, as in UTF-8 text, would
  // be negative and be escaped as control characters.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string StampText(const std::string& stamp) {
  // Only trailing blanks go. An empty string and one of 28 blanks both find no other character and
  // give "-".
  const size_t end = stamp.find_last_not_of(' ');
  return end == std::string::npos ? "-" : Visible(stamp.substr(0, end + 1));
}

std::string SizeText(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  // For 1457664 bytes this starts at 1423.5 KiB, and one more division gives 1.39, shown as "1.4
  // MiB". The largest 64-bit count ends at 16.0 EiB, the last unit.
  double v = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  // 1023.95 and above would print as "1024.0": the next unit says it better.
  while (v >= 1023.95 && unit + 1 < std::size(kUnits)) {
    v /= 1024;
    ++unit;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %s", v, kUnits[unit]);
  return buf;
}

std::string AttributeLetters(uint32_t attributes) {
  static constexpr struct {
    uint32_t bit;
    char letter;
  } kLetters[] = {{f::FILE_ATTR_DIRECTORY, 'd'}, {f::FILE_ATTR_READ_ACCESS, 'r'}, {f::FILE_ATTR_WRITE_ACCESS, 'w'},
                  {f::FILE_ATTR_EXECUTE_ACCESS, 'x'}, {f::FILE_ATTR_HIDDEN, 'h'}, {f::FILE_ATTR_SYSTEM, 's'},
                  {f::FILE_ATTR_ARCHIVE, 'a'}};
  std::string s;
  // Collected from the same table as the letters, so a row added there no longer counts as an
  // unknown bit for the "+".
  uint32_t known = 0;
  for (const auto& l : kLetters) {
    s += (attributes & l.bit) ? l.letter : '-';
    known |= l.bit;
  }
  if (attributes & ~known) s += '+';
  return s;
}

std::string CharacteristicsText(uint32_t characteristics) {
  // The index is the bit number, so the order must not change: bit 0 is "case-sensitive" and bit 6
  // "read-only". Bit 7 has no name and shows as 0x00000080.
  static constexpr const char* kNames[] = {"case-sensitive", "case-preserving", "unicode",  "compressed",
                                           "network",        "removable",       "read-only"};
  std::string s;
  for (uint32_t i = 0; i < 32; ++i) {
    const uint32_t bit = 1u << i;
    if (!(characteristics & bit)) continue;
    if (!s.empty()) s += ", ";
    s += i < std::size(kNames) ? std::string(kNames[i]) : Hex32(bit);
  }
  return s.empty() ? "-" : s;
}

bool HasResult(const FileAnswer& a) {
  if (!a.hasBody || a.header.returnCode != 0 || IsExecute(a)) return false;
  const uint32_t c = a.header.commandId;
  return c == protocol::ORV_FILE_QUERY || c == protocol::ORV_DIRECTORY_ADD || c == protocol::ORV_DIRECTORY_DELETE ||
         c == protocol::ORV_FILE_DELETE;
}

std::string FileAnswerText(const FileAnswer& a, const SystemNames& names) {
  std::string s = AnswerHeadText(a.header);
  if (IsExecute(a)) return ShowList(a, a.systems.size()) ? s + SystemsText(a.systems, names) : s;
  switch (a.header.commandId) {
    case protocol::ORV_FILE_GET_SYSTEM_INFO:
      return ShowList(a, a.volumes.size()) ? s + VolumesText(a.volumes) : s;
    case protocol::ORV_FILE_QUERY:
      // A result of 0 is left to the entry list to imply. Any other code is printed ahead of the
      // list, which can still follow as "0 entries".
      if (HasResult(a) && a.result != 0) s += ResultText(a.result);
      return ShowList(a, a.entries.size()) ? s + EntriesText(a.entries) : s;
    default: return HasResult(a) ? s + ResultText(a.result) : s;
  }
}

json FileAnswerJson(const FileAnswer& a, const SystemNames& names) {
  json j = AnswerHeadJson(a.header);
  if (IsExecute(a)) {
    if (ShowList(a, a.systems.size())) j["systems"] = SystemsJson(a.systems, names);
    return j;
  }
  // Set for a query even when the code is 0, unlike in the text.
  if (HasResult(a)) j["result"] = ResultJson(a.result);
  switch (a.header.commandId) {
    case protocol::ORV_FILE_GET_SYSTEM_INFO:
      if (ShowList(a, a.volumes.size())) j["volumes"] = VolumesJson(a.volumes);
      break;
    case protocol::ORV_FILE_QUERY:
      if (ShowList(a, a.entries.size())) j["entries"] = EntriesJson(a.entries);
      break;
    default: break;
  }
  return j;
}

}  // namespace orv::broker::tool
