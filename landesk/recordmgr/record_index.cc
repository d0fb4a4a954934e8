/*
 * Keeps one key's order in two parts, sorted_ and recent_, which together hold each indexed record
 * once. Build fills sorted_ afresh, Add puts new records into recent_, and Merge folds them into
 * sorted_ when recent_ grows too large. Seek and Last take a candidate from each part and let
 * Before choose. Merge, Seek and Last share scratch_ as a work buffer, so they must not run at the
 * same time on one index.
 */
#include "landesk/recordmgr/record_index.h"

#include <algorithm>
#include <numeric>

namespace orv::recordmgr {

namespace {

// A floor for small arrays: with 800 sorted entries an eighth would be only 100, yet the merge
// waits for the 4097th recent entry. With 80000 it comes after 10000.
constexpr size_t kMinRecentBeforeMerge = 4096;

// (ka, ia) < (kb, ib): by key, then by insertion number.
bool Before(std::string_view ka, int64_t ia, std::string_view kb, int64_t ib) {
  const int c = ka.compare(kb);
  return c < 0 || (c == 0 && ia < ib);
}

}  // namespace

void RecordIndex::KeyOf(int64_t id, std::string* out) const {
  // Ids start at 1: with 6-byte records, id 3 begins at byte 12.
  const size_t at = static_cast<size_t>(id - 1) * recordLength_;
  key_->EncodeFromRecord(std::string_view(*records_).substr(at, recordLength_), out);
}

void RecordIndex::Build(int64_t count) {
  recent_.clear();
  // Each key is encoded once here, so that the sort compares finished strings.
  std::vector<std::string> keys(static_cast<size_t>(count));
  for (int64_t id = 1; id <= count; ++id) KeyOf(id, &keys[static_cast<size_t>(id - 1)]);
  sorted_.resize(static_cast<size_t>(count));
  std::iota(sorted_.begin(), sorted_.end(), 1u);
  // Stable: equal keys stay in insertion order.
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [&keys](uint32_t a, uint32_t b) { return keys[a - 1] < keys[b - 1]; });
}

void RecordIndex::Add(int64_t id) {
  std::string k;
  KeyOf(id, &k);
  recent_.emplace(std::move(k), id);
  if (recent_.size() > std::max(kMinRecentBeforeMerge, sorted_.size() / 8)) Merge();
}

void RecordIndex::Merge() {
  std::vector<uint32_t> merged;
  merged.reserve(sorted_.size() + recent_.size());
  auto r = recent_.begin();
  for (uint32_t id : sorted_) {
    KeyOf(id, &scratch_);
    while (r != recent_.end() && Before(r->first, r->second, scratch_, id)) {
      merged.push_back(static_cast<uint32_t>(r->second));
      ++r;
    }
    merged.push_back(id);
  }
  for (; r != recent_.end(); ++r) merged.push_back(static_cast<uint32_t>(r->second));
  sorted_ = std::move(merged);
  recent_.clear();
}

void RecordIndex::DropFrom(int64_t firstId) {
  std::erase_if(sorted_, [firstId](uint32_t id) { return id >= firstId; });
  std::erase_if(recent_, [firstId](const Entry& e) { return e.second >= firstId; });
}

// If records 4 and 9 share a key, Seek(key, 5) gives 9.
bool RecordIndex::Seek(std::string_view sortKey, int64_t minId, int64_t* id) {
  // The first entry of the array not before (sortKey, minId).
  auto it = std::partition_point(sorted_.begin(), sorted_.end(), [&](uint32_t e) {
    KeyOf(e, &scratch_);
    return Before(scratch_, e, sortKey, minId);
  });
  auto r = recent_.lower_bound(Entry(std::string(sortKey), minId));
  if (it == sorted_.end()) {
    if (r == recent_.end()) return false;
    *id = r->second;
    return true;
  }
  if (r == recent_.end()) {
    *id = *it;
    return true;
  }
  // The search leaves the key it probed last in scratch_, which need not be that of *it.
  KeyOf(*it, &scratch_);
  *id = Before(r->first, r->second, scratch_, *it) ? r->second : static_cast<int64_t>(*it);
  return true;
}

bool RecordIndex::Last(int64_t* id) {
  if (sorted_.empty() && recent_.empty()) return false;
  if (sorted_.empty()) {
    *id = recent_.rbegin()->second;
    return true;
  }
  if (recent_.empty()) {
    *id = sorted_.back();
    return true;
  }
  KeyOf(sorted_.back(), &scratch_);
  const Entry& r = *recent_.rbegin();
  *id = Before(scratch_, sorted_.back(), r.first, r.second) ? r.second : static_cast<int64_t>(sorted_.back());
  return true;
}

}  // namespace orv::recordmgr
