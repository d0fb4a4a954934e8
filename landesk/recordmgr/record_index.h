// RecordIndex: the order of one key over the file store's records, kept in
// memory: the records' insertion numbers sorted by (the key's sort form,
// insertion number).
//
// Most entries are in one sorted array of insertion numbers whose keys are
// computed from the records when compared (four bytes per record); entries
// added since the last merge are in a small ordered set that holds their sort
// forms. The set is merged into the array once it holds an eighth as many
// entries as the array (or a few thousand), so that adding stays cheap and a
// search is two binary searches.
//
// The index reads the records from the store's buffer (`records`, record i at
// (i - 1) * length), which the store owns and keeps alive; the records an entry
// names are never changed.
#ifndef ORV_LANDESK_RECORDMGR_RECORD_INDEX_H_
#define ORV_LANDESK_RECORDMGR_RECORD_INDEX_H_

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "landesk/recordmgr/key_def.h"

namespace orv::recordmgr {

class RecordIndex {
 public:
  RecordIndex(const KeyDef* key, const std::string* records, uint32_t recordLength)
      : key_(key), records_(records), recordLength_(recordLength) {}

  // Indexes records 1 to `count` afresh (at open).
  void Build(int64_t count);
  // Adds record `id` (its bytes are in the buffer; ids grow by one).
  void Add(int64_t id);
  // Forgets the records from `firstId` on (a transaction rolled back).
  void DropFrom(int64_t firstId);

  // The first entry at or after (sortKey, minId); false when there is none.
  bool Seek(std::string_view sortKey, int64_t minId, int64_t* id);
  // The last entry; false when the index is empty.
  bool Last(int64_t* id);
  // The sort form of record `id`'s key.
  void KeyOf(int64_t id, std::string* out) const;

 private:
  using Entry = std::pair<std::string, int64_t>;
  void Merge();

  const KeyDef* key_;
  const std::string* records_;
  uint32_t recordLength_;
  std::vector<uint32_t> sorted_;
  std::set<Entry> recent_;
  std::string scratch_;
};

}  // namespace orv::recordmgr

#endif  // ORV_LANDESK_RECORDMGR_RECORD_INDEX_H_
