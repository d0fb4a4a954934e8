/*
 * Turns BTRCALL operations into KeyedFile calls and their results into status codes. Call picks
 * the handler; a get goes from the position block through Lookup to an entry of files_, then
 * searches under that file's own lock and writes back the new position. Lookup gives up mu_ before
 * it returns, so the table's lock is not held during a search. Entries are shared pointers: Close
 * and Stop take them out of the table, while a get already under way keeps its file alive until it
 * returns.
 */
#include "landesk/recordmgr/record_manager.h"

#include <cstring>
#include <string>

#include "platform/paths.h"
#include "protocol/le.h"

namespace orv::recordmgr {

namespace {

constexpr uint8_t kMark[4] = {'O', 'R', 'V', 'P'};
constexpr size_t kHandleAt = 4;
constexpr size_t kKeyNumberAt = 8;
constexpr size_t kRecordAt = 16;
constexpr size_t kUsed = 24;

struct BlockPosition {
  uint32_t handle = 0;
  KeyedFile::Position pos;
};

// A zeroed block fails on the mark, and a marked block with handle 0 fails at the end, since Open
// gives out no handle 0.
bool ReadBlock(const uint8_t* pb, BlockPosition* out) {
  if (!pb || std::memcmp(pb, kMark, sizeof kMark) != 0) return false;
  protocol::ByteView v(pb, kPositionBlockSize);
  uint32_t key = 0;
  uint64_t record = 0;
  v.U32(kHandleAt, &out->handle);
  v.U32(kKeyNumberAt, &key);
  v.U64(kRecordAt, &record);
  // WritePosition stores a key number of -1 as 0xFFFFFFFF; this cast brings it back as -1.
  out->pos.keyNumber = static_cast<int32_t>(key);
  out->pos.recordId = static_cast<int64_t>(record);
  return out->handle != 0;
}

// Leaves the mark and handle alone, so the block goes on naming the same file.
void WritePosition(uint8_t* pb, const KeyedFile::Position& pos) {
  protocol::MutableByteView v(pb, kPositionBlockSize);
  v.PutU32(kKeyNumberAt, static_cast<uint32_t>(pos.keyNumber));
  v.PutU64(kRecordAt, static_cast<uint64_t>(pos.recordId));
}

}  // namespace

uint16_t RecordManager::Call(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                             void* keyBuffer, uint8_t keyLength, int8_t keyNumber) {
  auto* pb = static_cast<uint8_t*>(positionBlock);
  // No exception may cross into the caller of BTRCALL, so each one becomes an I/O error status.
  try {
    switch (operation) {
      case B_OPEN:
        return Open(pb, keyBuffer, keyLength);
      case B_CLOSE:
        return Close(pb);
      case B_GET_EQUAL:
        return GetRecord(Get::kEqual, pb, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
      case B_GET_NEXT:
        return GetRecord(Get::kNext, pb, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
      case B_GET_GREATER:
        return GetRecord(Get::kGreater, pb, dataBuffer, dataLength, keyBuffer, keyLength, keyNumber);
      case B_STOP:
        return Stop();
      case B_VERSION:
        return Version(dataBuffer, dataLength);
      default:
        return kStatusInvalidOperation;
    }
  } catch (...) {
    return kStatusIoError;
  }
}

size_t RecordManager::OpenCount() {
  std::lock_guard<std::mutex> lock(mu_);
  return files_.size();
}

std::shared_ptr<RecordManager::OpenFile> RecordManager::Lookup(const uint8_t* pb, uint32_t* handle) {
  BlockPosition b;
  if (!ReadBlock(pb, &b)) return nullptr;
  std::lock_guard<std::mutex> lock(mu_);
  auto it = files_.find(b.handle);
  if (it == files_.end()) return nullptr;
  if (handle) *handle = b.handle;
  return it->second;
}

uint16_t RecordManager::Open(uint8_t* pb, const void* keyBuffer, uint8_t keyLength) {
  if (!pb) return kStatusFileNotOpen;
  if (!keyBuffer) return kStatusInvalidFileName;
  const char* name = static_cast<const char*>(keyBuffer);
  size_t n = strnlen(name, keyLength);
  // n == keyLength means that no NUL was found within the key length, so the name has no known
  // end.
  if (n == 0 || n == keyLength) return kStatusInvalidFileName;
  std::string path = platform::ToHostPath(std::string(name, n));

  auto entry = std::make_shared<OpenFile>();
  // The new file is opened before the block's old one is closed, so a failed open leaves the block
  // and its old file usable.
  Status s = KeyedFile::Open(path, &entry->file);
  if (!s.ok()) {
    if (s.code() == Status::kNotFound) return kStatusFileNotFound;
    if (s.code() == Status::kInvalidArgument) return kStatusNotAKeyedFile;
    return kStatusIoError;
  }
  // A block that still names an open file gives it up first.
  Close(pb);
  // Close has already run, because it takes mu_ itself and std::mutex cannot be locked twice by
  // one thread.
  uint32_t handle;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // When the counter wraps round, 0 is passed over because ReadBlock refuses it, as are handles
    // still in the table.
    do {
      handle = nextHandle_++;
    } while (handle == 0 || files_.count(handle));
    files_[handle] = std::move(entry);
  }
  std::memset(pb, 0, kPositionBlockSize);
  std::memcpy(pb, kMark, sizeof kMark);
  protocol::MutableByteView(pb, kPositionBlockSize).PutU32(kHandleAt, handle);
  WritePosition(pb, KeyedFile::Position{});
  return kStatusOk;
}

uint16_t RecordManager::Close(uint8_t* pb) {
  uint32_t handle = 0;
  if (!Lookup(pb, &handle)) return kStatusFileNotOpen;
  // Declared outside the locked scope, so that a file closed by dropping this last reference is
  // closed after mu_ is released.
  std::shared_ptr<OpenFile> closing;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Looked up again because another thread may have closed or stopped the file since Lookup gave
    // up the lock.
    auto it = files_.find(handle);
    if (it == files_.end()) return kStatusFileNotOpen;
    closing = std::move(it->second);
    files_.erase(it);
  }
  // Wipes the mark and handle, so that a second close of this block answers kStatusFileNotOpen.
  std::memset(pb, 0, kUsed);
  // The connection closes when the last call still using it returns.
  return kStatusOk;
}

uint16_t RecordManager::Stop() {
  // As in Close, the entries outlive the lock and are released when the function returns.
  std::map<uint32_t, std::shared_ptr<OpenFile>> closing;
  {
    std::lock_guard<std::mutex> lock(mu_);
    closing.swap(files_);
  }
  return kStatusOk;
}

uint16_t RecordManager::Version(void* dataBuffer, uint32_t* dataLength) {
  if (!dataBuffer || !dataLength || *dataLength < kVersionDataLength) return kStatusDataBufferTooShort;
  protocol::MutableByteView v(dataBuffer, kVersionDataLength);
  v.PutU16(0, kVersionMajor);
  v.PutU16(2, kVersionMinor);
  v.PutU8(4, static_cast<uint8_t>(kVersionRevision));
  *dataLength = kVersionDataLength;
  return kStatusOk;
}

// Works on copies of the position and the record, and touches the caller's buffers and block only
// after the last check. A call that fails therefore leaves the data, length, key and position as
// they were, and the caller can try again.
uint16_t RecordManager::GetRecord(Get how, uint8_t* pb, void* dataBuffer, uint32_t* dataLength, void* keyBuffer,
                                  uint8_t keyLength, int8_t keyNumber) {
  std::shared_ptr<OpenFile> f = Lookup(pb, nullptr);
  if (!f) return kStatusFileNotOpen;
  BlockPosition b;
  ReadBlock(pb, &b);
  // Declared after f, so the mutex is unlocked before f can destroy the entry that holds it.
  std::lock_guard<std::mutex> lock(f->mu);
  KeyedFile& file = *f->file;

  const KeyDef* key = file.key(keyNumber);
  if (!key) return kStatusInvalidKeyNumber;
  if (how == Get::kNext) {
    // Record number 0 means that no get has succeeded on this block since it was opened, so there
    // is nothing to go on from.
    if (b.pos.recordId == 0) return kStatusInvalidPositioning;
    if (b.pos.keyNumber != keyNumber) return kStatusDifferentKeyNumber;
  }
  if (!keyBuffer || keyLength < key->Size()) return kStatusKeyBufferTooShort;
  if (!dataLength || !dataBuffer) return kStatusDataBufferTooShort;

  auto* kb = static_cast<uint8_t*>(keyBuffer);
  KeyedFile::Position pos = b.pos;
  std::string record;
  Status s;
  switch (how) {
    case Get::kEqual:
      s = file.GetEqual(keyNumber, kb, key->Size(), &pos, &record);
      break;
    case Get::kGreater:
      s = file.GetGreater(keyNumber, kb, key->Size(), &pos, &record);
      break;
    case Get::kNext:
      s = file.GetNext(&pos, &record);
      break;
  }
  if (!s.ok()) {
    switch (s.code()) {
      case Status::kNotFound:
        // An exact search that finds nothing is a missing key; for the other two it is the end of
        // the file.
        return how == Get::kEqual ? kStatusKeyNotFound : kStatusEndOfFile;
      case Status::kInvalidArgument:
        return kStatusKeyBufferTooShort;
      case Status::kUnavailable:
        return kStatusInvalidPositioning;
      default:
        return kStatusIoError;
    }
  }
  if (*dataLength < record.size()) return kStatusDataBufferTooShort;
  std::memcpy(dataBuffer, record.data(), record.size());
  *dataLength = static_cast<uint32_t>(record.size());
  // The key buffer now holds the found record's key, so a caller can repeat B_GET_GREATER with the
  // same buffer to step through distinct keys.
  key->ExtractToBuffer(record, kb);
  WritePosition(pb, pos);
  return kStatusOk;
}

}  // namespace orv::recordmgr
