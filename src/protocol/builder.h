// BlockBuilder: makes a complete Orv command block from plain values — the
// 44-byte header, optional slush bytes, the 16-byte subfunction header, a fixed
// body written field by field, and trailing data (counted strings, ID lists, any
// bytes) whose offsets it stores into fixed fields. overallLen, headerLen and
// subFuncLen are set by Finish. Used by the broker, the tools and the tests;
// requests.h has one ready-made builder per request body.
#ifndef ORV_PROTOCOL_BUILDER_H_
#define ORV_PROTOCOL_BUILDER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/block.h"
#include "protocol/le.h"
#include "protocol/target.h"

namespace orv::protocol {

// A text argument: absent (offset 0 in the block) or a UTF-16 text, given as
// UTF-16 or as UTF-8.
class Text {
 public:
  Text() = default;
  Text(std::u16string text) : value_(std::move(text)) {}
  Text(const char16_t* text) : value_(std::u16string(text)) {}
  Text(std::string_view utf8);
  Text(const std::string& utf8) : Text(std::string_view(utf8)) {}
  Text(const char* utf8) : Text(std::string_view(utf8)) {}

  bool present() const { return value_.has_value(); }
  // The text; empty when absent.
  const std::u16string& value() const;

 private:
  std::optional<std::u16string> value_;
};

class BlockBuilder {
 public:
  // A block of the given command whose body has `fixedBodySize` bytes after the
  // subfunction header (more are added by writes beyond it and by appends).
  BlockBuilder(uint32_t subsystemId, uint32_t commandId, uint32_t fixedBodySize = 0);

  // The header to send; overallLen and headerLen are overwritten by Finish.
  Header& header() { return header_; }
  // The subfunction header; subFuncLen is overwritten by Finish.
  SubFuncHeader& subFuncHeader() { return sub_; }

  // Slush bytes after the 44-byte header (headerLen becomes 44 + their number).
  BlockBuilder& SetSlush(std::string_view bytes);
  // Makes a header-only block (overallLen == headerLen, no subfunction block).
  BlockBuilder& WithoutSubfunction();

  // Writes `value` at `field`, relative to the subfunction block (offset >= 16);
  // the body grows with zero bytes when the field lies beyond it.
  template <typename T>
  BlockBuilder& Set(Field<T> field, T value) {
    Grow(field.end());
    field.Put(MutableByteView(body_.data(), body_.size()), value);
    return *this;
  }
  BlockBuilder& SetU32(size_t offset, uint32_t value) { return Set(Field<uint32_t>{offset}, value); }
  BlockBuilder& SetBytes(size_t offset, std::string_view bytes);
  // 28 characters at `offset`: the text cut or padded with blanks.
  BlockBuilder& SetDateTime(size_t offset, std::string_view text);
  // The counted string written at `offset` itself (not through an offset field).
  BlockBuilder& SetInlineString(size_t offset, std::u16string_view text);

  // Appends at the end of the subfunction block; each answers the offset (from the
  // subfunction block) where the data went.
  uint32_t Append(std::string_view bytes);
  uint32_t AppendString(std::u16string_view text);
  uint32_t AppendU32List(const std::vector<uint32_t>& values);

  // Appends the text as a counted string and stores its offset in `field`; an
  // absent text leaves the field 0.
  BlockBuilder& SetString(Field<uint32_t> field, const Text& text);
  // Appends the list and stores its offset in `field`; an empty list leaves it 0.
  BlockBuilder& SetU32List(Field<uint32_t> field, const std::vector<uint32_t>& values);
  // Appends counted strings back to back and stores the first one's offset in
  // `field` (0 when there are none).
  BlockBuilder& SetStringList(Field<uint32_t> field, const std::vector<Text>& texts);
  // Writes the 20-byte target descriptor at `offset` and appends its two ID lists.
  BlockBuilder& SetTargets(size_t offset, const TargetDescriptor& targets);

  // The subfunction block's size so far (header included).
  uint32_t subfunctionSize() const { return static_cast<uint32_t>(body_.size()); }

  // The finished block.
  std::vector<uint8_t> Finish() const;

 private:
  void Grow(size_t size);

  Header header_;
  SubFuncHeader sub_;
  std::string slush_;
  std::string body_;  // the whole subfunction block, its 16-byte header included
  bool withSubfunction_ = true;
};

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_BUILDER_H_
