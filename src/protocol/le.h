// Little-endian access to a block's bytes, always checked against the block's
// limit. Nothing in this system reads or writes a field of a block except through
// these helpers: no buffer is ever cast to a struct.
//
// ByteView is a read-only window (pointer + size) over bytes owned by somebody
// else; MutableByteView the same for writing. A Field<T> names a T at a fixed
// offset inside some base (a header, a subfunction block, a record); the offsets
// themselves live only in the protocol module.
#ifndef ORV_PROTOCOL_LE_H_
#define ORV_PROTOCOL_LE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orv::protocol {

class ByteView {
 public:
  ByteView() = default;
  ByteView(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // True when [offset, offset + n) lies inside the view (no overflow).
  bool Contains(size_t offset, size_t n) const { return offset <= size_ && n <= size_ - offset; }

  // The bytes from offset to the end, or an empty view when offset is outside.
  ByteView From(size_t offset) const {
    return offset <= size_ ? ByteView(data_ + offset, size_ - offset) : ByteView();
  }
  // The bytes [offset, offset + n), or an empty view when that leaves the view.
  ByteView Sub(size_t offset, size_t n) const {
    return Contains(offset, n) ? ByteView(data_ + offset, n) : ByteView();
  }

  template <typename T>
  bool Read(size_t offset, T* out) const {
    static_assert(std::is_unsigned_v<T> || std::is_same_v<T, float> || std::is_same_v<T, double>);
    if (!Contains(offset, sizeof(T))) return false;
    if constexpr (std::is_unsigned_v<T>) {
      T v = 0;
      for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(data_[offset + i]) << (8 * i));
      *out = v;
    } else {
      using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
      U bits = 0;
      Read<U>(offset, &bits);
      std::memcpy(out, &bits, sizeof(T));
    }
    return true;
  }
  bool U8(size_t offset, uint8_t* out) const { return Read(offset, out); }
  bool U16(size_t offset, uint16_t* out) const { return Read(offset, out); }
  bool U32(size_t offset, uint32_t* out) const { return Read(offset, out); }
  bool U64(size_t offset, uint64_t* out) const { return Read(offset, out); }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

class MutableByteView {
 public:
  MutableByteView() = default;
  MutableByteView(void* data, size_t size) : data_(static_cast<uint8_t*>(data)), size_(size) {}

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  operator ByteView() const { return ByteView(data_, size_); }
  bool Contains(size_t offset, size_t n) const { return offset <= size_ && n <= size_ - offset; }
  MutableByteView From(size_t offset) const {
    return offset <= size_ ? MutableByteView(data_ + offset, size_ - offset) : MutableByteView();
  }

  template <typename T>
  bool Write(size_t offset, T value) const {
    static_assert(std::is_unsigned_v<T> || std::is_same_v<T, float> || std::is_same_v<T, double>);
    if (!Contains(offset, sizeof(T))) return false;
    if constexpr (std::is_unsigned_v<T>) {
      for (size_t i = 0; i < sizeof(T); ++i) data_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    } else {
      using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
      U bits;
      std::memcpy(&bits, &value, sizeof(T));
      Write<U>(offset, bits);
    }
    return true;
  }
  bool PutU8(size_t offset, uint8_t v) const { return Write(offset, v); }
  bool PutU16(size_t offset, uint16_t v) const { return Write(offset, v); }
  bool PutU32(size_t offset, uint32_t v) const { return Write(offset, v); }
  bool PutU64(size_t offset, uint64_t v) const { return Write(offset, v); }
  bool PutBytes(size_t offset, const void* src, size_t n) const {
    if (!Contains(offset, n)) return false;
    if (n) std::memcpy(data_ + offset, src, n);
    return true;
  }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// A T at a fixed offset from some base. Reads and writes are bounds checked.
template <typename T>
struct Field {
  size_t offset;
  static constexpr size_t kWidth = sizeof(T);
  constexpr size_t end() const { return offset + sizeof(T); }
  bool Get(ByteView base, T* out) const { return base.Read(offset, out); }
  // The value, or `otherwise` when the field lies outside the base.
  T GetOr(ByteView base, T otherwise = 0) const {
    T v{};
    return base.Read(offset, &v) ? v : otherwise;
  }
  bool Put(MutableByteView base, T value) const { return base.Write(offset, value); }
};

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_LE_H_
