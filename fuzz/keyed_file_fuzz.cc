// The record manager's file store: a keyed file of the file store's format that
// anyone may have written, opened and read. The first byte of the input chooses
// whether the target first puts right the checksums of the header and of every
// commit it can find (so that the fuzzer gets past them); the rest is the file.
//
// A file that opens must hold together: every key's walk from its first record
// meets every record once, in the key's order, and ends at its last record.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "landesk/recordmgr/keyed_file.h"
#include "landesk/recordmgr/log_format.h"
#include "platform/shared_file.h"

namespace {

namespace rm = orv::recordmgr;
namespace lf = orv::recordmgr::logformat;

uint32_t U32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return v;
}

void PutU32At(std::string* s, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Writes the checksums the file's structure calls for, where they fit.
void FixChecksums(std::string* file) {
  if (file->size() < lf::kHeaderFixedSize) return;
  const size_t segments = static_cast<uint8_t>((*file)[10]) | static_cast<uint8_t>((*file)[11]) << 8;
  const size_t header = lf::kHeaderFixedSize + segments * lf::kSegmentSize + 4;
  if (file->size() < header) return;
  PutU32At(file, header - 4, lf::Crc32(std::string_view(*file).substr(0, header - 4)));
  const uint32_t length = U32At(*file, 12);
  size_t at = header;
  while (length != 0 && file->size() - at >= lf::kCommitHeaderSize) {
    const uint64_t body = static_cast<uint64_t>(U32At(*file, at + 4)) * length;
    if (body > file->size() - at - lf::kCommitHeaderSize) return;
    const std::string_view v(*file);
    PutU32At(file, at + 8, lf::Crc32(v.substr(at + lf::kCommitHeaderSize, body), lf::Crc32(v.substr(at, 8))));
    at += lf::kCommitHeaderSize + static_cast<size_t>(body);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) FixChecksums(&file);
  static const std::string path = orv::fuzz::ScratchDir() + "/keyed_file.dat";
  {
    std::unique_ptr<orv::platform::SharedFile> f;
    if (!orv::platform::SharedFile::Open(path, orv::platform::SharedFile::Mode::kCreateNew, &f).ok() &&
        !orv::platform::SharedFile::Open(path, orv::platform::SharedFile::Mode::kReadWrite, &f).ok()) {
      std::abort();
    }
    if (!f->Truncate(0).ok() || !f->WriteAt(0, file).ok()) std::abort();
  }
  std::unique_ptr<rm::KeyedFile> kf;
  if (!rm::KeyedFile::Open(path, &kf).ok()) return 0;
  int64_t count = 0;
  if (!kf->Count(&count).ok()) std::abort();
  for (const rm::KeyDef& k : kf->keys()) {
    rm::KeyedFile::Position pos, last;
    std::string record, lastRecord, previousKey;
    int64_t seen = 0;
    orv::Status s = kf->GetFirst(k.number, &pos, &record);
    while (s.ok()) {
      if (record.size() != kf->record_length()) std::abort();
      const std::string key = k.EncodeFromRecord(record);
      if (seen > 0 && key < previousKey) std::abort();  // out of the key's order
      previousKey = key;
      if (++seen > count) std::abort();
      last = pos;
      s = kf->GetNext(&pos, &record);
    }
    if (s.code() != orv::Status::kNotFound || seen != count) std::abort();
    if (count > 0 && (!kf->GetLast(k.number, &pos, &lastRecord).ok() || pos.recordId != last.recordId)) std::abort();
  }
  return 0;
}
