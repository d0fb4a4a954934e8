// Body decoders of the broker subsystem (0), the Required subsystem (0xFFFF:
// indications and languages) and the provider information block.
#include "protocol/attrib.h"
#include "protocol/body_decoders.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/names.h"

namespace orv::protocol::internal {
namespace {

// A Sub System ID: hexadecimal with the subsystem's name, as the header shows it.
Status SubsystemIdField(BodyReader& r, Fields* out, Span s, uint64_t pos, const char* label) {
  // `pos` is a position in the body, not relative to `s`; `s` is the span the read is made
  // against. The name goes on the field that Hex has just added.
  uint32_t id = 0;
  ORV_RETURN_IF_ERROR(r.Hex(out, s, pos, label, &id));
  out->back().names.push_back(SubsystemName(id));
  return Status::Ok();
}

// `count` 20-byte subsystem entries from `pos`, all inside `s`, as records.
Status SubsystemEntries(BodyReader& r, Fields* out, Span s, uint64_t pos, uint32_t count) {
  namespace e = layout::provinfo::entry;
  for (uint32_t i = 0; i < count; ++i) {
    Span es;
    // Entries have no length of their own, so the fixed size is given both as length and as
    // minimum. Taking the span from `s` keeps an entry within the enclosing record.
    ORV_RETURN_IF_ERROR(
        r.RecordSpan(s, pos, layout::provinfo::kEntrySize, layout::provinfo::kEntrySize, "subsystem entry", &es));
    BodyField rec = RecordField("subsystem", i);
    ORV_RETURN_IF_ERROR(r.Number(&rec.children, es, pos + e::kVendorID.offset, "VendorID"));
    ORV_RETURN_IF_ERROR(SubsystemIdField(r, &rec.children, es, pos + e::kSubSystemID.offset, "Sub System ID"));
    ORV_RETURN_IF_ERROR(r.Number16(&rec.children, es, pos + e::kMajorVersion.offset, "Major version"));
    ORV_RETURN_IF_ERROR(r.Number16(&rec.children, es, pos + e::kMinorVersion.offset, "Minor version"));
    ORV_RETURN_IF_ERROR(r.Number(&rec.children, es, pos + e::kHandle.offset, "Handle"));
    // A failed read returns before this, so the entry in progress is dropped while the earlier
    // ones stay in `out`.
    out->push_back(std::move(rec));
    // Fixed stride: with 20-byte entries, entry 2 starts 40 bytes after the first.
    pos += layout::provinfo::kEntrySize;
  }
  return Status::Ok();
}

// ORV_GET_KNOWN_SUBSYSTEMS confirmation: provider records, each starting with its length.
Status KnownSubsystemsCnf(BodyReader& r, Fields* out) {
  namespace p = layout::broker::provider;
  uint32_t count = 0;
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), layout::broker::kNumProviders.offset, "numProviders", &count));
  uint64_t pos = layout::broker::kFirstProvider;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t len = 0;
    ORV_RETURN_IF_ERROR(r.U32(r.whole(), pos + p::kLen.offset, "provider record", &len));
    Span s;
    // The minimum is the provider's fixed head. The subsystem entries follow inside the same
    // record, so they count towards its declared length.
    ORV_RETURN_IF_ERROR(r.RecordSpan(r.whole(), pos, len, p::kHeadSize, "provider record", &s));
    BodyField rec = RecordField("provider", i);
    Fields& f = rec.children;
    uint32_t numSub = 0;
    // From here each read runs only if the one before it worked. The chain replaces the early
    // return so that control always reaches the push below, and a damaged provider still shows the
    // fields decoded up to the fault.
    Status st = r.Number16(&f, s, pos + p::kMajorVersion.offset, "Major version");
    if (st.ok()) st = r.Number16(&f, s, pos + p::kMinorVersion.offset, "Minor version");
    if (st.ok()) st = r.Number(&f, s, pos + p::kVendorID.offset, "VendorID");
    if (st.ok()) st = r.DateTime(&f, s, pos + p::kDateAndTime, "Date And Time");
    // These offsets count from the start of the provider record. In DecodeProviderInfoBody the
    // same strings count from the start of the body, hence base 0 there.
    if (st.ok()) st = r.Str(&f, s, pos + p::kCopyright.offset, pos, "Copyright");
    if (st.ok()) st = r.Str(&f, s, pos + p::kVendor.offset, pos, "Vendor");
    if (st.ok()) st = r.Str(&f, s, pos + p::kHomeDir.offset, pos, "Home Dir");
    if (st.ok()) st = r.Str(&f, s, pos + p::kProduct.offset, pos, "Product");
    if (st.ok()) st = r.Number(&f, s, pos + p::kNumSubSystems.offset, "numSubSystems", &numSub);
    // The entries become children of this provider and are checked against its span, so a count
    // too large for the record fails and does not run on into the next provider.
    if (st.ok()) st = SubsystemEntries(r, &f, s, pos + p::kFirstEntry, numSub);
    out->push_back(std::move(rec));
    ORV_RETURN_IF_ERROR(st);
    // Skips the whole declared record, entries included, whatever the number of entries decoded.
    pos += len;
  }
  return Status::Ok();
}

