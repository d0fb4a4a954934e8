/*
 * Turns a block into indented text or into JSON. Parse takes the block apart into a Parsed,
 * stopping at the first problem but keeping what it has read, and BlockText, BlockJson, InfoText
 * and InfoJson render that result. Decoded fields form a tree, which AppendField walks for text
 * and FieldJson for JSON, both recursing through children. A block that cannot be taken apart
 * still gives output: BodyProblem supplies the reason, which stands beside whatever was decoded.
 */
#include "broker/tool/render.h"

#include <cinttypes>
#include <cstdio>
#include <optional>

#include "broker/hex.h"
#include "protocol/block.h"
#include "protocol/ids.h"

namespace orv::broker::tool {
namespace {

using protocol::BodyField;
using protocol::ByteView;
using protocol::FieldKind;
using nlohmann::json;

// The depth must not be negative, since the cast would make a huge length of it; the recursion
// here only counts up.
std::string Indent(int depth) { return std::string(2 * static_cast<size_t>(depth), ' '); }

// The widths are minimums: 255 gives 0x000000FF for 32 bits or fewer, and 0x00000000000000FF above
// that.
std::string HexNumber(uint64_t v, uint8_t bits) {
  char buf[24];
  if (bits > 32)
    std::snprintf(buf, sizeof buf, "0x%016" PRIX64, v);
  else
    std::snprintf(buf, sizeof buf, "0x%08" PRIX64, v);
  return buf;
}


// The size is passed along with the pointer, so zero bytes inside the octets are kept.
std::string OctetsHex(const std::string& octets) { return FormatHex(ByteView(octets.data(), octets.size())); }

const char* KindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kNumber: return "number";
    case FieldKind::kHex: return "hex";
    case FieldKind::kText: return "text";
    case FieldKind::kAbsentText: return "absent";
    case FieldKind::kDateTime: return "datetime";
    case FieldKind::kPassword: return "password";
    case FieldKind::kReal: return "real";
    case FieldKind::kOctets: return "octets";
    case FieldKind::kName: return "name";
    case FieldKind::kUnknownValue: return "unknown";
    case FieldKind::kGroup: return "group";
    case FieldKind::kRecord: return "record";
    case FieldKind::kAttribValue: return "attribValue";
  }
  // Reached only by a value outside the enumerators; a switch without a default lets compilers
  // warn when a new kind is not handled.
  return "unknown";
}

// The value of a field as it follows "label: " (empty for records and groups).
std::string ValueText(const BodyField& f) {
  switch (f.kind) {
    case FieldKind::kNumber: return std::to_string(f.number);
    case FieldKind::kHex: return HexNumber(f.number, f.bits);
    case FieldKind::kText: return Quoted(f.text);
    case FieldKind::kAbsentText: return "(absent)";
    case FieldKind::kDateTime: return f.text;
    // The output tells only whether a password was given; FieldJson keeps to the same rule with
    // "present".
    case FieldKind::kPassword: return f.number ? "(given)" : "(absent)";
    case FieldKind::kReal: {
      char buf[40];
      // Ten significant digits at most, so 0.1 prints as 0.1; the JSON form carries the double
      // itself.
      std::snprintf(buf, sizeof buf, "%.10g", f.real);
      return buf;
    }
    case FieldKind::kOctets: return f.text.empty() ? "(no octets)" : OctetsHex(f.text);
    // The first name leads and the number follows in parentheses; without a name, 7 gives "? (7)".
    case FieldKind::kName: return (f.names.empty() ? std::string("?") : f.names[0]) + " (" + std::to_string(f.number) + ")";
    case FieldKind::kUnknownValue: return "(a value of undefined type " + std::to_string(f.number) + ")";
    case FieldKind::kGroup:
    case FieldKind::kRecord:
    case FieldKind::kAttribValue: return "";
  }
  return "";
}

bool IsRecord(const BodyField& f) { return f.kind == FieldKind::kRecord || f.kind == FieldKind::kAttribValue; }

