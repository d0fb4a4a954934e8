// RecordManager: the record manager behind BTRCALL (btrieve.h). It keeps the
// files opened through it in a table of handles and answers the seven operations
// with their effects on the data buffer, the data length, the key buffer and the
// caller's position block.
//
// The position block (kPositionBlockSize bytes, owned by the caller) holds no
// pointer. Its first 24 bytes are, little-endian:
//   0  "ORVP"               marks a block this record manager filled
//   4  uint32 handle        the open file's entry in the table (never reused)
//   8  int32  key number    the key of the current record; -1 none
//   12 uint32 reserved      0
//   16 uint64 record number the current record's insertion number; 0 none
// the rest is zeroed at open. A block whose mark or handle does not name an open
// file answers status 3; a block is checked on every call, so a block that was
// closed, stopped, copied or overwritten cannot reach freed state.
//
// Thread safety: the table has a lock; each open file has its own lock and its own
// database connection, so two position blocks opened on one file work
// concurrently. One position block must not be used by two threads at once (the
// caller owns its bytes).
#ifndef ORV_LANDESK_RECORDMGR_RECORD_MANAGER_H_
#define ORV_LANDESK_RECORDMGR_RECORD_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "landesk/recordmgr/btrieve.h"
#include "landesk/recordmgr/keyed_file.h"

namespace orv::recordmgr {

// What B_VERSION reports.
inline constexpr uint16_t kVersionMajor = 6;
inline constexpr uint16_t kVersionMinor = 15;
inline constexpr char kVersionRevision = 'N';

class RecordManager {
 public:
  RecordManager() = default;
  RecordManager(const RecordManager&) = delete;
  RecordManager& operator=(const RecordManager&) = delete;

  // BTRCALL's contract (btrieve.h). Never throws.
  uint16_t Call(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength, void* keyBuffer,
                uint8_t keyLength, int8_t keyNumber);

  // The number of files open.
  size_t OpenCount();

 private:
  struct OpenFile {
    std::mutex mu;
    std::unique_ptr<KeyedFile> file;
  };
  enum class Get { kEqual, kGreater, kNext };

  uint16_t Open(uint8_t* pb, const void* keyBuffer, uint8_t keyLength);
  uint16_t Close(uint8_t* pb);
  uint16_t Stop();
  uint16_t Version(void* dataBuffer, uint32_t* dataLength);
  uint16_t GetRecord(Get how, uint8_t* pb, void* dataBuffer, uint32_t* dataLength, void* keyBuffer,
                     uint8_t keyLength, int8_t keyNumber);
  // The open file the block names, or null.
  std::shared_ptr<OpenFile> Lookup(const uint8_t* pb, uint32_t* handle);

  std::mutex mu_;  // guards files_ and nextHandle_
  std::map<uint32_t, std::shared_ptr<OpenFile>> files_;
  uint32_t nextHandle_ = 1;
};

}  // namespace orv::recordmgr

#endif  // ORV_LANDESK_RECORDMGR_RECORD_MANAGER_H_