// Passes false, so the decoding stops after Product and no subsystem count is looked for in this
// body.
Status BrokerInfoCnf(BodyReader& r, Fields* out) { return DecodeProviderInfoBody(r, out, false); }

Status BrokerStatsCnf(BodyReader& r, Fields* out) {
  // The counters are consecutive 32-bit numbers without a count in the body: counter 3 lies 12
  // bytes after the first. The index also selects the label.
  for (uint32_t i = 0; i < layout::broker::kNumCounters; ++i)
    ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), layout::broker::kFirstCounter + 4 * i, BrokerStatName(i)));
  return Status::Ok();
}

// The flag stays a number with its name beside it; the two strings use offsets from the start of
// the body.
Status ProviderUpdateReq(BodyReader& r, Fields* out) {
  namespace b = layout::broker;
  uint32_t flag = 0;
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), b::kAddFlag.offset, "AddFlag", &flag));
  out->back().names.push_back(AddFlagName(flag));
  ORV_RETURN_IF_ERROR(r.Str(out, r.whole(), b::kVendorProduct.offset, 0, "VendorProduct"));
  return r.Str(out, r.whole(), b::kProviderPath.offset, 0, "ProviderPath");
}

// ORV_INDICATION_ENUMERATE confirmation: alert type records linked by next offsets.
Status EnumerateCnf(BodyReader& r, Fields* out) {
  namespace t = layout::alert::type_rec;
  uint32_t count = 0;
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), layout::alert::enumerate::kNumAlerts.offset, "Alerts Enumerated", &count));
  // Only the first record has a fixed place. Later ones are found through the next offset of the
  // record before.
  uint64_t pos = layout::alert::enumerate::kFirstRecord;
  for (uint32_t i = 0; i < count; ++i) {
    Span s;
    // The span covers just the fixed part of the record. Its strings lie elsewhere in the body,
    // with offsets counted from the body start, so they take base 0.
    ORV_RETURN_IF_ERROR(r.RecordSpan(r.whole(), pos, t::kSize, t::kSize, "alert type record", &s));
    BodyField rec = RecordField("alertType", i);
    Fields& f = rec.children;
    uint32_t flags = 0, next = 0;
    // Read with U32 and so not shown as a field; it serves only to find the following record.
    ORV_RETURN_IF_ERROR(r.U32(s, pos + t::kNext.offset, "next", &next));
    Status st = r.Number(&f, s, pos + t::kLen.offset, "Alert length");
    if (st.ok()) st = r.Str(&f, s, pos + t::kArchitecture.offset, 0, "Architecture Code");
    if (st.ok()) st = r.Str(&f, s, pos + t::kUID.offset, 0, "Alert UID");
    if (st.ok()) st = r.Str(&f, s, pos + t::kLabel.offset, 0, "Alert Label");
    if (st.ok()) st = r.Hex(&f, s, pos + t::kFlags.offset, "Alert Flags", &flags);
    if (st.ok()) f.back().names = AlertTypeFlagNames(flags);
    out->push_back(std::move(rec));
    ORV_RETURN_IF_ERROR(st);
    // The next offset of the last record is not looked at, so it may hold 0 or anything else.
    if (i + 1 < count) {
      // Offsets must strictly grow, or a chain could loop and repeat records up to the announced
      // count. From a record at 100, a next of 100 or 40 is an error and 101 passes this test. The
      // record is already in `out` by then, so it stays visible.
      if (next <= pos)
        return Status::OutOfRange("alert type record " + std::to_string(i) + ": next record offset " +
                                  std::to_string(next) + " does not lead forward");
      pos = next;
    }
  }
  return Status::Ok();
}