// Writes one field and then its children one level deeper. Records show their number in brackets,
// as "label [2]:", groups only the label, and other kinds their value. Names that go with a value
// follow it in parentheses or stand on lines of their own, as nameStyle says.
void AppendField(const BodyField& f, int depth, std::string* out) {
  *out += Indent(depth) + f.label;
  if (IsRecord(f)) {
    *out += " [" + std::to_string(f.number) + "]:\n";
  } else if (f.kind == FieldKind::kGroup) {
    *out += ":\n";
  } else {
    *out += ": " + ValueText(f);
    // For this kind ValueText has already written the name, which would otherwise appear twice.
    const bool nameIsValue = f.kind == FieldKind::kName;
    if (!nameIsValue && !f.names.empty() && f.nameStyle == protocol::NameStyle::kInline) {
      *out += " (";
      for (size_t i = 0; i < f.names.size(); ++i) *out += (i ? ", " : "") + f.names[i];
      *out += ")";
    }
    *out += "\n";
    if (!nameIsValue && f.nameStyle == protocol::NameStyle::kLines)
      for (const std::string& n : f.names) *out += Indent(depth + 1) + n + "\n";
  }
  for (const BodyField& c : f.children) AppendField(c, depth + 1, out);
}

// The keys depend on the kind, so a reader should look at "kind" first: a record has "index", a
// password "present", an unknown value "type", and a group none of these. "names" and "children"
// appear only when they are not empty. FieldsJson calls back into this function for the children.
json FieldJson(const BodyField& f) {
  json j;
  j["label"] = f.label;
  j["kind"] = KindName(f.kind);
  switch (f.kind) {
    case FieldKind::kNumber:
    case FieldKind::kName:
      j["value"] = f.number;
      break;
    case FieldKind::kHex:
      j["value"] = f.number;
      // The number stays available for computing, while this string matches what the text form
      // shows.
      j["hex"] = HexNumber(f.number, f.bits);
      break;
    case FieldKind::kText:
    case FieldKind::kDateTime:
      j["value"] = f.text;
      break;
    case FieldKind::kAbsentText:
      // Null keeps an absent text apart from an empty one, which is "".
      j["value"] = nullptr;
      break;
    case FieldKind::kPassword:
      j["present"] = f.number != 0;
      break;
    case FieldKind::kReal:
      j["value"] = f.real;
      break;
    case FieldKind::kOctets:
      j["value"] = OctetsHex(f.text);
      break;
    case FieldKind::kUnknownValue:
      j["type"] = f.number;
      break;
    case FieldKind::kGroup:
      break;
    case FieldKind::kRecord:
    case FieldKind::kAttribValue:
      j["index"] = f.number;
      break;
  }
  if (!f.names.empty()) j["names"] = f.names;
  if (!f.children.empty()) j["children"] = FieldsJson(f.children);
  return j;
}

// The keys are the labels of HeaderText, but callBack is a plain number here where the text gives
// it in hex.
json HeaderJson(const protocol::Header& h) {
  return json{{"overallLen", h.overallLen},
              {"blockMajorVersion", h.blockMajorVersion},
              {"blockMinorVersion", h.blockMinorVersion},
              {"headerLen", h.headerLen},
              {"ProviderHandle", h.providerHandle},
              {"subsystemID", h.subsystemId},
              {"subsystemMajorVersion", h.subsystemMajorVersion},
              {"subsystemMinorVersion", h.subsystemMinorVersion},
              {"commandID", h.commandId},
              {"correlatorID", h.correlatorId},
              {"returnCode", h.returnCode},
              {"callBack", h.callBack},
              {"BrokerReserved", h.brokerReserved}};
}

json SubFuncJson(const protocol::SubFuncHeader& s) {
  return json{{"subFuncLen", s.subFuncLen},
              {"blockMajorVersion", s.blockMajorVersion},
              {"blockMinorVersion", s.blockMinorVersion},
              {"qosHint", s.qosHint},
              {"timeOut", s.timeOut}};
}

// The block itself is needed only for the slush, the bytes between the fixed header and headerLen.
std::string HeaderText(const protocol::Header& h, ByteView block) {
  std::string s = "header:\n";
  auto line = [&](const char* name, uint64_t v) { s += "  " + std::string(name) + ": " + std::to_string(v) + "\n"; };
  line("overallLen", h.overallLen);
  line("blockMajorVersion", h.blockMajorVersion);
  line("blockMinorVersion", h.blockMinorVersion);
  line("headerLen", h.headerLen);
  line("ProviderHandle", h.providerHandle);
  line("subsystemID", h.subsystemId);
  line("subsystemMajorVersion", h.subsystemMajorVersion);
  line("subsystemMinorVersion", h.subsystemMinorVersion);
  line("commandID", h.commandId);
  line("correlatorID", h.correlatorId);
  line("returnCode", h.returnCode);
  s += "  callBack: " + HexNumber(h.callBack, 32) + "\n";
  line("BrokerReserved", h.brokerReserved);
  // Parse keeps a header even when its lengths are inconsistent, so the range is checked again
  // before Sub: a headerLen 16 above kHeaderSize gives 16 bytes, one past the block's end gives no
  // line.
  if (h.headerLen > protocol::kHeaderSize && h.headerLen <= block.size())
    s += "  slush: " + FormatHex(block.Sub(protocol::kHeaderSize, h.headerLen - protocol::kHeaderSize)) + "\n";
  return s;
}

