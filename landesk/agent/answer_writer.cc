/*
 * Builds the text of an answer in memory, appending one complete block per public call. The
 * helpers join, clean and cut the fields before a line gets its CR LF. Nothing empties the text
 * again, so one writer serves one answer and its calls must follow the order of the sections.
 */
#include "landesk/agent/answer_writer.h"

namespace orv::agent {

namespace {

std::string Join(std::initializer_list<std::string> fields) {
  std::string out;
  for (const std::string& f : fields) {
    // An empty field after the first keeps its place: "0", "" and "x" give "0,,x".
    if (!out.empty()) out += ',';
    out += f;
  }
  return out;
}

// A text for a field before the last: a comma or an apostrophe would end the
// field early for the reader, so each becomes "_".
std::string Field(std::string text) {
  for (char& c : text)
    if (c == ',' || c == '\'') c = '_';
  return text;
}

// Applied before Line adds CR LF, so the limit of 254 does not count those two characters.
std::string Cut(std::string line) {
  if (line.size() > kMaxValueLine) line.resize(kMaxValueLine);
  return line;
}

}  // namespace

void AnswerWriter::Begin() { text_ += "@RC@\r\n"; }
void AnswerWriter::Line(std::string line) { text_ += line + "\r\n"; }
void AnswerWriter::End() { text_ += "@END@\r\n"; }

void AnswerWriter::Code(uint32_t returnCode) {
  Begin();
  Line(std::to_string(returnCode));
  End();
}

void AnswerWriter::Query(uint32_t returnCode, const std::vector<EntryLine>& entries) {
  Begin();
  Line(std::to_string(returnCode));
  for (const EntryLine& e : entries)
    Line(Cut(Join({std::to_string(e.attributes), std::to_string(e.length), e.timeStamp, e.name})));
  End();
}

void AnswerWriter::FileSystems(uint32_t returnCode, const std::vector<VolumeLine>& volumes) {
  Begin();
  Line(std::to_string(returnCode));
  for (const VolumeLine& v : volumes)
    Line(Cut(Join({Field(v.root), Field(v.delimiter), Field(v.name), std::to_string(v.totalSize), std::to_string(v.freeSpace),
                   std::to_string(v.maxComponentLength), std::to_string(v.characteristics), v.fileSystem})));
  End();
}

// Needs no cut: two 32-bit numbers and a comma take at most 21 characters.
void AnswerWriter::Execution(uint32_t returnCode, uint32_t operationStatus) {
  Begin();
  Line(std::to_string(returnCode) + "," + std::to_string(operationStatus));
  End();
}

void AnswerWriter::Get(uint32_t returnCode, uint64_t length, const std::string& timeStamp) {
  Begin();
  Line(Join({std::to_string(returnCode), std::to_string(length), timeStamp}));
  End();
}

}  // namespace orv::agent
