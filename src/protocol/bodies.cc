/*
 * Picks the decoder function for a subsystem, command and form, and runs it over a BodyReader on
 * the subfunction block to fill the field tree. DecodeBody looks up and decodes in one step, while
 * FindBodyLayout wraps the same lookup in a BodyLayout that can be kept and run later. A null
 * decoder means that there is no layout and becomes kNotFound. DecodeProviderInfo skips the
 * lookup, since its block is not chosen by a command.
 */
#include "protocol/bodies.h"

#include "protocol/body_decoders.h"
#include "protocol/ids.h"

namespace orv::protocol {
namespace {

internal::Decoder FindDecoder(uint32_t subsystem, uint32_t command, BodyForm form) {
  switch (subsystem) {
    case ORV_BROKER_SUBSYSTEM: return internal::FindBrokerDecoder(command, form);
    case ORV_DISCOVERY_SUBSYSTEM: return internal::FindDiscoveryDecoder(command, form);
    case ORV_INVENTORY_SUBSYSTEM: return internal::FindInventoryDecoder(command, form);
    case ORV_FILE_SUBSYSTEM: return internal::FindFileDecoder(command, form);
    case ORV_EXECUTE_SUBSYSTEM: return internal::FindExecDecoder(command, form);
    case ORV_REQUIRED_SUBSYSTEM: return internal::FindRequiredDecoder(command, form);
    default: return nullptr;
  }
}

}  // namespace

namespace internal {
// Serves bodies that are empty by definition. Being a real function, it makes HasBodyLayout answer
// true, where nullptr would mean an unknown pair.
Status DecodeEmpty(BodyReader&, Fields*) { return Status::Ok(); }
}  // namespace internal

BodyLayout FindBodyLayout(uint32_t subsystem, uint32_t command, BodyForm form) {
  return BodyLayout(FindDecoder(subsystem, command, form), false);
}

BodyLayout BodyLayout::Unknown() {
  // The lambda captures nothing, so it converts to the plain function pointer that Decoder is. The
  // pointer is not null, so the layout tests true as a bool and only unknown() tells it apart.
  return BodyLayout([](internal::BodyReader&, internal::Fields*) { return Status::NotFound("no body layout"); },
                    true);
}

Status BodyLayout::Decode(ByteView subfunctionBlock, DecodedBody* out) const {
  // Cleared before the null check, so a reused `out` holds no old fields even when the answer is
  // kNotFound.
  out->fields.clear();
  if (!decode_) return Status::NotFound("no body layout");
  internal::BodyReader reader(subfunctionBlock);
  return decode_(reader, &out->fields);
}

bool HasBodyLayout(uint32_t subsystem, uint32_t command, BodyForm form) {
  return FindDecoder(subsystem, command, form) != nullptr;
}

Status DecodeBody(uint32_t subsystem, uint32_t command, BodyForm form, ByteView subfunctionBlock, DecodedBody* out) {
  out->fields.clear();
  internal::Decoder decode = FindDecoder(subsystem, command, form);
  if (!decode)
    return Status::NotFound(std::string("no body layout for ") + SubsystemName(subsystem) + " command " +
                            std::to_string(command) + (form == BodyForm::kRequest ? " (request)" : " (confirmation)"));
  internal::BodyReader reader(subfunctionBlock);
  return decode(reader, &out->fields);
}

Status DecodeProviderInfo(ByteView subfunctionBlock, DecodedBody* out) {
  out->fields.clear();
  internal::BodyReader reader(subfunctionBlock);
  return internal::DecodeProviderInfoBody(reader, &out->fields, true);
}

}  // namespace orv::protocol
