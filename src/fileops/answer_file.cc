/*
 * Turns the bytes of an answer file into numbers and texts in two stages. AnswerFile normalizes
 * the line ends once, then moves a single position forward through the text, so blocks and lines
 * must be asked for in file order and cannot be read twice. AnswerFields takes one line so
 * obtained and cuts it by a list of specs, and its number accessors go through the same parser as
 * the return codes.
 */
#include "fileops/answer_file.h"

#include <algorithm>
#include <limits>

namespace orv::fileops {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

template <typename T>
T ParseUnsigned(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  T value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const T digit = static_cast<T>(text[i] - '0');
    // Tests for overflow before multiplying. For 32 bits, 429496729 followed by 5 passes and gives
    // 4294967295; followed by 6 the limit drops to 429496728 and the largest value is returned.
    if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::numeric_limits<T>::max();
    value = value * 10 + digit;
  }
  return value;
}

// Text mode: a carriage return before a line feed is dropped.
std::string TextMode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out.push_back(bytes[i]);
  }
  return out;
}

}  // namespace

uint32_t ParseAnswerU32(std::string_view text) { return ParseUnsigned<uint32_t>(text); }
uint64_t ParseAnswerU64(std::string_view text) { return ParseUnsigned<uint64_t>(text); }

AnswerFile::AnswerFile(std::string_view bytes) : text_(TextMode(bytes)) {}

bool AnswerFile::ReadPiece(size_t size, std::string* piece) {
  piece->clear();
  if (pos_ >= text_.size() || size < 2) return false;
  const size_t room = size - 1;
  size_t end = pos_;
  while (end < text_.size() && end - pos_ < room) {
    // The line feed is consumed and kept in the piece, which lets GetNextReturnCodeLine tell a
    // finished line from a cut one.
    if (text_[end++] == '\n') break;
  }
  piece->assign(text_, pos_, end - pos_);
  pos_ = end;
  return true;
}

bool AnswerFile::FindNextReturnCodeBlock() {
  std::string piece;
  while (ReadPiece(kReturnCodeLineSize, &piece)) {
    // False means found; the position now stands after this piece, at the block's first value
    // line.
    if (piece.find("@RC@") != std::string::npos) return false;
  }
  return true;
}

bool AnswerFile::GetNextReturnCodeLine(std::string* line, size_t size) {
  if (!ReadPiece(size, line)) return false;
  if (!line->empty() && line->back() == '\n') line->pop_back();
  return line->find("@END@") == std::string::npos;
}

bool AnswerFile::GetNextReturnCode(uint32_t* code) {
  if (FindNextReturnCodeBlock()) return true;
  std::string line;
  if (!GetNextReturnCodeLine(&line, kReturnCodeLineSize)) return true;
  *code = ParseAnswerU32(line);
  return false;
}

AnswerFields::AnswerFields(std::string_view line, const std::vector<Spec>& specs) : fields_(specs.size()) {
  size_t pos = 0;
  for (size_t i = 0; i < specs.size(); ++i) {
    const bool last = i + 1 == specs.size();
    size_t begin = pos;
    size_t end = pos;
    switch (specs[i].kind) {
      case Kind::kField:
        while (end < line.size() && line[end] != ',' && line[end] != '\'') ++end;
        // count_ is left alone, so the empty field and those after it count as missing.
        if (end == begin) return;  // an empty field ends the line's fields
        break;
      case Kind::kStamp:
        while (begin < line.size() && IsSpace(line[begin])) ++begin;
        end = begin + 28 <= line.size() ? begin + 28 : line.size();
        if (end == begin) return;
        break;
      case Kind::kLast:
        while (begin < line.size() && IsSpace(line[begin])) ++begin;
        end = begin;
        while (end < line.size() && !IsSpace(line[end])) ++end;
        if (end == begin) return;
        break;
    }
    // Only the stored text is cut. pos moves on from the full field's end, so a field of 20
    // characters with room for 15 does not shift the next one.
    fields_[i].assign(line.substr(begin, std::min(end - begin, specs[i].maxLength)));
    count_ = i + 1;
    pos = end;
    if (last || specs[i].kind == Kind::kLast) return;
    if (pos >= line.size() || line[pos] != ',') return;  // no separator: the rest is missing
    ++pos;
  }
}

const std::string& AnswerFields::text(size_t i) const {
  // A static string, so the returned reference outlives the call.
  static const std::string kEmpty;
  return i < fields_.size() ? fields_[i] : kEmpty;
}

}  // namespace orv::fileops
