// The attribute request parser of the inventory read: any text a broker sends
// as one entry of a read's attribute request list (the input's bytes as UTF-16
// code units, little-endian; an odd last byte is dropped). What it must hold:
// only the codes 0, 31 and 33; on success the class and keys are the pieces of
// the text in order, and the selector agrees with the keys and the attribute.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "inventory/attribute_request.h"

namespace {

using orv::inventory::AttributeRequest;
using orv::inventory::Selector;

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));

  AttributeRequest r;
  const uint32_t code = orv::inventory::ParseAttributeRequest(text, &r);
  Check(code == 0 || code == orv::inventory::kRequestUnparsable || code == orv::inventory::kRequestTooManyKeys);
  Check(text.starts_with(r.groupClass));
  if (code != 0) return 0;

  // The text is the class, then each key, then the attribute part, "/" between.
  std::u16string rebuilt = r.groupClass;
  for (const auto& key : r.keys) rebuilt += u"/" + key;
  rebuilt += u"/";
  Check(text.starts_with(rebuilt));
  const std::u16string attribute = text.substr(rebuilt.size());
  Check(r.groupClass.find(u'/') != std::u16string::npos);

  bool star = false;
  for (const auto& key : r.keys) star = star || key == u"*";
  const bool all = attribute == u"*";
  Selector expected = orv::inventory::kNothing;
  if (star) {
    Check(r.keys.size() == 1);
    expected = all ? orv::inventory::kAllRowsAllAttributes : orv::inventory::kAllRowsOneAttribute;
  } else if (all) {
    expected = orv::inventory::kKeyedRowsAllAttributes;
  } else if (r.attributeId != 0) {
    expected = orv::inventory::kKeyedRowsOneAttribute;
  }
  Check(r.selector == expected);
  return 0;
}
