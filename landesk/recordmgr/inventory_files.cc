/*
 * Keeps an inventory of machines in three keyed files: machine records made only of IDs, types
 * that give an ID to a description, and values that give an object ID to a text of one type. An
 * added item goes from its description to a type ID, from type and text to an object ID, and then
 * into a machine record holding both; reading follows the IDs back. Open fills the description
 * cache and the next free IDs from the files, and the add methods depend on them. Begin, Commit
 * and Rollback act on the three files together, and Rollback rebuilds the caches too.
 */
#include "landesk/recordmgr/inventory_files.h"

#include <algorithm>
#include <cstring>

#include "platform/env.h"
#include "protocol/le.h"

namespace orv::recordmgr {

namespace {

uint32_t U32At(std::string_view r, size_t offset) {
  uint32_t v = 0;
  protocol::ByteView(r.data(), r.size()).U32(offset, &v);
  return v;
}

void PutU32(std::string* r, size_t offset, uint32_t v) {
  protocol::MutableByteView(r->data(), r->size()).PutU32(offset, v);
}

// Gives the text up to its first NUL, or the whole field when it has none. A record that ends
// before the field yields an empty string, and one that ends inside it yields what is there.
std::string TextAt(std::string_view r, size_t offset, size_t size) {
  if (offset >= r.size()) return {};
  std::string_view field = r.substr(offset, size);
  size_t nul = field.find('\0');
  return std::string(nul == std::string_view::npos ? field : field.substr(0, nul));
}

// Writes no NUL of its own: it copies at most size - 1 bytes and relies on the record being
// zero-filled beforehand, so that the field's last byte stays NUL.
void PutText(std::string* r, size_t offset, size_t size, const std::string& text) {
  std::memcpy(r->data() + offset, text.data(), std::min(text.size(), size - 1));
}

// The key buffer of a one-segment uint32 key or a two-segment uint32 key.
std::string U32Key(uint32_t a) {
  std::string k(4, '\0');
  PutU32(&k, 0, a);
  return k;
}
std::string U32Key(uint32_t a, uint32_t b) {
  std::string k(8, '\0');
  PutU32(&k, 0, a);
  PutU32(&k, 4, b);
  return k;
}
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The length and keys count only when the file is made; a file that exists is opened as it is,
// even with `create` set.
Status OpenOrCreate(const std::string& path, uint32_t length, std::vector<KeyDef> keys, bool create,
                    std::unique_ptr<KeyedFile>* out) {
  if (create && !platform::Env::Current()->FileExists(path)) return KeyedFile::Create(path, length, keys, out);
  return KeyedFile::Open(path, out);
}

}  // namespace

// Five uint32 fields at offsets 0, 4, 8, 12 and 16. Decode and the key segments in MachinesKeys
// use the same offsets, so the three must change together.
std::string MachineRecord::Encode() const {
  std::string r(kMachineRecordLength, '\0');
  PutU32(&r, 0, machineID);
  PutU32(&r, 4, componentID);
  PutU32(&r, 8, componentType);
  PutU32(&r, 12, attributeID);
  PutU32(&r, 16, attributeType);
  return r;
}

MachineRecord MachineRecord::Decode(std::string_view r) {
  return {U32At(r, 0), U32At(r, 4), U32At(r, 8), U32At(r, 12), U32At(r, 16)};
}

std::string TypeRecord::Encode() const {
  std::string r(kTypeRecordLength, '\0');
  PutU32(&r, 0, typeID);
  PutU32(&r, 4, typeOfType);
  PutText(&r, 8, kTypeDescriptionSize, description);
  return r;
}

TypeRecord TypeRecord::Decode(std::string_view r) {
  return {U32At(r, 0), U32At(r, 4), TextAt(r, 8, kTypeDescriptionSize)};
}

std::string ValueRecord::Encode() const {
  std::string r(kValueRecordLength, '\0');
  PutU32(&r, 0, objectID);
  PutU32(&r, 4, typeID);
  PutText(&r, 8, kValueDescriptionSize, description);
  return r;
}

ValueRecord ValueRecord::Decode(std::string_view r) {
  return {U32At(r, 0), U32At(r, 4), TextAt(r, 8, kValueDescriptionSize)};
}

// Each key starts with the machine ID at offset 0, so a search needs to know the machine. The flag
// is true because one machine has many records, which share these keys.
std::vector<KeyDef> MachinesKeys() {
  auto u = [](uint32_t offset) { return KeySegment::Unsigned(offset, 4); };
  return {KeyDef{kMachinesByMachine, {u(0)}, true}, KeyDef{kMachinesByComponent, {u(0), u(4)}, true},
          KeyDef{kMachinesByAttributeType, {u(0), u(16)}, true},
          KeyDef{kMachinesByComponentType, {u(0), u(8)}, true}};
}

std::vector<KeyDef> TypesKeys() {
  return {KeyDef{kTypesById, {KeySegment::Unsigned(0, 4)}, false},
          KeyDef{kTypesByDescription, {KeySegment::Text(8, kTypeDescriptionSize)}, false}};
}

// Descriptions may repeat here, unlike in the types file: the same text under two types is two
// records, which ValueFor and MachineForAddress tell apart by type ID.
std::vector<KeyDef> ValuesKeys() {
  return {KeyDef{kValuesById, {KeySegment::Unsigned(0, 4)}, false},
          KeyDef{kValuesByDescription, {KeySegment::Text(8, kValueDescriptionSize)}, true}};
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// `out` is set only when every step succeeds; on a failure the partly opened store is destroyed
// with its local pointer.
Status InventoryStore::Open(const std::string& dir, bool create, std::unique_ptr<InventoryStore>* out) {
  platform::Env* env = platform::Env::Current();
  if (create && !env->IsDirectory(dir)) {
    Status s = env->CreateDir(dir);
    if (!s.ok()) return s;
  }
  std::unique_ptr<InventoryStore> store(new InventoryStore());
  Status s = OpenOrCreate(JoinPath(dir, kMachinesFileName), kMachineRecordLength, MachinesKeys(), create,
                          &store->machines_);
  if (s.ok()) {
    s = OpenOrCreate(JoinPath(dir, kTypesFileName), kTypeRecordLength, TypesKeys(), create, &store->types_);
  }
  if (s.ok()) {
    s = OpenOrCreate(JoinPath(dir, kValuesFileName), kValueRecordLength, ValuesKeys(), create, &store->values_);
  }
  if (s.ok()) s = store->LoadCaches();
  // Must follow LoadCaches, which fills the map tested here. AddAddress uses this type ID without
  // declaring it, so it is written even when `create` is false.
  if (s.ok() && !store->typeByDescription_.count(kAddressTypeDescription)) {
    s = store->DeclareType(kAddressTypeId, 0, kAddressTypeDescription);
  }
  if (!s.ok()) return s;
  *out = std::move(store);
  return Status::Ok();
}

// One existing file of the three is enough to refuse, since Open would otherwise take it over with
// its old records.
Status InventoryStore::Create(const std::string& dir, std::unique_ptr<InventoryStore>* out) {
  platform::Env* env = platform::Env::Current();
  for (const char* name : {kMachinesFileName, kTypesFileName, kValuesFileName}) {
    if (env->FileExists(JoinPath(dir, name))) return Status::InvalidArgument(JoinPath(dir, name) + " exists");
  }
  return Open(dir, true, out);
}

// Only raises nextTypeId_, and leaves nextObjectId_ alone when there are no values, so both must
// hold their starting numbers before the call.
Status InventoryStore::LoadCaches() {
  std::vector<TypeRecord> types;
  Status s = AllTypes(&types);
  if (!s.ok()) return s;
  for (const TypeRecord& t : types) {
    typeByDescription_[t.description] = t.typeID;
    // With nextTypeId_ at 100, a stored type 7 leaves it at 100, while a stored type 120 moves it
    // to 121.
    if (t.typeID >= nextTypeId_) nextTypeId_ = t.typeID + 1;
  }
  KeyedFile::Position pos;
  std::string record;
  // The last record in ID order has the highest object ID, so one read is enough; kNotFound means
  // that the file has no values yet.
  s = values_->GetLast(kValuesById, &pos, &record);
  if (s.ok()) {
    nextObjectId_ = ValueRecord::Decode(record).objectID + 1;
  } else if (s.code() != Status::kNotFound) {
    return s;
  }
  return Status::Ok();
}

Status InventoryStore::Begin() {
  // All three or none: a file that cannot begin ends the transactions begun before it.
  KeyedFile* files[] = {machines_.get(), types_.get(), values_.get()};
  for (size_t i = 0; i < 3; ++i) {
    Status s = files[i]->Begin();
    if (s.ok()) continue;
    for (size_t j = 0; j < i; ++j) files[j]->Rollback().IgnoreError();  // the failure to begin is the answer
    return s;
  }
  return Status::Ok();
}

Status InventoryStore::Commit() {
  Status s = machines_->Commit();
  if (s.ok()) s = types_->Commit();
  if (s.ok()) s = values_->Commit();
  return s;
}

Status InventoryStore::Rollback() {
  // Every file is rolled back whatever the others answer; the first failure is
  // the answer.
  Status s = machines_->Rollback();
  // The rollback sits in the if's initializer, so it runs even when an earlier file has failed;
  // the condition only decides whether its status is kept.
  if (Status t = types_->Rollback(); s.ok()) s = t;
  if (Status v = values_->Rollback(); s.ok()) s = v;
  // What the caches learnt during the transaction is gone with it.
  typeByDescription_.clear();
  valueCache_.clear();
  // Back to the starting numbers, because LoadCaches would not lower them: an ID handed out in the
  // undone transaction would otherwise stay skipped.
  nextTypeId_ = 100;
  nextObjectId_ = 1;
  Status c = LoadCaches();
  return s.ok() ? c : s;
}

// Declaring the same ID, description and typeOfType again succeeds without a write. An ID or a
// description that is already taken by a different type is an error.
Status InventoryStore::DeclareType(uint32_t typeID, uint32_t typeOfType, const std::string& description) {
  // AddItem and AddAttribute write 0 into the type field they leave unused, so 0 cannot name a
  // type.
  if (typeID == 0) return Status::InvalidArgument("type ID 0");
  // PutText would cut a longer text and TextAt would stop at an inner NUL, and the cache would
  // then hold a description other than the file's.
  if (description.empty() || description.size() >= kTypeDescriptionSize || description.find('\0') != std::string::npos) {
    return Status::InvalidArgument("type description \"" + description + "\" is empty or longer than " +
                                   std::to_string(kTypeDescriptionSize - 1) + " characters");
  }
  KeyedFile::Position pos;
  std::string record;
  std::string key = U32Key(typeID);
  Status s = types_->GetEqual(kTypesById, Bytes(key), key.size(), &pos, &record);
  if (s.ok()) {
    TypeRecord t = TypeRecord::Decode(record);
    if (t.description == description && t.typeOfType == typeOfType) return Status::Ok();
    return Status::InvalidArgument("type ID " + std::to_string(typeID) + " is already \"" + t.description + "\"");
  }
  if (s.code() != Status::kNotFound) return s;
  if (typeByDescription_.count(description)) {
    return Status::InvalidArgument("type \"" + description + "\" already has ID " +
                                   std::to_string(typeByDescription_[description]));
  }
  s = types_->Insert(TypeRecord{typeID, typeOfType, description}.Encode());
  if (!s.ok()) return s;
  // The cache changes only after the insert succeeded, so a failed insert leaves no ID behind that
  // the file lacks.
  typeByDescription_[description] = typeID;
  if (typeID >= nextTypeId_) nextTypeId_ = typeID + 1;
  return Status::Ok();
}

// A known description gives its ID whatever typeOfType says; that argument matters only for a new
// type. DeclareType moves nextTypeId_ on, so it is not raised here.
Status InventoryStore::TypeIdFor(const std::string& description, uint32_t typeOfType, uint32_t* typeID) {
  auto it = typeByDescription_.find(description);
  if (it != typeByDescription_.end()) {
    *typeID = it->second;
    return Status::Ok();
  }
  uint32_t id = nextTypeId_;
  Status s = DeclareType(id, typeOfType, description);
  if (!s.ok()) return s;
  *typeID = id;
  return Status::Ok();
}

// Finds or makes the one object for a type and text. The text "4" under types 101 and 102 gets two
// object IDs, while a second request for "4" under 101 gets the first ID again. Empty text is
// allowed.
Status InventoryStore::ValueFor(uint32_t typeID, const std::string& text, uint32_t* objectID) {
  if (text.size() >= kValueDescriptionSize || text.find('\0') != std::string::npos) {
    return Status::InvalidArgument("value \"" + text + "\" is longer than " +
                                   std::to_string(kValueDescriptionSize - 1) + " characters");
  }
  auto cacheKey = std::make_pair(typeID, text);
  auto it = valueCache_.find(cacheKey);
  if (it != valueCache_.end()) {
    *objectID = it->second;
    return Status::Ok();
  }
  // Look for an existing record: the records with this text, in insertion order.
  std::string key(kValueDescriptionSize, '\0');
  // The search key is the full field width with zeros after the text, the same bytes that Encode
  // stores.
  std::memcpy(key.data(), text.data(), text.size());
  KeyedFile::Position pos;
  std::string record;
  Status s = values_->GetEqual(kValuesByDescription, Bytes(key), key.size(), &pos, &record);
  // GetNext runs on past the equal texts, so the loop ends itself at the first different one; that
  // leaves `s` ok and leads to the insert below.
  while (s.ok()) {
    ValueRecord v = ValueRecord::Decode(record);
    if (v.description != text) break;
    if (v.typeID == typeID) {
      valueCache_[cacheKey] = v.objectID;
      *objectID = v.objectID;
      return Status::Ok();
    }
    s = values_->GetNext(&pos, &record);
  }
  // kNotFound means either no such text or the end of the index, and both call for a new record.
  if (!s.ok() && s.code() != Status::kNotFound) return s;
  uint32_t id = nextObjectId_;
  s = values_->Insert(ValueRecord{id, typeID, text}.Encode());
  if (!s.ok()) return s;
  ++nextObjectId_;
  valueCache_[cacheKey] = id;
  *objectID = id;
  return Status::Ok();
}

// Starts no transaction of its own: if a later step fails, a type or value already inserted stays
// unless the caller began one and rolls it back.
Status InventoryStore::AddItem(uint32_t machineID, const std::string& description, const std::string& text) {
  uint32_t typeID, objectID;
  Status s = TypeIdFor(description, 0, &typeID);
  if (s.ok()) s = ValueFor(typeID, text, &objectID);
  if (s.ok()) s = machines_->Insert(MachineRecord{machineID, objectID, typeID, 0, 0}.Encode());
  return s;
}

Status InventoryStore::AddAddress(uint32_t machineID, const std::string& address) {
  uint32_t objectID;
  Status s = ValueFor(kAddressTypeId, address, &objectID);
  if (s.ok()) s = machines_->Insert(MachineRecord{machineID, objectID, kAddressTypeId, 0, 0}.Encode());
  return s;
}

// Fills the last two fields and leaves the component fields 0, the reverse of AddItem.
Status InventoryStore::AddAttribute(uint32_t machineID, uint32_t attributeType, const std::string& text) {
  uint32_t objectID;
  Status s = ValueFor(attributeType, text, &objectID);
  if (s.ok()) s = machines_->Insert(MachineRecord{machineID, 0, 0, objectID, attributeType}.Encode());
  return s;
}

Status InventoryStore::AllTypes(std::vector<TypeRecord>* out) {
  out->clear();
  KeyedFile::Position pos;
  std::string record;
  Status s = types_->GetFirst(kTypesById, &pos, &record);
  while (s.ok()) {
    out->push_back(TypeRecord::Decode(record));
    s = types_->GetNext(&pos, &record);
  }
  return s.code() == Status::kNotFound ? Status::Ok() : s;
}

// Gives each machine once, in ascending order, by jumping over the rest of its records: for
// records of machines 3, 3 and 7, the search for a key greater than 3 lands on 7, and the one
// after that ends the loop.
Status InventoryStore::MachineIds(std::vector<uint32_t>* out) {
  out->clear();
  KeyedFile::Position pos;
  std::string record;
  Status s = machines_->GetFirst(kMachinesByMachine, &pos, &record);
  while (s.ok()) {
    uint32_t id = MachineRecord::Decode(record).machineID;
    out->push_back(id);
    std::string key = U32Key(id);
    s = machines_->GetGreater(kMachinesByMachine, Bytes(key), key.size(), &pos, &record);
  }
  return s.code() == Status::kNotFound ? Status::Ok() : s;
}

// A machine without records gives an empty list and Ok, not kNotFound.
Status InventoryStore::MachineRecords(uint32_t machineID, std::vector<MachineRecord>* out) {
  out->clear();
  KeyedFile::Position pos;
  std::string record;
  std::string key = U32Key(machineID);
  Status s = machines_->GetEqual(kMachinesByMachine, Bytes(key), key.size(), &pos, &record);
  while (s.ok()) {
    MachineRecord m = MachineRecord::Decode(record);
    if (m.machineID != machineID) break;
    out->push_back(m);
    s = machines_->GetNext(&pos, &record);
  }
  return s.ok() || s.code() == Status::kNotFound ? Status::Ok() : s;
}

// Unlike the list methods, this passes kNotFound on to the caller and then leaves `out` untouched.
Status InventoryStore::Value(uint32_t objectID, ValueRecord* out) {
  KeyedFile::Position pos;
  std::string record;
  std::string key = U32Key(objectID);
  Status s = values_->GetEqual(kValuesById, Bytes(key), key.size(), &pos, &record);
  if (s.ok()) *out = ValueRecord::Decode(record);
  return s;
}

// Goes from the text to its address object, then to a machine that refers to it. If several
// machines do, the lowest ID wins, since MachineIds lists them in ascending order.
Status InventoryStore::MachineForAddress(const std::string& address, uint32_t* machineID) {
  // Text this long cannot have been stored, and it would overrun the key buffer in the copy below.
  if (address.size() >= kValueDescriptionSize) return Status::NotFound(address);
  std::string key(kValueDescriptionSize, '\0');
  std::memcpy(key.data(), address.data(), address.size());
  KeyedFile::Position pos;
  std::string record;
  Status s = values_->GetEqual(kValuesByDescription, Bytes(key), key.size(), &pos, &record);
  while (s.ok()) {
    ValueRecord v = ValueRecord::Decode(record);
    if (v.description != address) break;
    // The same text may also be stored as an ordinary item's value; only objects of the address
    // type count.
    if (v.typeID == kAddressTypeId) {
      std::vector<uint32_t> ids;
      Status m = MachineIds(&ids);
      if (!m.ok()) return m;
      for (uint32_t id : ids) {
        KeyedFile::Position mpos;
        std::string mrec;
        // The component key leads with the machine ID, so an object cannot be looked up alone;
        // each machine is tried with the pair. For machine 3 and object 12, the key is 3 followed
        // by 12.
        std::string mkey = U32Key(id, v.objectID);
        Status f = machines_->GetEqual(kMachinesByComponent, Bytes(mkey), mkey.size(), &mpos, &mrec);
        if (f.ok()) {
          *machineID = id;
          return Status::Ok();
        }
        if (f.code() != Status::kNotFound) return f;
      }
    }
    s = values_->GetNext(&pos, &record);
  }
  if (!s.ok() && s.code() != Status::kNotFound) return s;
  return Status::NotFound("no machine has the address " + address);
}

}  // namespace orv::recordmgr
