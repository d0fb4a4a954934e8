/*
 * Assembles a command block in memory and serialises it in one go. Setters write into one growing
 * byte string that stands for the whole subfunction block, its header space included, so an offset
 * handed out by an append can be stored in a field as it is. Variable data goes to the end of that
 * string, in call order and without padding. The two headers are kept as structs, and Finish lays
 * header, slush and body out and fills in the lengths.
 */
#include "protocol/builder.h"

#include "protocol/layout.h"
#include "protocol/strings.h"

namespace orv::protocol {

Text::Text(std::string_view utf8) : value_(Utf8ToUtf16(utf8)) {}

const std::u16string& Text::value() const {
  // The static keeps the returned reference valid when there is no text of its own to refer to.
  static const std::u16string kEmpty;
  return value_ ? *value_ : kEmpty;
}

BlockBuilder::BlockBuilder(uint32_t subsystemId, uint32_t commandId, uint32_t fixedBodySize)
    : body_(kSubFuncHeaderSize + fixedBodySize, '\0') {
  header_.subsystemId = subsystemId;
  header_.commandId = commandId;
}

// Only ever enlarges: resizing to a smaller size would cut off data already appended behind the
// fixed fields.
void BlockBuilder::Grow(size_t size) {
  if (body_.size() < size) body_.resize(size, '\0');
}

BlockBuilder& BlockBuilder::SetSlush(std::string_view bytes) {
  slush_.assign(bytes);
  return *this;
}

BlockBuilder& BlockBuilder::WithoutSubfunction() {
  withSubfunction_ = false;
  return *this;
}

BlockBuilder& BlockBuilder::SetBytes(size_t offset, std::string_view bytes) {
  Grow(offset + bytes.size());
  body_.replace(offset, bytes.size(), bytes);
  return *this;
}

BlockBuilder& BlockBuilder::SetDateTime(size_t offset, std::string_view text) {
  // The cut comes first, then the padding, so the result has exactly kDateTimeSize characters
  // whatever the input length; an empty text becomes all blanks.
  std::string dt(text.substr(0, kDateTimeSize));
  dt.resize(kDateTimeSize, ' ');
  return SetBytes(offset, dt);
}

BlockBuilder& BlockBuilder::SetInlineString(size_t offset, std::u16string_view text) {
  return SetBytes(offset, EncodeCountedString(text));
}

uint32_t BlockBuilder::Append(std::string_view bytes) {
  // Taken before the append, because the old end is where the new bytes start.
  const uint32_t at = subfunctionSize();
  body_.append(bytes);
  return at;
}

uint32_t BlockBuilder::AppendString(std::u16string_view text) { return Append(EncodeCountedString(text)); }

uint32_t BlockBuilder::AppendU32List(const std::vector<uint32_t>& values) {
  std::string bytes(values.size() * 4, '\0');
  MutableByteView v(bytes.data(), bytes.size());
  for (size_t i = 0; i < values.size(); ++i) v.PutU32(4 * i, values[i]);
  return Append(bytes);
}

BlockBuilder& BlockBuilder::SetString(Field<uint32_t> field, const Text& text) {
  // The field must exist before the text is appended. Otherwise the text could land where the
  // field belongs and be overwritten by its own offset.
  Grow(field.end());
  return Set(field, text.present() ? AppendString(text.value()) : 0u);
}

BlockBuilder& BlockBuilder::SetU32List(Field<uint32_t> field, const std::vector<uint32_t>& values) {
  Grow(field.end());
  return Set(field, values.empty() ? 0u : AppendU32List(values));
}

BlockBuilder& BlockBuilder::SetStringList(Field<uint32_t> field, const std::vector<Text>& texts) {
  Grow(field.end());
  uint32_t first = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    // An absent text is still appended, as an empty counted string, so the number of strings in
    // the block matches texts.size().
    const uint32_t at = AppendString(texts[i].value());
    if (i == 0) first = at;
  }
  return Set(field, first);
}

BlockBuilder& BlockBuilder::SetTargets(size_t offset, const TargetDescriptor& t) {
  namespace d = layout::target;
  // Reserves the whole descriptor first, so that the group list is not appended over the
  // descriptor's later fields.
  Grow(offset + d::kSize);
  SetU32(offset + d::kOperationsScope.offset, t.operationsScope);
  SetU32(offset + d::kNumGroupIDs.offset, static_cast<uint32_t>(t.groupIDs.size()));
  SetU32List(Field<uint32_t>{offset + d::kGroupIDList.offset}, t.groupIDs);
  SetU32(offset + d::kNumSystemIDs.offset, static_cast<uint32_t>(t.systemIDs.size()));
  SetU32List(Field<uint32_t>{offset + d::kSystemIDList.offset}, t.systemIDs);
  return *this;
}

std::vector<uint8_t> BlockBuilder::Finish() const {
  // Works on copies of both headers, so the builder is unchanged and Finish can be called again
  // after further edits. With 16 slush bytes and a 20-byte body, headerLen is 44 + 16 = 60 and
  // overallLen is 80.
  Header h = header_;
  h.headerLen = kHeaderSize + static_cast<uint32_t>(slush_.size());
  h.overallLen = h.headerLen + (withSubfunction_ ? subfunctionSize() : 0);
  std::vector<uint8_t> block(h.overallLen, 0);
  MutableByteView v(block.data(), block.size());
  WriteHeader(v, h);
  v.PutBytes(kHeaderSize, slush_.data(), slush_.size());
  if (withSubfunction_) {
    MutableByteView s = v.From(h.headerLen);
    // The body starts with zeroed header space, so it has to be copied before the subfunction
    // header is written over it.
    s.PutBytes(0, body_.data(), body_.size());
    SubFuncHeader sh = sub_;
    sh.subFuncLen = subfunctionSize();
    WriteSubFuncHeader(s, sh);
  }
  return block;
}

}  // namespace orv::protocol
