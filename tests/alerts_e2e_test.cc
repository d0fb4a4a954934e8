// Alerts as a LANDesk machine raises them: amsalert, the alert hook the provider
// loads from its folder, the provider's alert window and its main thread.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "protocol/block.h"
#include "protocol/bodies.h"
#include "protocol/ids.h"
#include "protocol/layout.h"
#include "protocol/requests.h"
#include "tests/landscape_fixture.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::e2e {
namespace {

// The view takes only a pointer and a size, so the vector must stay alive and unresized while the
// view, or anything parsed from it, is in use.
protocol::ByteView View(const std::vector<uint8_t>& b) { return protocol::ByteView(b.data(), b.size()); }

// Watches the provider from outside in two ways: the trace shows how many alert records its main
// thread took, and the exit status and output of amsalert show whether anyone received the alert.
class AlertsE2eTest : public TracedLandscapeTest {
 protected:
  // Milestones of the alert handling (ProvAlrt()).
  const char* traceLevel() const override { return "0x1"; }
  // AlertsHandled counts lines of the trace, so it depends on this category and the level above
  // letting those lines through.
  const char* traceCategory() const override { return "0x800"; }

  // The provider initialises on its first request: the alert window is made then.
  void Initialise() {
    // Only the side effect counts; the reply in `x` is not examined. A failed ASSERT leaves just
    // the function it stands in, which has to return void, so the calling test goes on after it.
    broker::Exchange x;
    ASSERT_TRUE(Exchange(protocol::GetSupportedLanguagesRequest().Finish(), &x));
  }
  // Returns amsalert's exit status and puts its output in `out`. `args` joins the command line as
  // it stands, so callers quote values with spaces themselves, as in 'Desktop Manager'; only the
  // prefix is quoted here.
  int AmsAlert(const std::string& args, std::string* out) {
    return RunCommand(landscape_->ProgramCommand("amsalert") + " --prefix " + ShellQuote(landscape_->ProgramPrefix()) +
                          " " + args,
                      out);
  }
  // amsalert's arguments for the alert data in the file `file`.
  std::string RawArgs(const std::string& file) const { return "--raw " + ShellQuote(landscape_->ProgramPath(file)); }
  // Whether the windows of the provider and the hook are there. Only the POSIX
  // backend's windows are files (its sockets in run/); under Wine amsalert's
  // answers alone tell.
  void ExpectWindows(bool there) const {
    // With the provider outside this process the method passes whatever `there` says.
    if (!host_.inProcess()) return;
    EXPECT_EQ(std::filesystem::exists(RunFile("OrvProcessWindow.OrvLDMSProvider.sock")), there);
    EXPECT_EQ(std::filesystem::exists(RunFile("LdHook.AMS.sock")), there);
  }
  // How often the main thread has taken an alert record so far, waiting up to
  // two seconds for `atLeast`.
  size_t AlertsHandled(size_t atLeast) {
    // Declared outside the loop so that the last count survives a timeout: the caller then
    // compares the real number and the failure shows it.
    size_t n = 0;
    // 200 rounds of 10 ms make the two seconds; the time spent reading the trace comes on top.
    for (int i = 0; i < 200; ++i) {
      // The whole trace is read again each round, so the count has to restart at 0; otherwise a
      // record seen in one round would be counted again in the next.
      const std::string trace = Trace();
      n = 0;
      // The newline in the search text ties a match to the start of a line, so the same words in
      // the middle of a line do not count. Going on from `p + 1` steps past the match just found.
      for (size_t p = trace.find("\nProvAlrt()"); p != std::string::npos; p = trace.find("\nProvAlrt()", p + 1)) ++n;
      // A count above `atLeast` is returned as it is, so a caller that compares for equality also
      // notices surplus records already in the trace.
      if (n >= atLeast) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return n;
  }
  std::string RunFile(const std::string& name) const { return landscape_->prefix() + "/run/" + name; }
};

// Follows one provider from its first request to its unloading. The same raw alert file is sent
// before and after Unload, so the change from exit status 0 to 1 comes from the receiver being
// gone and not from the input.
TEST_F(AlertsE2eTest, AlertsReachTheMainThreadUntilUnload) {
  Initialise();
  ExpectWindows(true);

  std::string out;
  // An alert given field by field prints "accepted", while the one sent from a file below prints
  // "reply 1"; the two outputs are not interchangeable.
  ASSERT_EQ(AmsAlert("--application 'Desktop Manager' --event 'Inventory Changed' --severity Information "
                     "--location WS-1 --now",
                     &out),
            0)
      << out;
  EXPECT_EQ(out, "accepted\n");
  const std::string raw = traceDir_.File("raw.bin");
  // The bytes are 01 06 61 62 00 05 00. The explicit length 7 is needed because the text holds
  // NULs: without it the string would end after "ab", at 4 bytes. The literal is split after \x06
  // because a hex escape would otherwise take in the letters a and b as further digits. The
  // temporary stream closes at the end of the statement, so the file is complete before amsalert
  // opens it.
  std::ofstream(raw, std::ios::binary) << std::string("\x01\x06" "ab\x00\x05\x00", 7);
  ASSERT_EQ(AmsAlert(RawArgs(raw), &out), 0) << out;
  EXPECT_EQ(out, "reply 1\n");
  // Two alerts were raised, one from fields and one of only seven bytes, and both must reach the
  // main thread. Polling allows for a trace line written after amsalert has already ended.
  EXPECT_EQ(AlertsHandled(2), 2u);

  // The sockets must go with the provider: a file left in run/ would make the next check fail.
  host_.Unload();
  ExpectWindows(false);
  EXPECT_EQ(AmsAlert(RawArgs(raw), &out), 1);
  EXPECT_EQ(AmsAlert("--event E", &out), 1);
}


// An indication as the broker received it, decoded.
struct Received {
  // Owns the bytes that `subfunction` points into. Moving a Received keeps the vector's buffer and
  // so the view; a copy's view would still point into the original's block.
  std::vector<uint8_t> block;
  protocol::Header header;
  protocol::ByteView subfunction;
  protocol::DecodedBody body;
  std::map<std::string, std::string> elements;  // cooked elements: label → value

