// A stand-in record manager for the inventory tests: BTRCALL over three
// in-memory files, with the controls of fake_wbtrv32.h. Its record and key
// layouts are written out here on their own, byte by byte, so that the tests
// check the provider's layouts against an independent reading.
#include "inventory/testdata/fake_wbtrv32.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "landesk/recordmgr/btrieve.h"
#include "platform/export.h"
#include "platform/module.h"

namespace {

namespace rm = orv::recordmgr;

// The first three values index kNames, kRecordSize and State::files. kNone lies past the end of
// all three, so a file of that kind must stay closed.
enum Kind { kMachines = 0, kTypes = 1, kValues = 2, kNone = 3 };
const char* const kNames[] = {"MACHINES.DAT", "TYPES.DAT", "VALUES.DAT"};
// Five uint32 make 20 bytes; two uint32 and a text of 40 or 80 bytes make 48 or 88.
const uint32_t kRecordSize[] = {20, 48, 88};

struct Record {
  std::vector<uint32_t> ints;  // MACHINES: 5 fields; TYPES/VALUES: 2 fields
  std::string text;            // TYPES/VALUES: the description
};

// A key value: integer segments, then an optional text segment.
struct KeyValue {
  std::vector<uint32_t> ints;
  std::string text;
  // Integer segments compare from the left and the text decides between equal ones, so {1, 9}
  // comes before {2, 0}.
  bool operator<(const KeyValue& o) const { return ints != o.ints ? ints < o.ints : text < o.text; }
  bool operator==(const KeyValue& o) const { return ints == o.ints && text == o.text; }
};

// What is known of one position block. A successful fetch sets keyNumber and cursor; until then
// the -1 matches no valid key, so GET_NEXT is refused.
struct OpenFile {
  Kind kind = kNone;
  std::string name;
  bool open = false;
  int keyNumber = -1;
  size_t cursor = 0;  // position in the key's order
};

// Shared by BTRCALL and the controls. Blocks are found by the address of the caller's position
// block, whose bytes are neither read nor written, so a caller must pass the same address from
// OPEN to CLOSE.
struct State {
  uint16_t versionStatus = 0;
  std::map<std::string, uint16_t> openFailures;
  std::vector<Record> files[3];
  std::map<void*, OpenFile> blocks;
  std::string log;
  std::string snapshot;
} g;

// The top byte is widened before the shift, since 0x80 or more shifted by 24 would reach the sign
// bit of an int.
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
std::string Text(const uint8_t* p, size_t width) {
  const void* nul = std::memchr(p, 0, width);
  return std::string(reinterpret_cast<const char*>(p), nul ? static_cast<const uint8_t*>(nul) - p : width);
}

// The width of a text key, 0 for integer keys, -1 for keys that do not exist.
int TextWidth(Kind kind, int key) {
  if (kind == kTypes && key == 1) return 40;
  if (kind == kValues && key == 2) return 80;
  if (key == 0) return 0;
  if (kind == kMachines && (key == 1 || key == 2 || key == 5)) return 0;
  return -1;
}

bool ValidKey(Kind kind, int key) { return TextWidth(kind, key) >= 0; }

// Expects a key that ValidKey accepts: for MACHINES, whatever is not 0, 1 or 2 is taken as key 5.
// A record {7, 1, 2, 3, 4} has key 1 {7, 1}, key 2 {7, 4} and key 5 {7, 2}.
KeyValue KeyOfRecord(Kind kind, int key, const Record& r) {
  if (kind == kMachines) {
    if (key == 0) return {{r.ints[0]}, ""};
    if (key == 1) return {{r.ints[0], r.ints[1]}, ""};
    if (key == 2) return {{r.ints[0], r.ints[4]}, ""};
    return {{r.ints[0], r.ints[2]}, ""};  // key 5
  }
  if (key == 0) return {{r.ints[0]}, ""};
  return {{}, r.text};
}

// Reads as many bytes as the key needs: 4 or 8 for integers, and up to the NUL or the full width
// for text. The caller's key length is not consulted.
KeyValue KeyOfBuffer(Kind kind, int key, const uint8_t* buf) {
  if (int width = TextWidth(kind, key); width > 0) return {{}, Text(buf, width)};
  if (kind == kMachines && key != 0) return {{Get32(buf), Get32(buf + 4)}, ""};
  return {{Get32(buf)}, ""};
}

void WriteKey(Kind kind, int key, const KeyValue& k, uint8_t* buf) {
  if (int width = TextWidth(kind, key); width > 0) {
    // Fills the whole width, so the buffer must hold 40 or 80 bytes; copying at most width - 1
    // characters leaves a NUL at the end.
    std::memset(buf, 0, width);
    std::memcpy(buf, k.text.data(), std::min<size_t>(k.text.size(), width - 1));
    return;
  }
  for (size_t i = 0; i < k.ints.size(); ++i) Put32(buf + 4 * i, k.ints[i]);
}

void WriteRecord(Kind kind, const Record& r, uint8_t* buf) {
  // Zeroing first clears the bytes after a short text and ends it with a NUL, even when a long one
  // is cut to 39 or 79 characters.
  std::memset(buf, 0, kRecordSize[kind]);
  for (size_t i = 0; i < r.ints.size(); ++i) Put32(buf + 4 * i, r.ints[i]);
  if (kind != kMachines) {
    const size_t width = kind == kTypes ? 40 : 80;
    std::memcpy(buf + 8, r.text.data(), std::min(r.text.size(), width - 1));
  }
}

// The records of a file in the order of a key (duplicates in insertion order).
std::vector<size_t> Order(Kind kind, int key) {
  std::vector<size_t> order(g.files[kind].size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The sort must be stable: the indexes start in insertion order, and that is what keeps
  // duplicates in it. The order is rebuilt for each fetch, so a record added during a walk can
  // shift what the cursor points at.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return KeyOfRecord(kind, key, g.files[kind][a]) < KeyOfRecord(kind, key, g.files[kind][b]);
  });
  return order;
}

