// amsalert: builds an Intel AMS alert and raises it on the machine (the prefix)
// through the alert hook, or sends given bytes straight to the provider's
// window (--raw). docs/alerts.md describes it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "landesk/hook/ams_alert.h"
#include "landesk/hook/hook_window.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/process_environment.h"
#include "platform/window.h"

namespace {

using orv::Status;
using namespace orv::hook;

// Printed on --help and after every command line error. An option added to AddField also has to be
// listed here and in main's chain of option names.
const char kUsage[] =
    "usage: amsalert [--prefix PREFIX] FIELD...          raise an alert through the alert hook\n"
    "       amsalert [--prefix PREFIX] --raw FILE        send FILE's bytes (at most 640; '-' is standard\n"
    "                                                    input) to the provider's window as they are\n"
    "       amsalert FIELD... --out FILE                 write the alert's 640 bytes to FILE ('-' is\n"
    "                                                    standard output) instead of raising it\n"
    "       amsalert --help                              this text\n"
    "\n"
    "PREFIX is the machine (default $ORV_PREFIX, else ~/.orv2ld). Fields, written in the order given:\n"
    "  --application TEXT        Application Name (6)\n"
    "  --event TEXT              Event Name (5)\n"
    "  --severity LEVEL          Critical, Major, Normal or Information (0x2011)\n"
    "  --location TEXT           Location (3)\n"
    "  --alert-server TEXT       Alert Server (301)\n"
    "  --alert-id N              Alert ID (4), 0..65535\n"
    "  --date yyyy-mm-dd         Date of Alert (0x2005), written \" dd/mm/yyyy\"\n"
    "  --time hh:mm:ss           Time of Alert (0x2004)\n"
    "  --now                     the local date and time now, as --date and --time\n"
    "  --ip a.b.c.d              IP Address (0x4002)\n"
    "  --ipx NNNNNNNN:NNNNNNNNNNNN:NNNN   IPX Address (0x4001): network, node, socket in hex\n"
    "  --ethernet xx:xx:xx:xx:xx:xx      Ethernet Address (0x4000)\n"
    "  --field ID=TEXT           any field by identifier (decimal or 0x...), a text\n"
    "  --field-hex ID=HEX        any field by identifier, bytes in hex\n"
    "\n"
    "Exit status: 0 the provider accepted the alert (--raw: the window answered; --out: written),\n"
    "1 no hook or window answered or the alert was not accepted, 2 a wrong command line.\n";

// For a wrong command line, including field values that do not parse or fit: message and help go
// to standard error, status 2.
int Usage(const std::string& message) {
  std::fprintf(stderr, "amsalert: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// For a well-formed command that could not be carried out: the message alone, status 1.
int Fail(const std::string& message) {
  std::fprintf(stderr, "amsalert: %s\n", message.c_str());
  return 1;
}

// The last two decimal digits with a leading zero, so 7 gives "07", as ParseDate and ParseTime
// require.
std::string TwoDigits(int v) { return std::string(1, static_cast<char>('0' + v / 10 % 10)) + char('0' + v % 10); }

// One field option and its value onto `alert`.
Status AddField(const std::string& option, const std::string& value, AmsAlert* alert) {
  std::string text;
  std::vector<uint8_t> bytes;
  Status s;
  // Plain texts go in as typed; AddText refuses those that are too long or hold a NUL.
  if (option == "--application") return alert->AddText(kFieldApplicationName, value);
  if (option == "--event") return alert->AddText(kFieldEventName, value);
  if (option == "--location") return alert->AddText(kFieldLocation, value);
  if (option == "--alert-server") return alert->AddText(kFieldAlertServer, value);
  if (option == "--severity") {
    // The parser's own spelling is stored, so "critical" is sent as "Critical".
    if (!(s = ParseSeverity(value, &text)).ok()) return s;
    return alert->AddText(kFieldSeverityText, text);
  }
  if (option == "--date") {
    if (!(s = ParseDate(value, &text)).ok()) return s;
    return alert->AddText(kFieldDate, text);
  }
  if (option == "--time") {
    if (!(s = ParseTime(value, &text)).ok()) return s;
    return alert->AddText(kFieldTime, text);
  }
  if (option == "--alert-id") {
    uint32_t id = 0;
    if (!(s = ParseNumber(value, 0xFFFF, &id)).ok()) return s;
    // Low byte first: 4660 is 0x1234 and gives 0x34, 0x12. The limit 0xFFFF above makes sure the
    // high part fits one byte.
    return alert->AddBytes(kFieldAlertId, {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8)});
  }
  if (option == "--ip" || option == "--ipx" || option == "--ethernet") {
    s = option == "--ip" ? ParseIp(value, &bytes) : option == "--ipx" ? ParseIpx(value, &bytes)
                                                                       : ParseEthernet(value, &bytes);
    if (!s.ok()) return s;
    return alert->AddBytes(option == "--ip" ? kFieldIp : option == "--ipx" ? kFieldIpx : kFieldEthernet, bytes);
  }
  // --field / --field-hex: ID=VALUE
  const size_t eq = value.find('=');
  if (eq == std::string::npos) return Status::InvalidArgument(option + " takes ID=VALUE");
  uint32_t id = 0;
  if (!(s = ParseNumber(value.substr(0, eq), 0xFFFF, &id)).ok()) return s;
  if (option == "--field") return alert->AddText(static_cast<uint16_t>(id), value.substr(eq + 1));
  if (!(s = ParseHex(value.substr(eq + 1), &bytes)).ok()) return s;
  return alert->AddBytes(static_cast<uint16_t>(id), bytes);
}

// "-" reads standard input to its end. An empty input is not an error and gives an empty string.
bool ReadInput(const std::string& file, std::string* out) {
  if (file != "-") return orv::platform::Env::Current()->ReadFileToString(file, out).ok();
  out->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  return !std::cin.bad();
}

bool WriteOutput(const std::string& file, const std::array<uint8_t, kAmsAlertSize>& bytes) {
  const std::string data(bytes.begin(), bytes.end());
  if (file == "-") {
    std::cout.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Flushed before the state is tested, so an error on the way out shows in the result.
    std::cout.flush();
    return static_cast<bool>(std::cout);
  }
  std::unique_ptr<orv::platform::WritableFile> f;
  // The && chain stops at the first failure, so `f` is used only once it has been opened. Close is
  // checked too, because buffered data may fail only then.
  return orv::platform::Env::Current()
             ->NewWritableFile(file, orv::platform::Env::OpenMode::kTruncate, &f)
             .ok() &&
         f->Append(data).ok() && f->Close().ok();
}

}  // namespace

// Reads all options first, adding fields to the alert as they come, and then does one of three
// things: sends raw bytes to the provider's window, writes the built alert to a file, or sends it
// to the hook's window. Nothing is sent or written until the whole command line has been accepted.
int main(int argc, char** argv) {
  // --raw - and --out - carry the alert's bytes as they are.
  orv::platform::UseBinaryStandardStreams();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("nothing to do");
  std::string prefix, raw, out;
  // Separate flags record that an option was given, since its value may be an empty string.
  bool haveRaw = false, haveOut = false;
  AmsAlert alert;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i], value;
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Takes no value, so it is handled before the code that looks for one.
    if (option == "--now") {
      // The clock is read once, so date and time belong to the same moment even around midnight.
      const auto now = orv::platform::ToLocalTime(orv::platform::Env::Current()->Now());
      const std::string date = std::to_string(now.year) + "-" + TwoDigits(now.month) + "-" + TwoDigits(now.day);
      const std::string time = TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
      // Goes through the same parsers as typed values, so both ways give the same field form. The
      // date always comes before the time.
      Status s = AddField("--date", date, &alert);
      if (s.ok()) s = AddField("--time", time, &alert);
      if (!s.ok()) return Usage(s.message());
      continue;
    }
    if (option.rfind("--", 0) != 0) return Usage("unexpected argument '" + option + "'");
    // Both "--event=Text" and "--event Text" work. Only the first '=' separates, so
    // "--field=5=Text" keeps "5=Text" as its value.
    const size_t eq = option.find('=');
    if (eq != std::string::npos) {
      value = option.substr(eq + 1);
      option = option.substr(0, eq);
    } else if (i + 1 < args.size()) {
      // Moves past the value so the loop does not read it as an option. It is taken as it is, even
      // when it starts with "--".
      value = args[++i];
    } else {
      return Usage(option + " needs a value");
    }
    if (option == "--prefix") {
      if (value.empty()) return Usage("--prefix needs a folder");
      // A repeated --prefix, --raw or --out replaces the earlier value, while a repeated field
      // option adds another field.
      prefix = value;
    } else if (option == "--raw") {
      haveRaw = true;
      raw = value;
    } else if (option == "--out") {
      haveOut = true;
      out = value;
    } else if (option == "--application" || option == "--event" || option == "--severity" ||
               option == "--location" || option == "--alert-server" || option == "--alert-id" ||
               option == "--date" || option == "--time" || option == "--ip" || option == "--ipx" ||
               option == "--ethernet" || option == "--field" || option == "--field-hex") {
      Status s = AddField(option, value, &alert);
      if (!s.ok()) return Usage(s.message());
    } else {
      return Usage("unknown option " + option);
    }
  }
  // Checked after the loop so that the order of the options does not matter.
  if (haveRaw && (haveOut || alert.fieldCount() > 0)) return Usage("--raw takes no fields and no --out");
  // Must come before the window calls below, which look for the window of the machine that
  // ORV_PREFIX names. Without --prefix the variable stays as it is.
  if (!prefix.empty() && !orv::platform::SetEnvironmentValue("ORV_PREFIX", prefix))
    return Usage("cannot use the prefix " + prefix);

  if (haveRaw) {
    std::string bytes;
    if (!ReadInput(raw, &bytes)) return Usage("cannot read " + raw);
    // Longer input is cut to the size of an alert; shorter input is sent at its own length,
    // without padding.
    if (bytes.size() > kAmsAlertSize) bytes.resize(kAmsAlertSize);
    intptr_t reply = 0;
    Status s = orv::platform::SendCopyData(kProviderWindowClass, kProviderWindowName, 0, bytes.data(), bytes.size(),
                                           &reply);
    if (!s.ok()) return Fail("no provider window answered: " + s.ToString());
    // Any reply counts as success here, and its value is only printed. The hook's way below
    // requires the reply 1.
    std::printf("reply %ld\n", static_cast<long>(reply));
    return 0;
  }

  std::array<uint8_t, kAmsAlertSize> bytes;
  // Fields that together exceed the alert's size are a command line error, so this ends with
  // status 2.
  if (Status s = alert.Build(&bytes); !s.ok()) return Usage(s.message());
  // Returns before any window is looked for, so --out works without a running hook.
  if (haveOut) {
    if (!WriteOutput(out, bytes)) return Fail("cannot write " + out);
    return 0;
  }
  intptr_t reply = 0;
  // Waits one second longer than kForwardTimeout, so a hook that spends that whole time forwarding
  // can still answer.
  Status s = orv::platform::SendCopyData(kHookWindowClass, kHookWindowName, 0, bytes.data(), bytes.size(), &reply,
                                         kForwardTimeout + std::chrono::seconds(1));
  if (!s.ok()) return Fail("no alert hook answered: " + s.ToString());
  // The hook was reached but did not report acceptance. The result goes to standard output, unlike
  // the errors, and the status is 1.
  if (reply != 1) {
    std::printf("not accepted (reply %ld)\n", static_cast<long>(reply));
    return 1;
  }
  std::printf("accepted\n");
  return 0;
}