  // Finds the first top-level field with this label, or null. It does not look inside records;
  // their labels and values are in `elements`. The pointer is valid only as long as this Received
  // is.
  const protocol::BodyField* Field(const std::string& label) const {
    for (const protocol::BodyField& f : body.fields)
      if (f.label == label) return &f;
    return nullptr;
  }
  // A missing field gives a readable mismatch in the test's output instead of a null dereference.
  std::string Text(const std::string& label) const { return Field(label) ? Field(label)->text : "(none)"; }
  // A missing field gives all ones, so a check for 0 or for a cleared bit, such as `& 0x4`, fails
  // instead of passing by accident.
  uint64_t Number(const std::string& label) const { return Field(label) ? Field(label)->number : ~0ull; }
};

// Alerts all the way to the broker: subscriptions through the loaded provider,
// alerts raised with amsalert through the hook, indications taken by the
// broker's callback.
class AlertDeliveryE2eTest : public AlertsE2eTest {
 protected:
  // Combined by OR with a subscription code to include the catch-all, as in 1, 4 or 5 with this
  // bit. With code 0, which is for one type, the provider answers 40.
  static constexpr uint32_t kAndNonPredicated = 0x80000000u;

  // Returns the result code of the subscription, or ~0u when the exchange fails, the reply does
  // not parse, its header carries an error or the code is absent. That value is none of the codes
  // the tests expect, so these cases cannot pass for an answer. The default flags of 1 ask for
  // cooked alerts, 0 for raw ones.
  uint32_t Subscribe(uint32_t code, const std::string& uid, uint32_t flags = 0x1,
                     std::optional<uint32_t> callback = std::nullopt, const protocol::Text& architecture = "IntelAMSV1") {
    broker::Exchange x;
    const protocol::Text uidText = uid.empty() ? protocol::Text() : protocol::Text(uid);
    if (!Exchange(protocol::IndicationSubscribeRequest(code, callback.value_or(host_.callbackRef()), architecture, flags,
                                                       uidText)
                      .Finish(),
                  &x))
      return ~0u;
    // There are two levels of result. A refused subscription still has return code 0 in the
    // header; its reason, such as 39 for an unknown UID, stands in the subfunction block, and that
    // is what the method returns.
    auto block = protocol::BlockView::Parse(View(x.confirmation));
    if (!block || block->header().returnCode != 0) return ~0u;
    return protocol::layout::alert::subscribe_cnf::kResultCode.GetOr(block->subfunction(), ~0u);
  }
  // Exit status 0 does not mean that an indication follows: alerts without a subscriber are raised
  // through here too, and the tests then check NoneCame.
  void Raise(const std::string& args) {
    std::string out;
    ASSERT_EQ(AmsAlert(args, &out), 0) << args << ": " << out;
  }
  // Sends the bytes exactly as given, NULs included, and accepts any length down to an empty file.
  // Each call overwrites the file of the one before, which is fine because amsalert has ended by
  // then.
  void RaiseRaw(const std::string& bytes) {
    const std::string file = traceDir_.File("alert.bin");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    std::string out;
    ASSERT_EQ(AmsAlert(RawArgs(file), &out), 0) << out;
    EXPECT_EQ(out, "reply 1\n");
  }
  // The next indication, waiting up to five seconds; nullopt when none came.
  std::optional<Received> Next(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    // A timeout and any other failure of the wait both end as nullopt, so a caller cannot tell
    // them apart.
    broker::Indication indication;
    if (!host_.WaitIndication(wait, &indication).ok()) return std::nullopt;
    Received r;
    // The bytes move into `r` before they are parsed, so that the views taken below point into the
    // buffer that is handed to the caller.
    r.block = std::move(indication.block);
    auto view = protocol::BlockView::Parse(View(r.block));
    if (!view) {
      // The failure is recorded here because nullopt alone would look like silence, and NoneCame
      // would count a broken indication as success.
      ADD_FAILURE() << "an indication whose header does not parse";
      return std::nullopt;
    }
    r.header = view->header();
    r.subfunction = view->subfunction();
    // An indication is decoded with the confirm form of the callback command. Being an EXPECT, a
    // decoding error marks the test as failed but still hands over the fields that were read.
    EXPECT_TRUE(protocol::DecodeBody(protocol::ORV_REQUIRED_SUBSYSTEM, protocol::ORV_INDICATION_CALLBACK,
                                     protocol::BodyForm::kConfirm, r.subfunction, &r.body)
                    .ok());
    // In a cooked alert each element is a record with a Label and a Value child. Fields of other
    // kinds are reached through Field instead.
    for (const protocol::BodyField& f : r.body.fields) {
      if (f.kind != protocol::FieldKind::kRecord) continue;
      // Fresh for every record, so a record lacking one of the two children gets an empty text and
      // not the one of the record before.
      std::string label, value;
      for (const protocol::BodyField& c : f.children) {
        if (c.label == "Label") label = c.text;
        if (c.label == "Value") value = c.text;
      }
      // A repeated label would overwrite the earlier value, so the size of `elements` is the
      // number of distinct labels.
      r.elements[label] = value;
    }
    return r;
  }
  // True when no indication comes within half a second.
  bool NoneCame() { return !Next(std::chrono::milliseconds(500)); }
  // An alert's own bytes as amsalert builds them.
  std::string Built(const std::string& args) {
    // With --out the alert goes to a file; this call takes the program from the build directory
    // and names no prefix.
    const std::string file = traceDir_.File("built.bin");
    std::string out;
    EXPECT_EQ(RunCommand(ShellQuote(BuildDir() + "/bin/amsalert") + " " + args + " --out " + ShellQuote(file), &out), 0);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Makes the topology known to the provider: the top-level groups and the
  // systems of the first (FS1 among them).
  void Discover() {
    // The order matters: the second request names group 1, an ID the provider has only handed out
    // once the first request has walked the top level.
    broker::Exchange x;
    ASSERT_TRUE(Exchange(protocol::DiscGetGroupsRequest(0, {0}).Finish(), &x));
    ASSERT_TRUE(Exchange(protocol::DiscGetSystemsByGroupRequest(1, {0}).Finish(), &x));
  }
};

// Checks one alert field by field, both in the fixed part and as elements. Severity, date and time
// are given as separate fields, but severity appears only as a number and the other two are joined
// into one element.
TEST_F(AlertDeliveryE2eTest, CookedIndicationCarriesTheAlertsFields) {
  Initialise();
  // The alert's location can be matched to a topology ID only after the provider has met FS1, so
  // this comes before the alert.
  Discover();
  ASSERT_EQ(Subscribe(0, "Printer Manager.Printer Offline"), 0u);
  Raise("--application 'Printer Manager' --event 'Printer Offline' --severity Major --location FS1 "
        "--ip 192.168.1.10 --ipx 00000001:00A024123456:0451 --field 106='Tray 2' --date 2026-12-16 --time 10:11:12");
  std::optional<Received> r = Next();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->header.commandId, protocol::ORV_INDICATION_CALLBACK);
  EXPECT_EQ(r->header.providerHandle, host_.handle()) << "the subscriber's handle";
  EXPECT_EQ(r->Number("Alert length"), r->subfunction.size());
  EXPECT_NE(r->Number("Alert Topology id"), 0u) << "FS1 is a known system";
  // Bit 0 is cooked and bit 1 a valid topology, together 3. Bit 2, set for alerts of no predicated
  // type, is clear.
  EXPECT_EQ(r->Number("Alert Flags"), 0x3u) << "cooked, valid topology, predicated";
  EXPECT_EQ(r->Text("Architecture Code"), "IntelAMSV1");
  EXPECT_EQ(r->Text("Alert UID"), "Printer Manager.Printer Offline");
  EXPECT_EQ(r->Text("Alert Label"), "Printer Offline");
  EXPECT_EQ(r->Number("Alert Severity"), 32u);
  // The IP address arrives with each byte in hexadecimal and without leading zeros: 192 is C0, 168
  // is A8, 1 stays 1 and 10 is A. Field 106 arrives as the Message.
  const std::map<std::string, std::string> expected = {
      {"Application Name", "Printer Manager"},
      {"Event Name", "Printer Offline"},
      {"Location", "FS1"},
      {"IP Address", "C0.A8.1.A"},
      {"IPX Address", "00000001:00A024123456:0451"},
      {"Message", "Tray 2"},
      {"Date and time", "2026-12-16T10:11:12.000"},
  };
  // The size check together with the loop over the expected labels proves that the two sets are
  // equal; the loop alone would miss an extra element.
  ASSERT_EQ(r->elements.size(), expected.size()) << "no element for the severity, date or time fields";
  for (const auto& [label, value] : expected) {
    ASSERT_TRUE(r->elements.count(label)) << label;
    // Only the first 23 characters are compared; what follows the milliseconds is left open.
    if (label == "Date and time") EXPECT_EQ(r->elements.at(label).substr(0, value.size()), value);
    else EXPECT_EQ(r->elements.at(label), value) << label;
  }
}

TEST_F(AlertDeliveryE2eTest, SeverityGoesByTheExactText) {
  Initialise();
  ASSERT_EQ(Subscribe(0, "Printer Manager.Printer Error"), 0u);
  // The match is exact: another case ("major") or a trailing space ("Critical ") gives 0, the same
  // as an empty text.
  const struct {
    const char* text;
    uint32_t severity;
  } cases[] = {{"Critical", 16}, {"Major", 32}, {"Normal", 4}, {"Information", 2}, {"major", 0}, {"Critical ", 0},
               {"", 0}};
  for (const auto& c : cases) {
    // The text is set through its field number, and ShellQuote keeps the trailing space and the
    // empty text intact on the command line.
    Raise("--application 'Printer Manager' --event 'Printer Error' --field 0x2011=" + ShellQuote(c.text));
    // Each indication is taken before the next alert is raised, which ties every result to its own
    // case.
    std::optional<Received> r = Next();
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(r->Number("Alert Severity"), c.severity) << "'" << c.text << "'";
  }
}

TEST_F(AlertDeliveryE2eTest, DateTimeElementNeedsBothWholeFields) {
  Initialise();
  ASSERT_EQ(Subscribe(0, "Printer Manager.Printer Ready"), 0u);
  const char* const cases[] = {
      "--date 2026-12-16",                          // a date without a time
      "--time 10:11:12",                            // a time without a date
      "--field 0x2005=' 16/12' --time 10:11:12",    // a date too short to read
      "--date 2026-12-16 --field 0x2004='10:11'",   // a time too short to read
  };
  for (const char* fields : cases) {
    Raise(std::string("--application 'Printer Manager' --event 'Printer Ready' ") + fields);
    std::optional<Received> r = Next();
    ASSERT_TRUE(r) << fields;
    EXPECT_EQ(r->elements.count("Date and time"), 0u) << fields;
    // A date or time that cannot be used leaves no trace: there is neither a joined element nor
    // one for the single field.
    EXPECT_EQ(r->elements.size(), 2u) << fields << ": application and event only";
  }
}

TEST_F(AlertDeliveryE2eTest, EmptyAlertGoesToTheCatchAllAsUnknown) {
  Initialise();
  ASSERT_EQ(Subscribe(1 | kAndNonPredicated, ""), 0u);
  // An alert without a single byte is still accepted and delivered; both halves of its UID fall
  // back to "Unknown".
  RaiseRaw("");
  std::optional<Received> r = Next();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text("Alert UID"), "Unknown.Unknown");
  EXPECT_EQ(r->Text("Alert Label"), "LanDesk non-predicated alert");
  EXPECT_EQ(r->Number("Alert Flags"), 0x5u) << "cooked, non-predicated, no topology";
  EXPECT_EQ(r->Number("Alert Topology id"), 0u);
  EXPECT_EQ(r->Number("Cooked Elements"), 0u);
  namespace ind = protocol::layout::alert::indication;
  // An offset counted from the start of the subfunction block. The list there gives its own
  // length, 32, though it has no elements.
  const uint32_t data = ind::kData.GetOr(r->subfunction, 0);
  EXPECT_EQ(protocol::layout::alert::cooked::kLength.GetOr(r->subfunction.From(data), 0), 32u);
  EXPECT_EQ(data + 32, r->subfunction.size()) << "the 32-byte list ends the block";
}

// With flags 0 the subscriber gets the alert's bytes unchanged behind the fixed part and the
// strings. The alert is built first, so that sent and received bytes can be compared.
TEST_F(AlertDeliveryE2eTest, RawIndicationCarriesTheAlertsBytes) {
  Initialise();
  ASSERT_EQ(Subscribe(0, "Printer Manager.Printer Error", /*flags=*/0), 0u);
  const std::string alert = Built("--application 'Printer Manager' --event 'Printer Error' --location WS-9");
  // The sizes below count on 640, so a different length has to stop the test here.
  ASSERT_EQ(alert.size(), 640u);
  RaiseRaw(alert);
  std::optional<Received> r = Next();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Number("Alert Flags"), 0x0u);
  // 48 fixed bytes; "IntelAMSV1", "Printer Manager.Printer Error" and "Printer
  // Error" as counted strings (4 + 2 per character and the NUL); the 640 bytes.
  const size_t expected = 48 + (4 + 2 * 11) + (4 + 2 * 30) + (4 + 2 * 14) + 640;
  // 48 + 26 + 64 + 32 + 640 = 810, which puts the alert's data at offset 170.
  EXPECT_EQ(r->subfunction.size(), expected);
  EXPECT_EQ(r->Number("Alert length"), expected);
  const uint32_t data = protocol::layout::alert::indication::kData.GetOr(r->subfunction, 0);
  // Must be an ASSERT: the next line reads 640 bytes from this offset through a bare pointer.
  ASSERT_EQ(data + 640, r->subfunction.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->subfunction.data()) + data, 640), alert);

  // Data shorter than an alert reaches the subscriber zero-padded to 640 bytes.
  const std::string shortAlert = alert.substr(0, 100);
  // 100 bytes are sent and 540 NULs are expected after them. The offset from the first indication
  // is used again, which the equal block size checked below allows.
  RaiseRaw(shortAlert);
  r = Next();
  ASSERT_TRUE(r);
  ASSERT_EQ(r->subfunction.size(), expected);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->subfunction.data()) + data, 640),
            shortAlert + std::string(540, '\0'));
}