Status SubscribeReq(BodyReader& r, Fields* out) {
  namespace t = layout::alert::subscribe_req;
  const Span w = r.whole();
  uint32_t code = 0;
  ORV_RETURN_IF_ERROR(r.Hex(out, w, t::kSubscriptionCode.offset, "Subscription Code", &code));
  out->back().names.push_back(SubscriptionCodeName(code));
  // Shown as a raw value; the decoder does not follow it.
  ORV_RETURN_IF_ERROR(r.Hex(out, w, t::kCallback.offset, "Ind. Callback"));
  ORV_RETURN_IF_ERROR(r.Str(out, w, t::kArchitecture.offset, 0, "Architecture Code"));
  ORV_RETURN_IF_ERROR(r.Str(out, w, t::kUID.offset, 0, "Alert UID"));
  // No flag names are attached here, unlike the alert flags in EnumerateCnf and IndicationCnf.
  return r.Hex(out, w, t::kAlertFlags.offset, "Alert Flags");
}

Status SubscribeCnf(BodyReader& r, Fields* out) {
  namespace t = layout::alert::subscribe_cnf;
  uint16_t flags = 0;
  // The flags are 16 bits wide, so they are read with U16 and the field is pushed by hand, as U16
  // adds none.
  ORV_RETURN_IF_ERROR(r.U16(r.whole(), t::kResultFlags.offset, "Result flags", &flags));
  out->push_back(HexField("Result flags", flags));
  uint32_t code = 0;
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), t::kResultCode.offset, "Result code", &code));
  out->back().names.push_back(ReturnCodeMessage(code));
  return Status::Ok();
}

// One cooked element at `pos` (its 20-byte record) into `f`.
Status CookedElement(BodyReader& r, Fields* f, uint64_t pos, uint32_t* next) {
  namespace e = layout::alert::element;
  // Data comes from three places: the fixed record at `pos`, strings reached by offsets from the
  // body start, and a separate value record that starts with the type.
  Span s;
  ORV_RETURN_IF_ERROR(r.RecordSpan(r.whole(), pos, e::kSize, e::kSize, "cooked element", &s));
  uint32_t valueAt = 0, type = 0;
  // Handed back through `next` and not shown as a field; the caller uses it only if the whole
  // element decoded.
  ORV_RETURN_IF_ERROR(r.U32(s, pos + e::kNext.offset, "next", next));
  ORV_RETURN_IF_ERROR(r.U32(s, pos + e::kValue.offset, "value", &valueAt));
  ORV_RETURN_IF_ERROR(r.Str(f, s, pos + e::kLabel.offset, 0, "Label"));
  ORV_RETURN_IF_ERROR(r.Str(f, s, pos + e::kDescription.offset, 0, "Description"));
  // Applies to Description alone, the last field added.
  f->back().inDump = false;
  // The value record lies outside the element, at an offset from the body start, so it is read
  // against the whole body and not `s`.
  ORV_RETURN_IF_ERROR(r.U32(r.whole(), valueAt + layout::alert::cooked_value::kType.offset, "value record", &type));
  BodyField typeField = NumberField("Type", type);
  // Makes the type appear by name; the number is kept in the field as well.
  typeField.kind = FieldKind::kName;
  typeField.names.push_back(CookedTypeName(type));
  f->push_back(std::move(typeField));
  AttribValue v;
  // The type read above decides how the bytes after it are decoded. Widening before the addition
  // keeps an offset near the 32-bit limit from wrapping to the front of the block.
  if (!DecodeTypedValue(r.sub(), valueAt + uint64_t{layout::alert::cooked_value::kValue}, type, &v))
    return Status::OutOfRange("cooked element value at offset " + std::to_string(valueAt) +
                              " reaches outside the subfunction block");
  f->push_back(r.ValueField("Value", type, v));
  return r.Number(f, s, pos + e::kHint.offset, "Hint");
}

