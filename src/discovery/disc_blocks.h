// The request and confirmation block classes of the eight discovery commands.
//
// A request class wraps a private copy of the request (mode 1) and reads its body
// through bounds-checked accessors: a field or list entry outside the block reads
// as absent. A confirmation class starts from the request's header (mode 2, return
// code 0), writes its fixed part at once (version 1.0, qosHint and timeOut 0, all
// counts 0) and appends its body; subFuncLen follows every append.
//
// Ownership is OrvCmd's: the handler owns both objects; the confirmation block
// outlives its object (owner flag 0) and goes to the broker.
#ifndef ORV_DISCOVERY_DISC_BLOCKS_H_
#define ORV_DISCOVERY_DISC_BLOCKS_H_

#include <cstdint>
#include <vector>

#include "command/attrib_value.h"
#include "command/orv_blocks.h"
#include "protocol/layout.h"
#include "protocol/le.h"

namespace orv::discovery {

// ---------------------------------------------------------------------------
// Requests.

// The base of every discovery request class.
class OrvDiscRequest : public command::OrvRequest {
 protected:
  using OrvRequest::OrvRequest;
};

class OrvDiscGetFeaturesReq : public OrvDiscRequest {
 public:
  OrvDiscGetFeaturesReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

class OrvDiscGetGroupsReq : public OrvDiscRequest {
 public:
  OrvDiscGetGroupsReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  uint32_t parentGroupID() const;
  std::vector<uint32_t> detailIds() const;
};

class OrvDiscGetSystemsByGroupReq : public OrvDiscRequest {
 public:
  OrvDiscGetSystemsByGroupReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  uint32_t parentGroupID() const;
  std::vector<uint32_t> detailIds() const;
};

class OrvDiscGetSystemsBySubReq : public OrvDiscRequest {
 public:
  OrvDiscGetSystemsBySubReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  uint32_t parentGroupID() const;
  uint32_t subsystemID() const;
  std::vector<uint32_t> detailIds() const;
};

class OrvDiscGetGroupDetailsReq : public OrvDiscRequest {
 public:
  OrvDiscGetGroupDetailsReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  uint32_t groupID() const;
  std::vector<uint32_t> detailIds() const;
};

class OrvDiscGetSystemDetailsReq : public OrvDiscRequest {
 public:
  OrvDiscGetSystemDetailsReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  uint32_t systemID() const;
  std::vector<uint32_t> detailIds() const;
};

class OrvDiscGetGroupDescReq : public OrvDiscRequest {
 public:
  OrvDiscGetGroupDescReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  uint32_t groupDetailAttrib() const;
};

class OrvDiscGetSystemDescReq : public OrvDiscRequest {
 public:
  OrvDiscGetSystemDescReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  uint32_t systemDetailAttrib() const;
};

// ---------------------------------------------------------------------------
// Confirmations.

// The base of every discovery confirmation class.
class OrvDiscConfirm : public command::OrvConfirm {
 protected:
  using OrvConfirm::OrvConfirm;
};

// The fixed features of the discovery subsystem: the whole 128-byte body.
class OrvDiscGetFeaturesCnf : public OrvDiscConfirm {
 public:
  OrvDiscGetFeaturesCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void WriteFeatures();
};

// Confirmations of commands 1 to 3: a count and detail records back to back.
class OrvDiscRecordListCnf : public OrvDiscConfirm {
 public:
  // Appends one detail record and counts it.
  void AddRecord(const command::OrvDetailList& record);
  uint32_t numRecords() const;

 protected:
  OrvDiscRecordListCnf(const char* className, const void* block, uint32_t mode, uint32_t copyFlag,
                       uint32_t ownerFlag);
};

class OrvDiscGetGroupsCnf : public OrvDiscRecordListCnf {
 public:
  OrvDiscGetGroupsCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

class OrvDiscGetSystemsByGroupCnf : public OrvDiscRecordListCnf {
 public:
  OrvDiscGetSystemsByGroupCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

class OrvDiscGetSystemsBySubCnf : public OrvDiscRecordListCnf {
 public:
  OrvDiscGetSystemsBySubCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

// Confirmations of commands 4 and 5: the ID, a count and the values back to back.
class OrvDiscDetailValuesCnf : public OrvDiscConfirm {
 public:
  void SetID(uint32_t id) { Write(protocol::layout::disc::details_cnf::kID, id); }
  // Appends every value of `values` (its head is not written) and counts them.
  void AddValues(const command::OrvDetailList& values);

 protected:
  OrvDiscDetailValuesCnf(const char* className, const void* block, uint32_t mode, uint32_t copyFlag,
                         uint32_t ownerFlag);
};

class OrvDiscGetGroupDetailsCnf : public OrvDiscDetailValuesCnf {
 public:
  OrvDiscGetGroupDetailsCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

class OrvDiscGetSystemDetailsCnf : public OrvDiscDetailValuesCnf {
 public:
  OrvDiscGetSystemDetailsCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

// Confirmations of commands 6 and 7: label, description and ID strings.
class OrvDiscDescriptionCnf : public OrvDiscConfirm {
 public:
  // Writes the three strings from 28 in this order (8-bit texts; ID empty).
  void SetStrings(const char* label, const char* description, const char* id);

 protected:
  OrvDiscDescriptionCnf(const char* className, const void* block, uint32_t mode, uint32_t copyFlag,
                        uint32_t ownerFlag);
};

class OrvDiscGetGroupDescCnf : public OrvDiscDescriptionCnf {
 public:
  OrvDiscGetGroupDescCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

class OrvDiscGetSystemDescCnf : public OrvDiscDescriptionCnf {
 public:
  OrvDiscGetSystemDescCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
};

}  // namespace orv::discovery

#endif  // ORV_DISCOVERY_DISC_BLOCKS_H_
