// The writer of an answer file: the text an agent leaves as STEM.A00 beside the
// command file it executed.
//
// An answer is one return-code block per answered section, in section order:
// a line "@RC@", the block's value lines, a line "@END@", every line ending in
// CR LF. Value lines hold comma-separated fields; numbers are unsigned decimal,
// a time stamp is the 28-character date-time string (platform::DateTimeString).
// The reader takes every field but the last up to the next comma and the last
// up to the first blank, so only the last field (a name, a file system) may
// hold a comma; a comma or an apostrophe in an earlier text field (a volume's
// root or name) is written as "_". A name with a blank is written as it is and
// cut by the reader.
//
// The provider reads a return-code line with at most 127 characters and any
// other value line with at most 254, and would take the rest of a longer line
// as a line of its own; so an entry or volume line is cut to 254 characters,
// which can shorten only its last field.
//
// The writer keeps the text; the caller puts it in a file.
#ifndef ORV_LANDESK_AGENT_ANSWER_WRITER_H_
#define ORV_LANDESK_AGENT_ANSWER_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace orv::agent {

// One line of a query answer.
struct EntryLine {
  uint32_t attributes = 0;  // Orv bits (agent_codes.h)
  uint64_t length = 0;
  std::string timeStamp;  // 28 characters
  std::string name;
};

// One line of a file-system information answer.
struct VolumeLine {
  std::string root;  // "C:\"
  std::string delimiter = "\\";
  std::string name;
  uint64_t totalSize = 0;
  uint64_t freeSpace = 0;
  uint32_t maxComponentLength = 255;
  uint32_t characteristics = 0;  // Orv bits (agent_codes.h)
  std::string fileSystem;
};

inline constexpr size_t kMaxValueLine = 254;

class AnswerWriter {
 public:
  // A block of a directory add or delete, a file delete or a put: the code alone.
  void Code(uint32_t returnCode);
  // A query's block: the code, then one line per entry.
  void Query(uint32_t returnCode, const std::vector<EntryLine>& entries);
  // A file-system information block: the code, then one line per volume.
  void FileSystems(uint32_t returnCode, const std::vector<VolumeLine>& volumes);
  // A remote execution's block: "returncode,operationstatus".
  void Execution(uint32_t returnCode, uint32_t operationStatus);
  // A get's block: "returncode,length,timestamp".
  void Get(uint32_t returnCode, uint64_t length, const std::string& timeStamp);

  const std::string& text() const { return text_; }

 private:
  void Begin();
  void Line(std::string line);
  void End();

  std::string text_;
};

}  // namespace orv::agent

#endif  // ORV_LANDESK_AGENT_ANSWER_WRITER_H_
