/*
 * Turns a tree of decoded fields into the text lines of a dump. FormatBodyLines starts a recursive
 * walk in Append, which writes a heading or a labelled value for a field and then goes one tab
 * deeper for its children. The value comes from FormatFieldValue, which can also be called alone
 * and does no layout.
 */
#include "protocol/body_format.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace orv::protocol {
namespace {

constexpr const char* kRecordRule = "--------------------------------";

std::string Indent(int depth) { return "\n" + std::string(2 + depth, '\t'); }

std::string PaddedLabel(const std::string& label) {
  std::string out = label;
  // Without this test resize would cut a label longer than 17 characters; such a label stays whole
  // and pushes its colon to the right.
  if (out.size() < kBodyLabelWidth) out.resize(kBodyLabelWidth, ' ');
  return out;
}

std::string Printf(const char* format, ...) __attribute__((format(ORV_PRINTF_ARCHETYPE, 1, 2)));
std::string Printf(const char* format, ...) {
  // Longer output would be cut to 63 characters. Callers here format one number at a time, at most
  // the 20 digits of a 64-bit value.
  char buf[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

std::string Octets(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    // The inner cast stops sign extension: where char is signed, byte E9 would otherwise print as
    // FFFFFFE9.
    out += Printf("%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
  }
  return out;
}

void Append(const std::vector<BodyField>& fields, int depth, bool all, std::vector<BodyLine>* out) {
  for (const BodyField& f : fields) {
    // Skipping a field also skips its children, even those with inDump set.
    if (!f.inDump && !all) continue;
    if (f.kind == FieldKind::kRecord || f.kind == FieldKind::kAttribValue) {
      out->push_back({BodyLineKind::kField, Indent(depth) + "[" + std::to_string(f.number) + "]" + kRecordRule});
    } else if (f.kind == FieldKind::kGroup) {
      out->push_back({BodyLineKind::kField, Indent(depth) + f.label + ":"});
    } else {
      out->push_back({BodyLineKind::kField, Indent(depth) + PaddedLabel(f.label) + ": " + FormatFieldValue(f)});
      if (f.nameStyle == NameStyle::kLines)
        for (const std::string& name : f.names) out->push_back({BodyLineKind::kName, Indent(depth + 1) + " " + name});
    }
    Append(f.children, depth + 1, all, out);
  }
}

}  // namespace

std::string FormatFieldValue(const BodyField& f) {
  std::string v;
  switch (f.kind) {
    case FieldKind::kNumber:
      // Values of 32 bits print as signed, so FFFFFFFF gives -1, while a 16-bit FFFF still gives
      // 65535.
      v = f.bits == 64 ? Printf("%" PRIu64, f.number) : Printf("%d", static_cast<int>(static_cast<uint32_t>(f.number)));
      break;
    case FieldKind::kHex: v = Printf("x%08lX", static_cast<unsigned long>(f.number)); break;
    case FieldKind::kText:
    case FieldKind::kDateTime: v = f.text; break;
    case FieldKind::kAbsentText: v = "n/a"; break;
    case FieldKind::kPassword: v = kPasswordMask; break;
    case FieldKind::kReal: v = Printf("%g", f.real); break;
    case FieldKind::kOctets: v = Octets(f.text); break;
    // Returns at once, so that the name is not appended a second time in brackets below.
    case FieldKind::kName: return f.names.empty() ? std::string() : f.names.front();
    case FieldKind::kUnknownValue: v = "Unknown attrib value type"; break;
    case FieldKind::kGroup:
    case FieldKind::kRecord:
    case FieldKind::kAttribValue: return std::string();
  }
  if (f.nameStyle == NameStyle::kInline && !f.names.empty()) {
    v += " (";
    for (size_t i = 0; i < f.names.size(); ++i) {
      if (i) v += ", ";
      v += f.names[i];
    }
    v += ")";
  }
  return v;
}

std::vector<BodyLine> FormatBodyLines(const std::vector<BodyField>& fields, bool includeAll) {
  std::vector<BodyLine> out;
  Append(fields, 0, includeAll, &out);
  return out;
}

}  // namespace orv::protocol
