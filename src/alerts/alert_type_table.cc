/*
 * Keeps the deliverable alert types with at most one subscriber each, and answers where an alert
 * should go. The constructor copies a constant list into the entries, and afterwards only the
 * subscriber fields change. Subscribe first collects the entries a request names, then writes the
 * subscriber into them, once for the predicated types and, when bit 31 allows it, once more for
 * the others. Find reads the same entries but does not look at whether anybody subscribed, so its
 * caller has to check that.
 */
#include "alerts/alert_type_table.h"

#include <optional>

#include "alerts/alert.h"

namespace orv::alerts {
namespace {

struct TypeRow {
  const char16_t* uid;
  const char16_t* label;
  uint32_t flags;
};

// Equals 3; the catch-all row adds the non-predicated bit and so has 7.
constexpr uint32_t kPredicatedFlags = kTypeCooked | kTypeValidSystemId;

// Rows are copied in this order and Find returns the first match, so of two rows with the same UID
// the later one would not be reached. The catch-all may stand first because Find searches the
// predicated entries before it.
constexpr TypeRow kTypes[] = {
    {u"*", u"LanDesk non-predicated alert", kTypeCooked | kTypeValidSystemId | kTypeNonPredicated},
    {u"Alert Converter.25 Line Message", u"25 Line Message", kPredicatedFlags},
    {u"Alert Converter.Alerts from ASP Clients", u"Alerts from ASP Clients", kPredicatedFlags},
    {u"Alert Converter.Print Status Alerts", u"Print Status Alerts", kPredicatedFlags},
    {u"Alert Converter.LDIScan", u"LDIScan", kPredicatedFlags},
    {u"Alert Converter.Virus Found", u"Virus Found", kPredicatedFlags},
    {u"Alert Converter.User-defined Test Alert", u"User-defined Test Alert", kPredicatedFlags},
    {u"LDMETER.Meter NLM is loaded", u"Meter NLM is loaded", kPredicatedFlags},
    {u"LANDesk Server Manager.Server Manager-AMS alert failure", u"Server Manager-AMS alert failure",
     kPredicatedFlags},
    {u"LDMETER.Application is deleted from Metered List", u"Application is deleted from Metered List",
     kPredicatedFlags},
    {u"LDMETER.Meter NLM is unloaded", u"Meter NLM is unloaded", kPredicatedFlags},
    {u"LDMETER.Relay NLM is unloaded", u"Relay NLM is unloaded", kPredicatedFlags},
    {u"Desktop Manager.Inventory Changed", u"Inventory Changed", kPredicatedFlags},
    {u"LANDesk Server Manager.Server Manager-out of band alert", u"Server Manager-out of band alert",
     kPredicatedFlags},
    {u"Distribute Console.Distribute Status", u"Distribute Status", kPredicatedFlags},
    {u"Printer Manager.Printer Ready", u"Printer Ready", kPredicatedFlags},
    {u"Printer Manager.Printer Printing", u"Printer Printing", kPredicatedFlags},
    {u"Printer Manager.Printer Offline", u"Printer Offline", kPredicatedFlags},
    {u"Printer Manager.Printer Out of Paper", u"Printer Out of Paper", kPredicatedFlags},
    {u"Printer Manager.Printer Error", u"Printer Error", kPredicatedFlags},
    {u"Printer Manager.Printer Waiting for Form", u"Printer Waiting for Form", kPredicatedFlags},
    {u"Printer Manager.Printer Not Connected", u"Printer Not Connected", kPredicatedFlags},
};

// A received counted string equals a text when its count is the text's length
// + 1 and its units are the text's followed by one NUL.
bool SameString(const std::optional<protocol::CountedString>& received, const std::u16string& text) {
  // "IntelAMSV1" has 10 characters, so both the count and the number of units must be 11. The size
  // checks come first because they make the later index valid. An absent string equals no text.
  return received && received->count == text.size() + 1 && received->units.size() == text.size() + 1 &&
         received->units.compare(0, text.size(), text) == 0 && received->units[text.size()] == u'\0';
}

bool IsPredicated(const AlertTypeEntry& e) { return !(e.typeFlags & kTypeNonPredicated); }

// The request's cooked wish is met when it has none or the type offers cooked alerts.
bool FlagCompatible(const SubscriptionRequest& r, const AlertTypeEntry& e) {
  // A request without the cooked bit fits any type. One with it fits only types that have the bit
  // too; other request bits are not looked at.
  return !(r.alertFlags & kTypeCooked) || (e.typeFlags & kTypeCooked);
}

bool IsCancel(uint32_t code) { return code == kCancel || code == kCancelAll || code == kCancelArchitecture; }

}  // namespace

// The subscriber fields keep their zero defaults, so a new table has no subscribers.
AlertTypeTable::AlertTypeTable() {
  for (const TypeRow& row : kTypes) {
    AlertTypeEntry e;
    e.architecture = kIntelAmsArchitecture;
    e.uid = row.uid;
    e.label = row.label;
    e.typeFlags = row.flags;
    entries_.push_back(std::move(e));
  }
}

uint32_t AlertTypeTable::Subscribe(const SubscriptionRequest& request) {
  // Bit 31 is taken off before the range check; otherwise 0x80000001 would count as too large
  // instead of as code 1.
  const uint32_t code = request.code & ~kAndNonPredicated;
  const bool andNonPredicated = (request.code & kAndNonPredicated) != 0;
  if (code == 3 || code > kCancelArchitecture) return kResultInvalidCode;

  // Which entries of one kind (predicated or not) the code names, and the
  // result of that choice; computed first, applied only on success.
  const auto choose = [&](bool predicated, std::vector<AlertTypeEntry*>* chosen) -> uint32_t {
    // These record how far matching got, so that a failure can name the first thing that did not
    // match: architecture, then UID, then flags.
    bool anyArchitecture = false, anyUid = false;
    for (AlertTypeEntry& e : entries_) {
      if (IsPredicated(e) != predicated) continue;
      const bool architecture = SameString(request.architecture, e.architecture);
      switch (code) {
        case kSubscribe:
        case kCancel:
          // Inside the switch, continue moves on to the next entry, while break leaves only the
          // switch and goes on to the flag check.
          if (!architecture) continue;
          anyArchitecture = true;
          if (!SameString(request.uid, e.uid)) continue;
          anyUid = true;
          break;
        case kSubscribeArchitecture:
        case kCancelArchitecture:
          if (!architecture) continue;
          anyArchitecture = true;
          break;
        default: break;  // every entry
      }
      // Flags are tested last, so a type that was found but offers no cooked alerts gives 37 and
      // not 39. Cancel requests pass through the same test.
      if (FlagCompatible(request, e)) chosen->push_back(&e);
    }
    const bool byArchitecture = code != kSubscribeAll && code != kCancelAll;
    if (byArchitecture && !anyArchitecture) return kResultNoArchitecture;
    if ((code == kSubscribe || code == kCancel) && !anyUid) return kResultNoUid;
    // For the codes that take every entry, 37 also results when the table has no entry of the
    // wanted kind.
    return chosen->empty() ? kResultFlagsMismatch : 0;
  };
  // The pointers lead into entries_, which stays valid because Subscribe adds and removes no
  // entries. A cancel writes zeros and ignores the callback and handle of the request.
  const auto apply = [&](const std::vector<AlertTypeEntry*>& chosen) {
    const bool cancel = IsCancel(code);
    for (AlertTypeEntry* e : chosen) {
      e->subscriberFlags = cancel ? 0 : request.alertFlags;
      e->subscribed = cancel ? 0 : 1;
      e->callback = cancel ? 0 : request.callback;
      e->handle = cancel ? 0 : request.handle;
    }
  };

  std::vector<AlertTypeEntry*> chosen;
  const uint32_t result = choose(/*predicated=*/true, &chosen);
  if (result == 0) apply(chosen);
  if (!andNonPredicated) return result;
  // Bit 31 goes only with the codes that name types by kind or architecture;
  // with one that names a single type it turns any result into 40 (a first
  // pass that succeeded is kept).
  if (code == kSubscribe || code == kCancel) return kResultInvalidCode;
  if (result != 0) return result;
  // The non-predicated types follow without changing the result.
  std::vector<AlertTypeEntry*> more;
  // A failure here is dropped: if the catch-all does not offer the cooked alerts asked for, it is
  // left alone and the result stays 0.
  if (choose(/*predicated=*/false, &more) == 0) apply(more);
  return 0;
}

// Two passes make a named type win wherever it stands in the table. If neither finds anything, the
// route has a null entry, which the caller must test for.
AlertTypeTable::Route AlertTypeTable::Find(std::u16string_view architecture, std::u16string_view uid) const {
  for (const AlertTypeEntry& e : entries_)
    if (IsPredicated(e) && e.architecture == architecture && e.uid == uid) return {&e, true};
  for (const AlertTypeEntry& e : entries_)
    if (!IsPredicated(e) && e.architecture == architecture) return {&e, false};
  return {};
}

}  // namespace orv::alerts
