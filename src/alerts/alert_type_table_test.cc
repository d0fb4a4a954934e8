/*
 * Checks the alert type table: its built-in contents, the result and effect of subscription codes,
 * the string comparison, and the route chosen for an alert. Most tests build a request with
 * Request, apply it to a table and compare both the result code and a string showing which entries
 * are subscribed. Looking at both matters because a request can report an error and still change
 * an entry. Tables of raw-only types are passed to the second constructor, since the built-in
 * types all offer cooked alerts.
 */
#include "alerts/alert_type_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/strings.h"

namespace orv::alerts {
namespace {

constexpr char16_t kArch[] = u"IntelAMSV1";
// This type is entry 15 of the built-in table, a position the expected subscription strings depend
// on.
constexpr char16_t kReady[] = u"Printer Manager.Printer Ready";

// The count includes the terminator, as the table's comparison demands: the 10 characters of
// "IntelAMSV1" give a count of 11 and 11 units.
protocol::CountedString Counted(std::u16string_view text) {
  protocol::CountedString s;
  s.count = static_cast<uint32_t>(text.size() + 1);
  s.units = std::u16string(text) + u'\0';
  return s;
}

// The defaults form a request that succeeds, so a test states only what it varies. Codes that
// ignore the UID or the architecture are still given both.
SubscriptionRequest Request(uint32_t code, std::u16string_view arch = kArch, std::u16string_view uid = kReady,
                            uint32_t flags = kTypeCooked, uint32_t callback = 5, uint32_t handle = 77) {
  SubscriptionRequest r;
  r.code = code;
  r.callback = callback;
  r.alertFlags = flags;
  r.handle = handle;
  r.architecture = Counted(arch);
  r.uid = Counted(uid);
  return r;
}

// Which entries are subscribed, as one character each ('1' or '.').
std::string Subscribed(const AlertTypeTable& t) {
  std::string out;
  for (const auto& e : t.entries()) out += e.subscribed ? '1' : '.';
  return out;
}

// Something must be returned as a reference even on a miss, so the first entry stands in after the
// test has been marked as failed.
const AlertTypeEntry& Entry(const AlertTypeTable& t, std::u16string_view uid) {
  for (const auto& e : t.entries())
    if (e.uid == uid) return e;
  ADD_FAILURE() << "no such entry";
  return t.entries().front();
}

TEST(AlertTypeTable, HoldsTheTypesInOrder) {
  const AlertTypeTable t;
  ASSERT_EQ(t.entries().size(), 22u);
  EXPECT_EQ(t.entries()[0].uid, u"*");
  EXPECT_EQ(t.entries()[0].label, u"LanDesk non-predicated alert");
  // 7 is all three type flags together: 1 for cooked, 2 for valid system id and 4 for
  // non-predicated.
  EXPECT_EQ(t.entries()[0].typeFlags, 7u);
  EXPECT_EQ(t.entries()[1].uid, u"Alert Converter.25 Line Message");
  EXPECT_EQ(t.entries()[15].uid, kReady);
  EXPECT_EQ(t.entries()[15].label, u"Printer Ready");
  EXPECT_EQ(t.entries()[21].label, u"Printer Not Connected");
  // Starts at 1 because the catch-all has different flags; the predicated types have 3, that is 1
  // + 2.
  for (size_t i = 1; i < t.entries().size(); ++i) {
    EXPECT_EQ(t.entries()[i].typeFlags, 3u) << i;
    EXPECT_EQ(t.entries()[i].architecture, kArch) << i;
    EXPECT_EQ(t.entries()[i].subscribed, 0u) << i;
  }
}

TEST(AlertTypeTable, SubscriptionResults) {
  const std::string none(22, '.');
  // Fifteen dots, one mark and six dots make the 22 entries, with the mark at index 15.
  const std::string ready = std::string(15, '.') + "1" + std::string(6, '.');
  // The leading dot is the catch-all, which a request without bit 31 leaves out.
  const std::string predicated = "." + std::string(21, '1');
  const std::string all(22, '1');
  struct Case {
    const char* what;
    SubscriptionRequest request;
    uint32_t result;
    std::string subscribed;
  } cases[] = {
      {"one type", Request(kSubscribe), 0, ready},
      {"one type, raw wanted", Request(kSubscribe, kArch, kReady, 0), 0, ready},
      {"unknown architecture", Request(kSubscribe, u"IntelAMSV2"), 38, none},
      {"architecture differs in case", Request(kSubscribe, u"intelamsv1"), 38, none},
      {"unknown UID", Request(kSubscribe, kArch, u"Printer Manager.Printer Lost"), 39, none},
      {"the catch-all is not a predicated type", Request(kSubscribe, kArch, u"*"), 39, none},
      {"one type with bit 31: 40, the type kept", Request(kSubscribe | kAndNonPredicated), 40, ready},
      {"unknown UID with bit 31", Request(kSubscribe | kAndNonPredicated, kArch, u"x"), 40, none},
      {"code 3", Request(3), 40, none},
      {"code 7", Request(7), 40, none},
      {"code 3 with bit 31", Request(3 | kAndNonPredicated), 40, none},
      {"all", Request(kSubscribeAll), 0, predicated},
      {"all with bit 31", Request(kSubscribeAll | kAndNonPredicated), 0, all},
      {"architecture", Request(kSubscribeArchitecture), 0, predicated},
      {"architecture with bit 31", Request(kSubscribeArchitecture | kAndNonPredicated), 0, all},
      {"unknown architecture for all of it", Request(kSubscribeArchitecture | kAndNonPredicated, u"X"), 38, none},
      {"cancel of a type nobody subscribed", Request(kCancel), 0, none},
      {"cancel all", Request(kCancelAll), 0, none},
  };
  // Every case gets a new table, so a subscription kept by one cannot show up in the next. With
  // bit 31 and code 0, the first pass subscribes the type and 40 is returned afterwards; with an
  // unknown UID the result is also 40, but nothing was subscribed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AlertTypeTable t;
    EXPECT_EQ(t.Subscribe(c.request), c.result);
    EXPECT_EQ(Subscribed(t), c.subscribed);
  }
}

TEST(AlertTypeTable, StringsCompareByCountAndUnits) {
  AlertTypeTable t;
  SubscriptionRequest r = Request(kSubscribe);
  // Count and units grow together, so they still agree with each other; the string fails only
  // because it has 12 units where 11 are expected.
  r.architecture->count += 1;  // "IntelAMSV1" with a second NUL
  r.architecture->units += u'\0';
  EXPECT_EQ(t.Subscribe(r), 38u);
  r = Request(kSubscribe);
  // The count is right and the text matches, so only the check of the last unit can refuse this
  // one.
  r.uid->units.back() = u'x';  // no terminator where the count ends
  EXPECT_EQ(t.Subscribe(r), 39u);
  r = Request(kSubscribe);
  // An absent architecture gives the same result as an unknown one.
  r.architecture.reset();  // absent
  EXPECT_EQ(t.Subscribe(r), 38u);
}

TEST(AlertTypeTable, SubscribingRecordsTheSubscriberAndALaterOneReplacesIt) {
  AlertTypeTable t;
  // Flags 1 and 4 are given together to show that the whole value is stored, although only the
  // cooked bit takes part in the matching.
  ASSERT_EQ(t.Subscribe(Request(kSubscribe, kArch, kReady, kTypeCooked | kTypeNonPredicated, 5, 77)), 0u);
  // The reference can be used after later subscriptions because these change entries in place and
  // do not move them.
  const AlertTypeEntry& e = Entry(t, kReady);
  EXPECT_EQ(e.subscribed, 1u);
  EXPECT_EQ(e.subscriberFlags, kTypeCooked | kTypeNonPredicated);
  EXPECT_EQ(e.callback, 5u);
  EXPECT_EQ(e.handle, 77u);
  // A request for all types also covers the one subscribed before. Its flags of 0 must overwrite
  // the earlier value, not merge with it.
  ASSERT_EQ(t.Subscribe(Request(kSubscribeAll, kArch, kReady, 0, 6, 88)), 0u);
  EXPECT_EQ(e.subscriberFlags, 0u);
  EXPECT_EQ(e.callback, 6u);
  EXPECT_EQ(e.handle, 88u);
}

// Goes from one type to all and then to the architecture. The cancel requests carry the default
// callback and handle, so the zeros checked here show that these values are not stored.
TEST(AlertTypeTable, CancellingClearsTheSubscriber) {
  AlertTypeTable t;
  ASSERT_EQ(t.Subscribe(Request(kSubscribeAll | kAndNonPredicated)), 0u);
  ASSERT_EQ(t.Subscribe(Request(kCancel)), 0u);
  const AlertTypeEntry& e = Entry(t, kReady);
  EXPECT_EQ(e.subscribed, 0u);
  EXPECT_EQ(e.subscriberFlags, 0u);
  EXPECT_EQ(e.callback, 0u);
  EXPECT_EQ(e.handle, 0u);
  ASSERT_EQ(t.Subscribe(Request(kCancelAll)), 0u);
  EXPECT_EQ(Subscribed(t), "1" + std::string(21, '.')) << "the catch-all stays without bit 31";
  // Only with bit 31 does the second pass reach the catch-all and clear the last mark.
  ASSERT_EQ(t.Subscribe(Request(kCancelArchitecture | kAndNonPredicated)), 0u);
  EXPECT_EQ(Subscribed(t), std::string(22, '.'));
}

// Types that offer raw alerts only: a request for cooked ones matches none.
TEST(AlertTypeTable, CookedWishThatNoTypeMeetsChangesNothing) {
  // The first two entries lack the cooked bit and the third has it; subscriber fields left out of
  // the braces start at 0.
  std::vector<AlertTypeEntry> entries(3);
  entries[0] = {kArch, u"*", u"all", kTypeNonPredicated};
  entries[1] = {kArch, u"A.B", u"ab", kTypeValidSystemId};
  entries[2] = {kArch, u"A.C", u"ac", kTypeCooked};
  const struct {
    SubscriptionRequest request;
    uint32_t result;
    std::string subscribed;
  } cases[] = {
      {Request(kSubscribe, kArch, u"A.B", kTypeCooked), 37, "..."},
      {Request(kSubscribe, kArch, u"A.B", 0), 0, ".1."},
      {Request(kSubscribeAll | kAndNonPredicated, kArch, u"", kTypeCooked), 0, "..1"},
      {Request(kSubscribeArchitecture | kAndNonPredicated, kArch, u"", 0), 0, "111"},
  };
  // In the third case, the first pass picks only A.C, the one predicated type with cooked alerts.
  // The second pass finds that the catch-all does not fit, but that failure is dropped, giving
  // result 0 and "..1". With flags 0 in the fourth case every entry fits.
  for (const auto& c : cases) {
    AlertTypeTable t(entries);
    EXPECT_EQ(t.Subscribe(c.request), c.result);
    EXPECT_EQ(Subscribed(t), c.subscribed);
  }
  AlertTypeTable onlyRaw({entries[0], entries[1]});
  // A first subscriber with callback 9 is put in place so that the failed requests with callback
  // 10 have something they could wrongly overwrite.
  ASSERT_EQ(onlyRaw.Subscribe(Request(kSubscribeAll, kArch, u"", 0, 9)), 0u);
  EXPECT_EQ(onlyRaw.Subscribe(Request(kSubscribeAll, kArch, u"", kTypeCooked, 10)), 37u);
  EXPECT_EQ(onlyRaw.entries()[1].callback, 9u) << "the failed request left the subscriber as it was";
  EXPECT_EQ(onlyRaw.Subscribe(Request(kSubscribeArchitecture, kArch, u"", kTypeCooked, 10)), 37u);
  EXPECT_EQ(onlyRaw.entries()[1].callback, 9u);
}

// A known UID leads to its own type, an unknown one to the catch-all, and the predicated mark
// tells the two apart.
TEST(AlertTypeTable, FindPrefersAPredicatedTypeThenTheCatchAll) {
  const AlertTypeTable t;
  const auto ready = t.Find(kArch, kReady);
  ASSERT_NE(ready.entry, nullptr);
  EXPECT_TRUE(ready.predicated);
  EXPECT_EQ(ready.entry->label, u"Printer Ready");
  const auto other = t.Find(kArch, u"Some.Thing");
  ASSERT_NE(other.entry, nullptr);
  EXPECT_FALSE(other.predicated);
  EXPECT_EQ(other.entry->uid, u"*");
  // The catch-all must match the architecture as well, so a known UID under another architecture
  // finds nothing.
  EXPECT_EQ(t.Find(u"OtherArch", kReady).entry, nullptr);
}

}  // namespace
}  // namespace orv::alerts