TEST_F(AlertDeliveryE2eTest, SubscribeResultCodes) {
  Initialise();
  // The results are 0 for success, 38 for an architecture, 39 for a UID, 40 for a code and 41 for
  // a callback that is not accepted. A callback of nullopt stands for the fixture's registered
  // one, which keeps it apart from the real value 0 in the table.
  const struct {
    const char* what;
    uint32_t code;
    const char* uid;
    uint32_t flags;
    std::optional<uint32_t> callback;
    const char* architecture;
    uint32_t result;
  } cases[] = {
      {"one type", 0, "Printer Manager.Printer Ready", 1, std::nullopt, "IntelAMSV1", 0},
      {"every type and the catch-all", 1 | kAndNonPredicated, "", 1, std::nullopt, "IntelAMSV1", 0},
      {"an architecture", 5, "", 0, std::nullopt, "IntelAMSV1", 0},
      {"unknown architecture", 5, "", 0, std::nullopt, "OtherV2", 38},
      {"unknown architecture for a UID", 0, "Printer Manager.Printer Ready", 0, std::nullopt, "OtherV2", 38},
      {"unknown UID", 0, "Printer Manager.Printer On Fire", 1, std::nullopt, "IntelAMSV1", 39},
      {"UID in another case", 2, "printer manager.printer ready", 1, std::nullopt, "IntelAMSV1", 39},
      {"code 3", 3, "", 1, std::nullopt, "IntelAMSV1", 40},
      {"code 7", 7, "", 1, std::nullopt, "IntelAMSV1", 40},
      {"bit 31 with one type", 0 | kAndNonPredicated, "Printer Manager.Printer Ready", 1, std::nullopt, "IntelAMSV1",
       40},
      {"callback 0", 0, "Printer Manager.Printer Ready", 1, 0u, "IntelAMSV1", 41},
      {"callback never registered", 0, "Printer Manager.Printer Ready", 1, 0x7777u, "IntelAMSV1", 41},
  };
  // The cases share one provider, so accepted subscriptions stay in force for the later rows; no
  // alert is raised that could show them.
  for (const auto& c : cases)
    EXPECT_EQ(Subscribe(c.code, c.uid, c.flags, c.callback, c.architecture), c.result) << c.what;
  // 37 needs a type without cooked alerts, which the provider's table does not
  // have; the type table's own tests cover it.
}