// ORV_INDICATION_CALLBACK: the indication.
Status IndicationCnf(BodyReader& r, Fields* out) {
  namespace t = layout::alert::indication;
  const Span w = r.whole();
  uint32_t flags = 0, data = 0;
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kAlertLength.offset, "Alert length"));
  out->back().inDump = false;
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kTopologyID.offset, "Alert Topology id"));
  ORV_RETURN_IF_ERROR(r.Hex(out, w, t::kAlertFlags.offset, "Alert Flags", &flags));
  out->back().names = IndicationFlagNames(flags);
  ORV_RETURN_IF_ERROR(r.Str(out, w, t::kArchitecture.offset, 0, "Architecture Code"));
  ORV_RETURN_IF_ERROR(r.Str(out, w, t::kUID.offset, 0, "Alert UID"));
  ORV_RETURN_IF_ERROR(r.Str(out, w, t::kLabel.offset, 0, "Alert Label"));
  ORV_RETURN_IF_ERROR(r.Number(out, w, t::kSeverity.offset, "Alert Severity"));
  // Read before the cooked test, so a failed read here ends the decoding of an uncooked alert too.
  ORV_RETURN_IF_ERROR(r.U32(w, t::kData.offset, "alert data", &data));
  // Without the cooked flag the data has no element list to walk, so the body ends with the fields
  // above, and the data offset is not shown.
  if (!(flags & layout::alert::kCooked)) return Status::Ok();

  namespace c = layout::alert::cooked;
  Span list;
  // Covers just the head of the list, which is enough for the count. The elements get spans of
  // their own in CookedElement.
  ORV_RETURN_IF_ERROR(r.RecordSpan(w, data, c::kHeadSize, c::kHeadSize, "cooked element list", &list));
  uint16_t count = 0;
  ORV_RETURN_IF_ERROR(r.U16(list, data + c::kCount.offset, "Cooked Elements", &count));
  // The last argument is the width in bits, matching the 16-bit count.
  out->push_back(NumberField("Cooked Elements", count, 16));
  // The first element follows the list head; later positions come from next offsets, which count
  // from the body start and not from `data`.
  uint64_t pos = data + c::kFirstElement;
  for (uint32_t i = 0; i < count; ++i) {
    BodyField rec = RecordField("element", i);
    uint32_t next = 0;
    // The status is checked after the push, so an element that fails halfway keeps its label and
    // whatever else was read.
    Status st = CookedElement(r, &rec.children, pos, &next);
    out->push_back(std::move(rec));
    ORV_RETURN_IF_ERROR(st);
    if (i + 1 < count) {
      // The same forward rule as for alert types: it stops a chain from turning back on itself,
      // and the next offset of the last element is ignored.
      if (next <= pos)
        return Status::OutOfRange("cooked element " + std::to_string(i) + ": next element offset " +
                                  std::to_string(next) + " does not lead forward");
      pos = next;
    }
  }
  return Status::Ok();
}

// The current index is read first so that the count is the last field when StringList hangs the
// languages under it. The strings start at a fixed position, with no offset field in between.
Status LanguagesCnf(BodyReader& r, Fields* out) {
  namespace l = layout::lang;
  uint32_t count = 0;
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), l::kIndexCurrentLanguage.offset, "indexCurrentLanguage"));
  ORV_RETURN_IF_ERROR(r.Number(out, r.whole(), l::kNumLanguagesEnumerated.offset, "numLanguagesEnumerated", &count));
  return r.StringList(&out->back(), l::kFirstLanguage, count, "Language");
}

// The text sits in the body itself, so there is no base to pass as with Str.
Status SetLanguageReq(BodyReader& r, Fields* out) { return r.InlineStr(out, layout::lang::kLanguage, "Language"); }

}  // namespace

