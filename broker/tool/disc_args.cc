/*
 * Turns typed command arguments into the numbers that discovery requests carry, and words a
 * message when the text does not parse. ParseDetailList cuts its text at commas and hands each
 * trimmed item to ParseDetail, which either passes it to ParseId or searches the names in the
 * table that `kind` picks. The first failure ends the work, and its message goes up through
 * `error` unchanged.
 */
#include "broker/tool/disc_args.h"

#include <cctype>

#include "protocol/names.h"

namespace orv::broker::tool {
namespace {

// The highest detail number the name tables know.
constexpr uint32_t kLastNamedDetail = 40;
constexpr size_t kMaxDetails = 1024;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The lengths must match before the loop runs, since it indexes `b` by the length of `a`.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

const char* DetailName(DetailKind kind, uint32_t id) {
  return kind == DetailKind::kGroup ? protocol::GroupDetailName(id) : protocol::SystemDetailName(id);
}

}  // namespace

bool ParseId(std::string_view text, std::string_view what, uint32_t* out, std::string* error) {
  std::string_view digits = text;
  int base = 10;
  // A bare "0x" fails the length test, stays decimal and is then refused at the 'x'.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  uint64_t v = 0;
  bool ok = !digits.empty();
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) {
      ok = false;
      break;
    }
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Testing after each digit keeps `v` within 32 bits before the next multiplication, so the
    // 64-bit arithmetic cannot wrap however long the text is. "4294967296" is caught at its last
    // digit.
    if (v > 0xFFFFFFFFu) {
      *error = std::string(what) + " '" + std::string(text) + "' does not fit in 32 bits";
      return false;
    }
  }
  if (!ok) {
    *error = std::string(what) + " must be a number (decimal, or hexadecimal with 0x), not '" + std::string(text) + "'";
    return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

bool ParseDetail(std::string_view text, DetailKind kind, uint32_t* out, std::string* error) {
  const std::string_view t = Trim(text);
  // A leading digit settles that the item is a number, so "3x" gets ParseId's message and is never
  // looked up as a name.
  if (!t.empty() && std::isdigit(static_cast<unsigned char>(t[0])))
    return ParseId(t, kind == DetailKind::kGroup ? "group detail" : "system detail", out, error);
  for (uint32_t id = 0; id <= kLastNamedDetail; ++id) {
    // "Unknown" is what the tables answer for a number without a name; without this skip, typing
    // "unknown" would select the first such gap.
    if (std::string_view(DetailName(kind, id)) == "Unknown") continue;
    if (SameIgnoringCase(t, DetailName(kind, id))) {
      *out = id;
      return true;
    }
  }
  *error = std::string("no ") + (kind == DetailKind::kGroup ? "group" : "system") + " detail is named '" +
           std::string(t) + "' (give its number, or a name such as \"Label\")";
  return false;
}

bool ParseDetailList(std::string_view text, DetailKind kind, std::vector<uint32_t>* out, std::string* error) {
  // After a failure the list may still hold the items before the bad one: "0,Colour" leaves {0}.
  out->clear();
  // `text` is shortened as the loop advances, so the message needs its own copy of the full list.
  const std::string whole(text);
  if (Trim(text).empty()) {
    *error = "the detail list is empty";
    return false;
  }
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view item = Trim(text.substr(0, comma));
    if (item.empty()) {
      *error = "the detail list '" + whole + "' has an empty item";
      return false;
    }
    if (out->size() == kMaxDetails) {
      *error = "the detail list has more than " + std::to_string(kMaxDetails) + " items";
      return false;
    }
    uint32_t id = 0;
    if (!ParseDetail(item, kind, &id, error)) return false;
    out->push_back(id);
    // For the last item `comma` is npos, and substr has already taken the rest. After "0," an
    // empty rest remains, which the next round refuses as an empty item.
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

bool ParseDetailKind(std::string_view text, DetailKind* out, std::string* error) {
  if (text == "group") {
    *out = DetailKind::kGroup;
    return true;
  }
  if (text == "system") {
    *out = DetailKind::kSystem;
    return true;
  }
  *error = "the first argument is \"group\" or \"system\", not '" + std::string(text) + "'";
  return false;
}

}  // namespace orv::broker::tool
