/*
 * Turns serve requests and answers into single lines of text and back. A request line loses its
 * verb first, has its word count checked against one table, and then passes each word to the
 * parser of its field form; formatting goes the other way through the same table and forms. The
 * request and answer parsers fill a local object and move it out only on success, so a refused
 * line leaves the caller's object as it was. No state is kept between calls.
 */
#include "broker/serve_line.h"

#include <charconv>
#include <utility>

#include "broker/hex.h"

namespace orv::broker {
namespace {

// Each verb with the number of words that follow it (load's path is the rest
// of the line).
struct VerbName {
  ServeVerb verb;
  const char* name;
  size_t words;
};

// Parsing and formatting both look verbs up here, so a new verb needs a row as well as its cases
// in the two switches. Load's 0 is never compared, because load returns before the count is
// checked.
constexpr VerbName kVerbs[] = {
    {ServeVerb::kLoad, "load", 0},
    {ServeVerb::kUnload, "unload", 0},
    {ServeVerb::kInfo, "info", 0},
    {ServeVerb::kSend, "send", 3},
    {ServeVerb::kPost, "post", 3},
    {ServeVerb::kAwait, "await", 1},
    {ServeVerb::kReceive, "receive", 1},
    {ServeVerb::kReceiveRepeat, "receive-repeat", 2},
    {ServeVerb::kReceiveUnreadable, "receive-unreadable", 1},
    {ServeVerb::kDeleteReceive, "delete-receive", 1},
    {ServeVerb::kIndication, "indication", 1},
    {ServeVerb::kKeepIndications, "keep-indications", 1},
    {ServeVerb::kReturn, "return", 1},
    {ServeVerb::kStats, "stats", 0},
    {ServeVerb::kHoldCallback, "hold-callback", 0},
    {ServeVerb::kHeldCodes, "held-codes", 0},
    {ServeVerb::kQuit, "quit", 0},
};

// Splits off the word before the first blank; the rest goes to *rest.
std::string_view NextWord(std::string_view* rest) {
  // Only one blank is taken, so two in a row yield an empty word between them. Without a blank,
  // find gives npos and substr takes all that is left.
  const size_t blank = rest->find(' ');
  const std::string_view word = rest->substr(0, blank);
  *rest = blank == std::string_view::npos ? std::string_view() : rest->substr(blank + 1);
  return word;
}

Status ParseUnsigned(std::string_view field, int base, uint64_t* out) {
  uint64_t v = 0;
  const char* end = field.data() + field.size();
  const auto r = std::from_chars(field.data(), end, v, base);
  // All three checks are needed: from_chars stops quietly at the first character it cannot use, so
  // "0x10" in base 16 reads as 0 and is refused only because r.ptr is short of the end. Overflow
  // shows in r.ec. A sign is not read for an unsigned type, while leading zeros are fine: "0010"
  // is 10.
  if (field.empty() || r.ec != std::errc() || r.ptr != end)
    return Status::InvalidArgument("'" + std::string(field) + "' is not a number");
  *out = v;
  return Status::Ok();
}

// Changes only the options that are named, so *out must come in with its defaults. Order does not
// matter and a repeated flag changes nothing. A trailing comma leaves an empty rest, which ends
// the loop, while a leading one yields an empty flag, which is refused.
Status ParseFlags(std::string_view field, ServeRequest* out) {
  if (field == "-") return Status::Ok();
  while (!field.empty()) {
    const size_t comma = field.find(',');
    const std::string_view flag = field.substr(0, comma);
    if (flag == "keep") {
      out->keep = true;
    } else if (flag == "no-retry") {
      out->retryNotPosted = false;
    } else {
      return Status::InvalidArgument("unknown send flag '" + std::string(flag) + "'");
    }
    field = comma == std::string_view::npos ? std::string_view() : field.substr(comma + 1);
  }
  return Status::Ok();
}

// The most blocks one receive-repeat hands over.
constexpr uint64_t kMostRepeats = 1000000;

Status ParseTimeout(std::string_view field, std::chrono::milliseconds* out) {
  uint64_t ms = 0;
  Status s = ParseUnsigned(field, 10, &ms);
  if (!s.ok()) return s;
  // The bound is checked before the conversion, so a huge unsigned value never reaches the signed
  // millisecond count. Exactly 86400000, one day, still passes.
  if (ms > 86400000) return Status::InvalidArgument("a wait of more than a day");
  *out = std::chrono::milliseconds(ms);
  return Status::Ok();
}

}  // namespace

Status ParseServeRequest(std::string_view line, ServeRequest* out) {
  ServeRequest r;
  std::string_view rest = line;
  const std::string_view verb = NextWord(&rest);
  const VerbName* known = nullptr;
  for (const VerbName& v : kVerbs)
    if (verb == v.name) known = &v;
  if (!known) return Status::InvalidArgument("unknown request '" + std::string(verb) + "'");
  r.verb = known->verb;
  // Load is settled before the line is split, since a path may contain blanks that have to survive
  // as they are.
  if (r.verb == ServeVerb::kLoad) {
    if (rest.empty()) return Status::InvalidArgument("load needs the provider's path");
    r.path = std::string(rest);
    *out = std::move(r);
    return Status::Ok();
  }
  std::vector<std::string_view> words;
  while (!rest.empty()) words.push_back(NextWord(&rest));
  // The fixed indexes into `words` below rely on this check: "send 10 00" stops here with two
  // words instead of reading a third.
  if (words.size() != known->words)
    return Status::InvalidArgument(std::string(verb) + " takes " + std::to_string(known->words) + " words, not " +
                                   std::to_string(words.size()));
  Status s;
  switch (r.verb) {
    case ServeVerb::kSend:
    case ServeVerb::kPost:
      s = ParseTimeout(words[0], &r.timeout);
      // Each step runs only if the one before it succeeded, so the message reports the first bad
      // field from the left.
      if (s.ok()) s = ParseFlags(words[1], &r);
      if (s.ok()) s = ParseBlockField(words[2], &r.block);
      break;
    case ServeVerb::kReceive:
    case ServeVerb::kReceiveUnreadable:
      s = ParseBlockField(words[0], &r.block);
      break;
    case ServeVerb::kReceiveRepeat:
      s = ParseUnsigned(words[0], 10, &r.count);
      if (s.ok() && r.count > kMostRepeats) s = Status::InvalidArgument("more than a million blocks at once");
      if (s.ok()) s = ParseBlockField(words[1], &r.block);
      break;
    case ServeVerb::kDeleteReceive:
      // The word cannot be mistaken for an address: its second letter is no hex digit.
      if (words[0] == "foreign") {
        r.foreign = true;
      } else {
        s = ParseAddressField(words[0], &r.address);
      }
      break;
    case ServeVerb::kReturn:
      s = ParseAddressField(words[0], &r.address);
      break;
    case ServeVerb::kAwait:
      s = ParseNumberField(words[0], &r.id);
      break;
    case ServeVerb::kIndication:
      s = ParseTimeout(words[0], &r.timeout);
      break;
    case ServeVerb::kKeepIndications:
      if (words[0] != "0" && words[0] != "1") s = Status::InvalidArgument("keep-indications takes 0 or 1");
      r.keep = words[0] == "1";
      break;
    default:
      break;
  }
  if (!s.ok()) return s;
  *out = std::move(r);
  return Status::Ok();
}

// Writes one normal form, which may differ from the line once parsed: "send 0010 no-retry,keep
// 2C00FF" comes back as "send 10 keep,no-retry 2c00ff". Only the fields that belong to the verb
// are looked at.
std::string FormatServeRequest(const ServeRequest& request) {
  std::string name;
  for (const VerbName& v : kVerbs)
    if (v.verb == request.verb) name = v.name;
  const protocol::ByteView block(request.block.data(), request.block.size());
  switch (request.verb) {
    case ServeVerb::kLoad:
      return name + " " + request.path;
    case ServeVerb::kSend:
    case ServeVerb::kPost: {
      std::string flags;
      if (request.keep) flags = "keep";
      if (!request.retryNotPosted) flags += flags.empty() ? "no-retry" : ",no-retry";
      // With no flag set the "-" holds the place, so the line keeps its three words after the
      // verb.
      return name + " " + std::to_string(request.timeout.count()) + " " + (flags.empty() ? "-" : flags) + " " +
             BlockField(block);
    }
    case ServeVerb::kReceive:
    case ServeVerb::kReceiveUnreadable:
      return name + " " + BlockField(block);
    case ServeVerb::kReceiveRepeat:
      return name + " " + std::to_string(request.count) + " " + BlockField(block);
    case ServeVerb::kDeleteReceive:
      return name + " " + (request.foreign ? std::string("foreign") : AddressField(request.address));
    case ServeVerb::kReturn:
      return name + " " + AddressField(request.address);
    case ServeVerb::kAwait:
      return name + " " + std::to_string(request.id);
    case ServeVerb::kIndication:
      return name + " " + std::to_string(request.timeout.count());
    case ServeVerb::kKeepIndications:
      return name + (request.keep ? " 1" : " 0");
    default:
      return name;
  }
}

Status AnswerStatus(const ServeAnswer& answer) {
  switch (answer.code) {
    case Status::kOk:
      return Status::Ok();
    case Status::kNotFound:
      return Status::NotFound(answer.message);
    case Status::kInvalidArgument:
      return Status::InvalidArgument(answer.message);
    case Status::kOutOfRange:
      return Status::OutOfRange(answer.message);
    case Status::kUnavailable:
      return Status::Unavailable(answer.message);
    case Status::kRefused:
      return Status::Refused(answer.message);
    case Status::kTimedOut:
      return Status::TimedOut(answer.message);
    case Status::kIoError:
      // Leaves the switch for the return below, which also takes any value that is not one of the
      // cases.
      break;
  }
  return Status::IoError(answer.message);
}

std::string FormatServeAnswer(const Status& status, const std::vector<std::string>& fields) {
  std::string line = std::to_string(static_cast<int>(status.code()));
  for (const std::string& f : fields) line += " " + f;
  // The "#" appears only when there is a message to follow it, so a failure with an empty message
  // and no fields is just its code.
  if (!status.ok() && !status.message().empty()) {
    std::string message = status.message();
    // An answer has to stay on one line, or the reader would take the rest of the message for the
    // next answer.
    for (char& c : message)
      if (c == '\n' || c == '\r') c = ' ';
    line += " # " + message;
  }
  return line;
}

Status ParseServeAnswer(std::string_view line, ServeAnswer* out) {
  ServeAnswer a;
  std::string_view rest = line;
  uint64_t code = 0;
  Status s = ParseUnsigned(NextWord(&rest), 10, &code);
  // The range is checked before the cast; kTimedOut, 7, is the highest code let through, so "8 1"
  // is no answer. An empty line fails too, as its first word is not a number.
  if (!s.ok() || code > Status::kTimedOut)
    return Status::InvalidArgument("not an answer: '" + std::string(line.substr(0, 80)) + "'");
  a.code = static_cast<Status::Code>(code);
  while (!rest.empty()) {
    const std::string_view f = NextWord(&rest);
    // The first "#" ends the fields and the rest is taken whole, so blanks and further "#" signs
    // in a message survive.
    if (f == "#") {
      a.message = std::string(rest);
      break;
    }
    a.fields.emplace_back(f);
  }
  *out = std::move(a);
  return Status::Ok();
}

std::string BlockField(protocol::ByteView block) {
  if (block.size() == 0) return "-";
  std::string hex = FormatHex(block);
  std::string compact;
  compact.reserve(block.size() * 2);
  // A blank inside the field would split it into several words when the line is read.
  for (char c : hex)
    if (c != ' ') compact += c;
  return compact;
}

Status ParseBlockField(std::string_view field, std::vector<uint8_t>* out) {
  if (field == "-") {
    out->clear();
    return Status::Ok();
  }
  if (field.empty()) return Status::InvalidArgument("an empty block field");
  for (char c : field)
    if (c == ' ') return Status::InvalidArgument("a blank in a block field");
  return ParseHex(field, out);
}

std::string AddressField(uint64_t address) {
  // A 64-bit value needs at most 16 hex digits. to_chars writes no terminator, so the string is
  // cut at r.ptr.
  char buf[17];
  const auto r = std::to_chars(buf, buf + sizeof buf, address, 16);
  return std::string(buf, r.ptr);
}

Status ParseAddressField(std::string_view field, uint64_t* out) { return ParseUnsigned(field, 16, out); }

Status ParseNumberField(std::string_view field, uint64_t* out) { return ParseUnsigned(field, 10, out); }

std::string NumberListField(const std::vector<uint32_t>& numbers) {
  if (numbers.empty()) return "-";
  std::string list;
  for (uint32_t n : numbers) {
    if (!list.empty()) list += ',';
    list += std::to_string(n);
  }
  return list;
}

// Clears *out at the start and fills it only once the whole list has been read, so a failure
// leaves it empty rather than partly filled.
Status ParseNumberListField(std::string_view field, std::vector<uint32_t>* out) {
  out->clear();
  if (field == "-") return Status::Ok();
  std::vector<uint32_t> numbers;
  for (;;) {
    const size_t comma = field.find(',');
    uint64_t n = 0;
    Status s = ParseUnsigned(field.substr(0, comma), 10, &n);
    if (!s.ok()) return s;
    // Checked before the narrowing cast, which would turn 4294967296 into 0.
    if (n > UINT32_MAX) return Status::InvalidArgument(std::to_string(n) + " is beyond 32 bits");
    numbers.push_back(static_cast<uint32_t>(n));
    // The loop ends on a missing comma, not on an empty rest: after "1," one more round sees an
    // empty number and refuses it.
    if (comma == std::string_view::npos) break;
    field.remove_prefix(comma + 1);
  }
  *out = std::move(numbers);
  return Status::Ok();
}

}  // namespace orv::broker