TEST_F(AlertDeliveryE2eTest, LaterSubscriptionReplacesTheSubscriber) {
  Initialise();
  const std::string printerOffline = "--application 'Printer Manager' --event 'Printer Offline'";
  ASSERT_EQ(Subscribe(0, "Printer Manager.Printer Offline", /*flags=*/1), 0u);
  // Same type and same callback as the line before, but raw instead of cooked, so the flags of the
  // one indication tell which subscription is in force.
  ASSERT_EQ(Subscribe(0, "Printer Manager.Printer Offline", /*flags=*/0), 0u);
  Raise(printerOffline);
  std::optional<Received> r = Next();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Number("Alert Flags") & 0x1, 0u) << "the second subscription asked for raw alerts";
  EXPECT_TRUE(NoneCame()) << "one subscriber, one indication";

  // Code 2 cancels a single type by its UID.
  ASSERT_EQ(Subscribe(2, "Printer Manager.Printer Offline"), 0u);
  Raise(printerOffline);
  EXPECT_TRUE(NoneCame()) << "cancelled";
}

TEST_F(AlertDeliveryE2eTest, CatchAllTakesOnlyAlertsOfNoPredicatedType) {
  Initialise();
  // Every type of the architecture and the catch-all, then one predicated type cancelled.
  ASSERT_EQ(Subscribe(5 | kAndNonPredicated, ""), 0u);
  // Leaves the catch-all subscribed while this one type has no subscriber, the state in which an
  // alert could wrongly fall through.
  ASSERT_EQ(Subscribe(2, "Printer Manager.Printer Error"), 0u);

  Raise("--application 'Printer Manager' --event 'Printer Error'");
  EXPECT_TRUE(NoneCame()) << "a predicated type without subscriber drops its alert";

  Raise("--application 'Printer Manager' --event 'Printer Ready'");
  std::optional<Received> r = Next();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text("Alert UID"), "Printer Manager.Printer Ready");
  EXPECT_EQ(r->Number("Alert Flags") & 0x4, 0u);

  // This application is not among the provider's types, so the alert goes to the catch-all. It
  // keeps its own UID but gets the fixed label.
  Raise("--application 'Backup Agent' --event 'Tape Full'");
  r = Next();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text("Alert UID"), "Backup Agent.Tape Full");
  EXPECT_EQ(r->Text("Alert Label"), "LanDesk non-predicated alert");
  EXPECT_EQ(r->Number("Alert Flags"), 0x5u);

  // Code 4 with bit 31 cancels every type and the catch-all, so the alert that was delivered just
  // before now finds nobody.
  ASSERT_EQ(Subscribe(4 | kAndNonPredicated, ""), 0u);
  Raise("--application 'Backup Agent' --event 'Tape Full'");
  EXPECT_TRUE(NoneCame()) << "everything cancelled";
}

