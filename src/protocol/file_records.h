// The response records that file and execute confirmations append: one volume
// of a file-system information answer, one entry of a query answer, one system's
// get, put or execution result. Each record begins with its own length; the strings of a
// record follow its fixed part, their offsets counting from the record's start.
#ifndef ORV_PROTOCOL_FILE_RECORDS_H_
#define ORV_PROTOCOL_FILE_RECORDS_H_

#include <cstdint>
#include <string>

#include "protocol/le.h"

namespace orv::protocol {

struct VolumeRecord {
  std::u16string volumeRoot;
  char16_t componentDelimiter = 0;
  std::u16string volumeName;
  uint64_t totalSize = 0;
  uint64_t freeSpace = 0;
  uint32_t maxComponentLength = 0;
  uint32_t characteristics = 0;
  std::u16string fileSystem;
};

struct QueryRecord {
  uint32_t fileAttributes = 0;
  std::u16string responseString;  // the entry's name
  std::string timeStamp;          // a date-time string; cut or padded with spaces to 28
  uint64_t fileLength = 0;
};

// One system's result of a file get.
struct GetRecord {
  uint32_t systemId = 0;
  uint32_t returnCode = 0;
  std::string timeDate;  // a date-time string; cut or padded with spaces to 28
  uint64_t length = 0;
};

// One system's result of one put block.
struct PutRecord {
  uint32_t systemId = 0;
  uint32_t returnCode = 0;
};

struct ExecRecord {
  uint32_t systemId = 0;
  uint32_t operationStatus = 0;
  uint32_t returnCode = 0;
};

// The bytes of one record, length field included (the 2 reserved bytes of a
// volume record are zero).
std::string EncodeVolumeRecord(const VolumeRecord& record);
std::string EncodeQueryRecord(const QueryRecord& record);
std::string EncodeGetRecord(const GetRecord& record);
std::string EncodePutRecord(const PutRecord& record);
std::string EncodeExecRecord(const ExecRecord& record);

// Writes a get-single confirmation's TimeDate and Length into its subfunction
// block `subfunction`; false when the block is too short for them.
bool WriteGetSingleResult(MutableByteView subfunction, const std::string& timeDate, uint64_t length);

// The 28 characters of a date-time field: `text` cut or padded with spaces.
std::string DateTimeField(const std::string& text);

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_FILE_RECORDS_H_