std::string SubFuncText(const protocol::SubFuncHeader& sf) {
  return "subfunction header:\n  subFuncLen: " + std::to_string(sf.subFuncLen) +
         "\n  blockMajorVersion: " + std::to_string(sf.blockMajorVersion) +
         "\n  blockMinorVersion: " + std::to_string(sf.blockMinorVersion) + "\n  qosHint: " + std::to_string(sf.qosHint) +
         "\n  timeOut: " + std::to_string(sf.timeOut) + "\n";
}

// What a block holds, taken apart once for both forms of output.
struct Parsed {
  // Empty only when ReadHeader found no header; it stays set when a later check fails.
  std::optional<protocol::Header> header;
  std::string problem;  // why the block could not be taken apart further
  ByteView subfunction;
  std::optional<protocol::SubFuncHeader> subFuncHeader;
  protocol::DecodedBody body;
  Status bodyStatus;
  // True once a body decoder has run, even if it failed; bodyStatus tells how it went.
  bool decoded = false;
};

// Each check that fails sets problem and returns early, leaving decoded false. With providerInfo
// set, DecodeProviderInfo reads the body and form has no effect.
Parsed Parse(ByteView block, protocol::BodyForm form, bool providerInfo) {
  Parsed p;
  p.header = protocol::ReadHeader(block);
  if (!p.header) {
    p.problem = "the block has " + std::to_string(block.size()) + " bytes, fewer than a 44-byte header";
    return p;
  }
  const protocol::Header& h = *p.header;
  // A block longer than overallLen passes, and its extra bytes stay out of the subfunction; a
  // shorter one is refused before Sub cuts it.
  if (!protocol::IsConsistentHeader(h) || h.overallLen > block.size()) {
    p.problem = "inconsistent header (overallLen " + std::to_string(h.overallLen) + ", headerLen " +
                std::to_string(h.headerLen) + ", " + std::to_string(block.size()) + " bytes)";
    return p;
  }
  if (h.overallLen == h.headerLen) {
    p.problem = "no subfunction block";
    return p;
  }
  p.subfunction = block.Sub(h.headerLen, h.overallLen - h.headerLen);
  p.subFuncHeader = protocol::ReadSubFuncHeader(p.subfunction);
  p.bodyStatus = providerInfo ? protocol::DecodeProviderInfo(p.subfunction, &p.body)
                              : protocol::DecodeBody(h.subsystemId, h.commandId, form, p.subfunction, &p.body);
  p.decoded = true;
  return p;
}

// Returns an empty string when the body was decoded without a problem. The decoded flag is tested
// first because bodyStatus means nothing until a decoder has run, and kNotFound comes before the
// general failure to get its own wording.
std::string BodyProblem(const Parsed& p) {
  if (!p.decoded) return p.problem;
  if (p.bodyStatus.code() == Status::kNotFound) return "no known body layout for this command";
  if (!p.bodyStatus.ok()) return "the body reaches outside the block: " + p.bodyStatus.message();
  return "";
}

// Fields present in the body are written even if decoding failed; the reason follows them, then
// the undecoded bytes after the subfunction header, if there are any.
std::string BodyText(const Parsed& p) {
  std::string s = FieldsText(p.body.fields, 1);
  const std::string problem = BodyProblem(p);
  if (!problem.empty()) {
    s += "  (" + problem + ")\n";
    const ByteView body = p.subfunction.From(protocol::kSubFuncHeaderSize);
    if (!p.bodyStatus.ok() && !body.empty()) s += "  body bytes: " + FormatHex(body) + "\n";
  }
  return s;
}

// The first three keys are written in every case, with null for a missing subfunction header;
// "bodyHex" is added only when a decoder ran and failed.
void AddBodyJson(const Parsed& p, json* j) {
  (*j)["subfunctionHeader"] = p.subFuncHeader ? SubFuncJson(*p.subFuncHeader) : json(nullptr);
  (*j)["body"] = FieldsJson(p.body.fields);
  const std::string problem = BodyProblem(p);
  (*j)["bodyStatus"] = problem.empty() ? "ok" : problem;
  if (p.decoded && !p.bodyStatus.ok()) (*j)["bodyHex"] = FormatHex(p.subfunction.From(protocol::kSubFuncHeaderSize));
}

}  // namespace

