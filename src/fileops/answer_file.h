// AnswerFile: reading an agent's answer file (NAME.A00, collected as NAME.C00).
//
// The file is 8-bit text read in text mode: carriage return and line feed, or a
// line feed alone, end a line. Results stand in return-code blocks: a line
// holding "@RC@", value lines, a line holding "@END@". Lines are read in pieces
// of a bounded size, as a C runtime reads them with a fixed buffer: a line longer
// than the piece is read as several lines.
//
// AnswerFields splits one value line into its fields: every field but the last
// runs to the next comma (and stops at an apostrophe), a time stamp field is white
// space then exactly 28 characters, and the last field runs to the first white
// space. A field that is not there reads as empty; a number field without digits
// reads as 0.
//
// The reader holds its own copy of the file's bytes; nothing here touches a file.
#ifndef ORV_FILEOPS_ANSWER_FILE_H_
#define ORV_FILEOPS_ANSWER_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv::fileops {

// Room for the return-code line (127 characters and the terminator) and for the
// other value lines (254 and the terminator).
inline constexpr size_t kReturnCodeLineSize = 128;
inline constexpr size_t kValueLineSize = 255;

class AnswerFile {
 public:
  explicit AnswerFile(std::string_view bytes);

  // Reads lines until one contains "@RC@"; true at the end of the file.
  bool FindNextReturnCodeBlock();
  // Reads one line of at most size − 1 characters into *line (without its line
  // end); false at the end of the file (*line empty) or when the line contains
  // "@END@".
  bool GetNextReturnCodeLine(std::string* line, size_t size);
  // FindNextReturnCodeBlock, then the return-code line read as a number; true
  // when there is no code (the file ended, or the block has no value line).
  bool GetNextReturnCode(uint32_t* code);

 private:
  // The next piece of at most size − 1 characters, ending after a line feed;
  // false at the end of the file.
  bool ReadPiece(size_t size, std::string* piece);

  std::string text_;  // line ends turned into line feeds
  size_t pos_ = 0;
};

// An unsigned decimal number as the C runtime reads it: leading white space, then
// digits; 0 when there are none; the largest value when it overflows.
uint32_t ParseAnswerU32(std::string_view text);
uint64_t ParseAnswerU64(std::string_view text);

class AnswerFields {
 public:
  enum class Kind {
    kField,  // up to the next comma (or apostrophe), then the comma
    kStamp,  // white space, then exactly 28 characters, then a comma unless it is last
    kLast,   // white space, then up to the first white space
  };
  struct Spec {
    Kind kind;
    size_t maxLength;  // the field is cut here: never stored past its room
  };
  // Splits `line` by `specs`.
  AnswerFields(std::string_view line, const std::vector<Spec>& specs);

  // Field i, empty when the line did not reach it.
  const std::string& text(size_t i) const;
  uint32_t u32(size_t i) const { return ParseAnswerU32(text(i)); }
  uint64_t u64(size_t i) const { return ParseAnswerU64(text(i)); }
  // How many fields the line held.
  size_t count() const { return count_; }

 private:
  std::vector<std::string> fields_;
  size_t count_ = 0;
};

}  // namespace orv::fileops

#endif  // ORV_FILEOPS_ANSWER_FILE_H_