const char* OperationName(uint16_t op) {
  switch (op) {
    case rm::B_OPEN: return "OPEN";
    case rm::B_CLOSE: return "CLOSE";
    case rm::B_GET_EQUAL: return "GET_EQUAL";
    case rm::B_GET_NEXT: return "GET_NEXT";
    case rm::B_GET_GREATER: return "GET_GREATER";
    case rm::B_STOP: return "STOP";
    case rm::B_VERSION: return "VERSION";
    default: return "?";
  }
}

Kind KindOfPath(const std::string& path) {
  for (int k = 0; k < 3; ++k) {
    const std::string n = kNames[k];
    // Compares just the end of the path, so the folder does not matter, but upper and lower case
    // do: "types.dat" is not found.
    if (path.size() >= n.size() && path.compare(path.size() - n.size(), n.size(), n) == 0) return Kind(k);
  }
  return kNone;
}

// Finds a record through a key and makes it the block's current position. Each failure returns
// before the position or a buffer is changed, so a caller can go on from the last record it got.
uint16_t Fetch(OpenFile& f, uint16_t op, uint8_t* data, uint32_t* length, uint8_t* key, int keyNumber) {
  if (!f.open) return rm::kStatusFileNotOpen;
  if (!ValidKey(f.kind, keyNumber)) return rm::kStatusInvalidKeyNumber;
  // The length is read as the capacity of the data buffer and set to the record's size on success.
  if (length == nullptr || *length < kRecordSize[f.kind]) return rm::kStatusDataBufferTooShort;
  const std::vector<size_t> order = Order(f.kind, keyNumber);
  const KeyValue wanted = KeyOfBuffer(f.kind, keyNumber, key);
  // The size of the order stands for "nothing found"; both searches stop at the first hit, which
  // among duplicates is the one inserted first.
  size_t at = order.size();
  if (op == rm::B_GET_EQUAL) {
    for (size_t i = 0; i < order.size() && at == order.size(); ++i)
      if (KeyOfRecord(f.kind, keyNumber, g.files[f.kind][order[i]]) == wanted) at = i;
    if (at == order.size()) return rm::kStatusKeyNotFound;
  } else if (op == rm::B_GET_GREATER) {
    // Strictly greater, so all duplicates of the wanted key are passed over: with keys 5, 5, 7 and
    // 5 wanted, the search stops at 7.
    for (size_t i = 0; i < order.size() && at == order.size(); ++i)
      if (wanted < KeyOfRecord(f.kind, keyNumber, g.files[f.kind][order[i]])) at = i;
    if (at == order.size()) return rm::kStatusEndOfFile;
  } else {  // B_GET_NEXT
    // The cursor counts places in one key's order and means nothing in another's, so a walk must
    // keep the key number of the fetch that began it.
    if (f.keyNumber != keyNumber) return rm::kStatusInvalidOperation;
    at = f.cursor + 1;
    if (at >= order.size()) return rm::kStatusEndOfFile;
  }
  const Record& r = g.files[f.kind][order[at]];
  f.keyNumber = keyNumber;
  f.cursor = at;
  WriteRecord(f.kind, r, data);
  *length = kRecordSize[f.kind];
  // GET_EQUAL's buffer already holds the key; the other two hand back the key they reached, which
  // lets the caller see where its walk has come to.
  if (op != rm::B_GET_EQUAL) WriteKey(f.kind, keyNumber, KeyOfRecord(f.kind, keyNumber, r), key);
  return rm::kStatusOk;
}