size_t TextWidth(std::string_view s) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the two bytes C3 A9
  // add 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Quoted(const std::string& s, bool escapeBackslashes) {
  std::string q = "\"";
  // As unsigned char, bytes from 0x80 up stay above 0x20; a signed char would be negative and get
  // UTF-8 text escaped as control characters.
  for (unsigned char c : s) {
    if (c == '"' || (escapeBackslashes && c == '\\')) {
      q += '\\';
      q += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      // A line feed becomes \x0A, which keeps the value on one line.
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      q += buf;
    } else {
      q += static_cast<char>(c);
    }
  }
  return q + "\"";
}

std::string FieldsText(const std::vector<BodyField>& fields, int depth) {
  std::string s;
  for (const BodyField& f : fields) AppendField(f, depth, &s);
  return s;
}

json FieldsJson(const std::vector<BodyField>& fields) {
  // Made an array explicitly, so that no fields give [] and not null.
  json a = json::array();
  for (const BodyField& f : fields) a.push_back(FieldJson(f));
  return a;
}

// Without a readable header the reason is the whole result. An inconsistent header still gets its
// command and return code lines, and BodyText then adds what is wrong.
std::string BlockText(ByteView block, protocol::BodyForm form, bool withHeader) {
  const Parsed p = Parse(block, form, false);
  if (!p.header) return "(" + p.problem + ")\n";
  const protocol::Header& h = *p.header;
  std::string s = protocol::IsKnownCommand(h.subsystemId, h.commandId)
                      ? std::string(protocol::CommandName(h.subsystemId, h.commandId)) + " (" +
                            protocol::SubsystemName(h.subsystemId) + ")\n"
                      : "commandID " + std::to_string(h.commandId) + ", subsystemID " + std::to_string(h.subsystemId) +
                            " (" + protocol::CommandName(h.subsystemId, h.commandId) + ")\n";
  s += "returnCode: " + std::to_string(h.returnCode) + " (" + protocol::ReturnCodeMessage(h.returnCode) + ")\n";
  if (withHeader) {
    s += HeaderText(h, block);
    if (p.subFuncHeader) s += SubFuncText(*p.subFuncHeader);
    // The heading appears only if a decoder ran; otherwise the reason follows the headers
    // directly.
    if (p.decoded) s += "body:\n";
  }
  return s + BodyText(p);
}

json BlockJson(ByteView block, protocol::BodyForm form) {
  const Parsed p = Parse(block, form, false);
  json j;
  // No header means no command or return code to report, so the raw bytes go out with the reason.
  if (!p.header) {
    j["problem"] = p.problem;
    j["bytes"] = FormatHex(block);
    return j;
  }
  const protocol::Header& h = *p.header;
  j["command"] = protocol::CommandName(h.subsystemId, h.commandId);
  j["subsystem"] = protocol::SubsystemName(h.subsystemId);
  j["returnCode"] = h.returnCode;
  j["returnMessage"] = protocol::ReturnCodeMessage(h.returnCode);
  j["header"] = HeaderJson(h);
  if (h.headerLen > protocol::kHeaderSize && h.headerLen <= block.size())
    j["slush"] = FormatHex(block.Sub(protocol::kHeaderSize, h.headerLen - protocol::kHeaderSize));
  AddBodyJson(p, &j);
  return j;
}

std::string InfoText(ByteView block) {
  // The form is only a filler here: the true argument selects a decoder that does not take it.
  const Parsed p = Parse(block, protocol::BodyForm::kConfirm, true);
  std::string s = "Provider information (" + std::to_string(block.size()) + " bytes)\n";
  if (!p.header) return s + "  (" + p.problem + ")\n";
  return s + BodyText(p);
}

// Shares its body keys with BlockJson through AddBodyJson, but adds no command or return code keys
// outside "header".
json InfoJson(ByteView block) {
  const Parsed p = Parse(block, protocol::BodyForm::kConfirm, true);
  json j;
  if (!p.header) {
    j["problem"] = p.problem;
    j["bytes"] = FormatHex(block);
    return j;
  }
  j["header"] = HeaderJson(*p.header);
  AddBodyJson(p, &j);
  return j;
}

// Indents by two and leaves non-ASCII characters unescaped. Bytes that are not valid UTF-8 are
// replaced by U+FFFD; the library's default handler would throw on them.
std::string DumpJson(const json& j) { return j.dump(2, ' ', false, json::error_handler_t::replace); }

}  // namespace orv::broker::tool