// Needs no Initialise, as this request is itself the first one and starts the provider.
TEST_F(AlertDeliveryE2eTest, EnumerateListsTheTwentyTwoTypes) {
  broker::Exchange x;
  ASSERT_TRUE(Exchange(protocol::IndicationEnumerateRequest().Finish(), &x));
  auto block = protocol::BlockView::Parse(View(x.confirmation));
  ASSERT_TRUE(block);
  protocol::DecodedBody body;
  ASSERT_TRUE(protocol::DecodeBody(protocol::ORV_REQUIRED_SUBSYSTEM, protocol::ORV_INDICATION_ENUMERATE,
                                   protocol::BodyForm::kConfirm, block->subfunction(), &body)
                  .ok());
  std::vector<std::pair<std::string, uint64_t>> types;
  for (const protocol::BodyField& f : body.fields) {
    if (f.kind != protocol::FieldKind::kRecord) continue;
    std::string uid;
    uint64_t flags = 0;
    for (const protocol::BodyField& c : f.children) {
      if (c.label == "Alert UID") uid = c.text;
      if (c.label == "Alert Flags") flags = c.number;
    }
    types.emplace_back(uid, flags);
  }
  // Has to stop the test on a wrong count, since front() and back() must not be called on an empty
  // vector.
  ASSERT_EQ(types.size(), 22u);
  // The order is checked as well: the catch-all "*" comes first, and it alone of the two ends has
  // bit 2 set (7 against 3).
  EXPECT_EQ(types.front(), std::make_pair(std::string("*"), uint64_t{7}));
  EXPECT_EQ(types.back(), std::make_pair(std::string("Printer Manager.Printer Not Connected"), uint64_t{3}));
}

}  // namespace
}  // namespace orv::e2e