// Answers the operations that do not read records. VERSION and STOP leave the target as it came
// in, as does a block that was never opened.
uint16_t Dispatch(uint16_t op, void* pb, uint8_t* data, uint32_t* length, uint8_t* key, std::string* target) {
  switch (op) {
    case rm::B_VERSION:
      if (g.versionStatus != rm::kStatusOk) return g.versionStatus;
      if (length == nullptr || *length < rm::kVersionDataLength) return rm::kStatusDataBufferTooShort;
      // Two little-endian 16-bit numbers, 6 and 15, then the letter.
      data[0] = 6, data[1] = 0, data[2] = 15, data[3] = 0, data[4] = 'E';
      *length = rm::kVersionDataLength;
      return rm::kStatusOk;
    case rm::B_STOP:
      // The entries stay in the map, so a later call on such a block is refused but still logged
      // with its file name.
      for (auto& [block, f] : g.blocks) f.open = false;
      return rm::kStatusOk;
    case rm::B_OPEN: {
      const std::string path = Text(key, 255);
      *target = path;
      OpenFile& f = g.blocks[pb];
      // Starts afresh before any check: reopening drops the old position, and a failed open leaves
      // the block known but closed.
      f = OpenFile();
      f.kind = KindOfPath(path);
      if (f.kind == kNone) return rm::kStatusFileNotFound;
      f.name = kNames[f.kind];
      // Looked up by the name in kNames, so a test must give FakeBtrFailOpen exactly that, such as
      // "TYPES.DAT".
      if (auto failure = g.openFailures.find(f.name); failure != g.openFailures.end()) return failure->second;
      f.open = true;
      return rm::kStatusOk;
    }
    default: {
      auto it = g.blocks.find(pb);
      if (it == g.blocks.end()) return rm::kStatusFileNotOpen;
      *target = it->second.name;
      if (op == rm::B_CLOSE) {
        // Closing twice, or after STOP or a failed open, gives kStatusFileNotOpen.
        const bool wasOpen = it->second.open;
        it->second.open = false;
        return wasOpen ? rm::kStatusOk : rm::kStatusFileNotOpen;
      }
      return rm::kStatusInvalidOperation;
    }
  }
}

}  // namespace

ORV_EXPORT uint16_t ORV_WINAPI BTRCALL(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                            void* keyBuffer, uint8_t keyLength, int8_t keyNumber) {
  auto* data = static_cast<uint8_t*>(dataBuffer);
  auto* key = static_cast<uint8_t*>(keyBuffer);
  std::string target = "-";
  uint16_t status;
  if (operation == rm::B_GET_EQUAL || operation == rm::B_GET_NEXT || operation == rm::B_GET_GREATER) {
    // Uses find because operator[] would add an entry for an unknown block.
    auto it = g.blocks.find(positionBlock);
    if (it == g.blocks.end()) {
      status = rm::kStatusFileNotOpen;
    } else {
      target = it->second.name;
      status = Fetch(it->second, operation, data, dataLength, key, keyNumber);
    }
  } else {
    status = Dispatch(operation, positionBlock, data, dataLength, key, &target);
  }
  // Written after the status is known, so refused calls are logged too. A hit by ID in TYPES.DAT
  // gives "GET_EQUAL TYPES.DAT key 0 -> 0".
  g.log += std::string(OperationName(operation)) + " " + target + " key " + std::to_string(keyNumber) + " -> " +
           std::to_string(status);
  if (keyLength != 255) g.log += " keylength " + std::to_string(keyLength);
  g.log += "\n";
  return status;
}

ORV_EXPORT void FakeBtrReset() { g = State(); }
ORV_EXPORT void FakeBtrSetVersionStatus(uint16_t status) { g.versionStatus = status; }
ORV_EXPORT void FakeBtrFailOpen(const char* fileName, uint16_t status) { g.openFailures[fileName] = status; }
ORV_EXPORT void FakeBtrAddMachine(uint32_t machineID, uint32_t componentID, uint32_t componentType,
                                  uint32_t attributeID, uint32_t attributeType) {
  // The order of the fields is the record's byte order, which WriteRecord and KeyOfRecord rely on.
  g.files[kMachines].push_back({{machineID, componentID, componentType, attributeID, attributeType}, ""});
}
ORV_EXPORT void FakeBtrAddType(uint32_t typeID, uint32_t typeOfType, const char* description) {
  g.files[kTypes].push_back({{typeID, typeOfType}, description});
}
ORV_EXPORT void FakeBtrAddValue(uint32_t objectID, uint32_t typeID, const char* description) {
  // Replacing in place keeps object IDs unique and the record's place among equal descriptions.
  // Types and machines are appended without such a check.
  for (Record& r : g.files[kValues])
    if (r.ints[0] == objectID) {
      r = {{objectID, typeID}, description};
      return;
    }
  g.files[kValues].push_back({{objectID, typeID}, description});
}
ORV_EXPORT const char* FakeBtrCalls() {
  // Returns a copy, so calls logged afterwards do not disturb the text a test is holding.
  g.snapshot = g.log;
  return g.snapshot.c_str();
}
ORV_EXPORT void FakeBtrClearCalls() { g.log.clear(); }