// Defined outside the unnamed namespace and after its use in BrokerInfoCnf, so it depends on an
// earlier declaration in a header; a change to the signature has to be made there too.
Status DecodeProviderInfoBody(BodyReader& r, Fields* out, bool withEntries) {
  namespace p = layout::provinfo;
  const Span w = r.whole();
  ORV_RETURN_IF_ERROR(r.Number16(out, w, p::kProvMajorVersion.offset, "provMajorVersion"));
  ORV_RETURN_IF_ERROR(r.Number16(out, w, p::kProvMinorVersion.offset, "provMinorVersion"));
  ORV_RETURN_IF_ERROR(r.Number(out, w, p::kVendorID.offset, "vendorID"));
  ORV_RETURN_IF_ERROR(r.DateTime(out, w, p::kDateAndTimeString, "dateAndTimeString"));
  ORV_RETURN_IF_ERROR(r.Str(out, w, p::kCopyright.offset, 0, "Copyright"));
  ORV_RETURN_IF_ERROR(r.Str(out, w, p::kVendor.offset, 0, "Vendor"));
  ORV_RETURN_IF_ERROR(r.Str(out, w, p::kHomeDir.offset, 0, "Home Dir"));
  ORV_RETURN_IF_ERROR(r.Str(out, w, p::kProduct.offset, 0, "Product"));
  // Leaves before numSubSystems is read, so a body that ends after the head still decodes without
  // entries.
  if (!withEntries) return Status::Ok();
  uint32_t count = 0;
  ORV_RETURN_IF_ERROR(r.Number(out, w, p::kNumSubSystems.offset, "numSubSystems", &count));
  // Here the entries are checked against the whole body and added directly to `out`;
  // KnownSubsystemsCnf uses the same helper inside a provider record.
  return SubsystemEntries(r, out, w, p::kFirstEntry, count);
}

// The three queries send no fields, so their requests share DecodeEmpty, while for a provider
// update it is the confirmation that is empty. Unlisted commands give null in either form.
Decoder FindBrokerDecoder(uint32_t command, BodyForm form) {
  if (form == BodyForm::kRequest) {
    switch (command) {
      case ORV_GET_KNOWN_SUBSYSTEMS:
      case ORV_GET_BROKER_INFO:
      case ORV_GET_BROKER_STATS: return DecodeEmpty;
      case ORV_BROKER_PROVIDER_UPDATE: return ProviderUpdateReq;
      default: return nullptr;
    }
  }
  switch (command) {
    case ORV_GET_KNOWN_SUBSYSTEMS: return KnownSubsystemsCnf;
    case ORV_GET_BROKER_INFO: return BrokerInfoCnf;
    case ORV_GET_BROKER_STATS: return BrokerStatsCnf;
    case ORV_BROKER_PROVIDER_UPDATE: return DecodeEmpty;
    default: return nullptr;
  }
}

// ORV_INDICATION_CALLBACK appears only in the second table, so asking for its request form gives
// null. The indication itself has to be looked up with a form other than kRequest.
Decoder FindRequiredDecoder(uint32_t command, BodyForm form) {
  if (form == BodyForm::kRequest) {
    switch (command) {
      case ORV_INDICATION_ENUMERATE:
      case ORV_GET_SUPPORTED_LANGUAGES: return DecodeEmpty;
      case ORV_INDICATION_SUBSCRIBE: return SubscribeReq;
      case ORV_SET_RESPONSE_LANGUAGE: return SetLanguageReq;
      default: return nullptr;
    }
  }
  switch (command) {
    case ORV_INDICATION_ENUMERATE: return EnumerateCnf;
    case ORV_INDICATION_SUBSCRIBE: return SubscribeCnf;
    case ORV_INDICATION_CALLBACK: return IndicationCnf;
    case ORV_GET_SUPPORTED_LANGUAGES: return LanguagesCnf;
    case ORV_SET_RESPONSE_LANGUAGE: return DecodeEmpty;
    default: return nullptr;
  }
}

}  // namespace orv::protocol::internal
