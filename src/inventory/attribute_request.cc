/*
 * Cuts the text at its separators in one pass, then derives the selector from the keys and the
 * attribute part.
 */
#include "inventory/attribute_request.h"

#include "inventory/value_text.h"

namespace orv::inventory {

uint32_t ParseAttributeRequest(std::u16string_view text, AttributeRequest* out) {
  *out = AttributeRequest();
  // The positions of the separators.
  std::vector<size_t> separators;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'/') continue;
    if (i + 1 < text.size() && text[i + 1] == u'/') {
      // Pairs are taken from the left: in "X///1" the first two slashes are the pair and the third
      // one separates.
      ++i;  // a "//" pair: two ordinary characters
      continue;
    }
    separators.push_back(i);
  }
  if (separators.size() < 2) {
    out->groupClass = std::u16string(text);
    return kRequestUnparsable;
  }
  out->groupClass = std::u16string(text.substr(0, separators[1]));
  // Two separators give no key, four give two.
  for (size_t k = 1; k + 1 < separators.size(); ++k)
    out->keys.emplace_back(text.substr(separators[k] + 1, separators[k + 1] - separators[k] - 1));
  const std::u16string_view attribute = text.substr(separators.back() + 1);

  bool anyStar = false;
  for (const auto& key : out->keys) anyStar = anyStar || key == u"*";
  const bool allAttributes = attribute == u"*";
  out->attributeId = allAttributes ? 0 : ParseUnsigned(attribute);
  if (anyStar) {
    // The keys are filled by now, but the selector is still kNothing.
    if (out->keys.size() >= 2) return kRequestTooManyKeys;
    out->selector = allAttributes ? kAllRowsAllAttributes : kAllRowsOneAttribute;
  } else if (allAttributes) {
    out->selector = kKeyedRowsAllAttributes;
  } else {
    out->selector = out->attributeId != 0 ? kKeyedRowsOneAttribute : kNothing;
  }
  return 0;
}

}  // namespace orv::inventory
