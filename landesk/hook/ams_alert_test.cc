/*
 * Checks the alert builder byte by byte and the value parsers by example. Built and Padded bring
 * both sides of a comparison to the full alert size, so stray bytes after the last field are
 * caught as well. The limit tests add fields up to each bound and then one step past it. The
 * parsers that give bytes share one table, while those that give a text or a number are called one
 * by one.
 */
#include "landesk/hook/ams_alert.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orv::hook {
namespace {

// A failed Build is reported but does not stop the test, as a function that returns a value cannot
// use ASSERT.
std::vector<uint8_t> Built(const AmsAlert& alert) {
  std::array<uint8_t, kAmsAlertSize> bytes;
  EXPECT_TRUE(alert.Build(&bytes).ok());
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Lets a test write only the meaningful leading bytes; the rest is filled with the zeros Build
// must produce.
std::vector<uint8_t> Padded(std::vector<uint8_t> head) {
  head.resize(kAmsAlertSize, 0);
  return head;
}

TEST(AmsAlertTest, FieldsAreLengthPayloadIdentifier) {
  AmsAlert alert;
  ASSERT_TRUE(alert.AddText(kFieldApplicationName, "App").ok());
  ASSERT_TRUE(alert.AddText(kFieldEventName, "Ev").ok());
  ASSERT_TRUE(alert.AddText(kFieldSeverityText, "Major").ok());
  ASSERT_TRUE(alert.AddBytes(kFieldIp, {0xC0, 0xA8, 0x01, 0x0A}).ok());
  ASSERT_TRUE(alert.AddBytes(kFieldAlertId, {0x34, 0x12}).ok());
  // An empty payload is allowed: the field is then just its length, 2, and the identifier.
  ASSERT_TRUE(alert.AddBytes(0x1234, {}).ok());
  EXPECT_EQ(Built(alert), Padded({
                              0x06,                                            // six fields
                              0x06, 'A', 'p', 'p', 0x00, 0x06, 0x00,           // Application Name
                              0x05, 'E', 'v', 0x00, 0x05, 0x00,                // Event Name
                              0x08, 'M', 'a', 'j', 'o', 'r', 0x00, 0x11, 0x20,  // severity text
                              0x06, 0xC0, 0xA8, 0x01, 0x0A, 0x02, 0x40,         // IP
                              0x04, 0x34, 0x12, 0x04, 0x00,                     // Alert ID
                              0x02, 0x34, 0x12,                                 // empty payload
                          }));
  // An alert without fields still builds, as a zero count followed by zeros.
  EXPECT_EQ(Built(AmsAlert()), Padded({0x00}));
}

// What does not fit is refused, not cut: a payload over 253 bytes, a text with
// a NUL, a 128th field, fields beyond 640 bytes.
TEST(AmsAlertTest, WhatDoesNotFitIsRefused) {
  AmsAlert alert;
  // Takes 1 + 253 + 2 = 256 bytes of the alert. The three refused calls that follow must add
  // nothing, or the sums below would not hold.
  EXPECT_TRUE(alert.AddBytes(1, std::vector<uint8_t>(253, 'x')).ok());
  EXPECT_EQ(alert.AddBytes(1, std::vector<uint8_t>(254, 'x')).code(), Status::kOutOfRange);
  EXPECT_EQ(alert.AddText(1, std::string(253, 'x')).code(), Status::kOutOfRange);  // with its NUL
  EXPECT_EQ(alert.AddText(1, std::string("a\0b", 3)).code(), Status::kInvalidArgument);
  EXPECT_TRUE(alert.AddText(1, std::string(252, 'y')).ok());
  std::array<uint8_t, kAmsAlertSize> bytes;
  EXPECT_TRUE(alert.Build(&bytes).ok());  // 1 + 256 + 256
  // 124 + 3 = 127 bytes bring the total to exactly 640, which still fits.
  EXPECT_TRUE(alert.AddBytes(2, std::vector<uint8_t>(124, 'z')).ok());  // 1 + 512 + 127 = 640
  EXPECT_TRUE(alert.Build(&bytes).ok());
  // Identifier 2 is written low byte first, so 0x02 comes at 638 and 0x00 at 639, the last byte of
  // the alert.
  EXPECT_EQ(bytes[639], 0x00);  // the last identifier's high byte
  EXPECT_EQ(bytes[638], 0x02);
  // Adding succeeds although these 3 bytes make 643: the total is only checked by Build.
  EXPECT_TRUE(alert.AddBytes(3, {}).ok());
  EXPECT_EQ(alert.Build(&bytes).code(), Status::kOutOfRange);

  AmsAlert many;
  // Fields with no payload take 3 bytes, so 127 of them need 1 + 381 = 382 bytes. The next one is
  // therefore refused for the count, not for the size.
  for (int i = 0; i < 127; ++i) ASSERT_TRUE(many.AddBytes(1, {}).ok());
  EXPECT_EQ(many.AddBytes(1, {}).code(), Status::kOutOfRange);
}

TEST(AmsAlertTest, ValueFormsFromWhatAPersonTypes) {
  struct Case {
    const char* what;
    // ParseIp, ParseEthernet, ParseIpx and ParseHex have this same signature, which lets one loop
    // run them all.
    Status (*parse)(const std::string&, std::vector<uint8_t>*);
    const char* in;
    // As empty stands for refusal, a text that rightly parses to no bytes, such as an empty one
    // for ParseHex, cannot be a row here.
    std::vector<uint8_t> want;  // empty: refused
  };
  const Case cases[] = {
      {"ip", ParseIp, "192.168.1.10", {0xC0, 0xA8, 0x01, 0x0A}},
      {"ip", ParseIp, "0.0.0.0", {0, 0, 0, 0}},
      {"ip", ParseIp, "256.1.1.1", {}},
      {"ip", ParseIp, "1.2.3", {}},
      {"ip", ParseIp, "1.2.3.4.5", {}},
      {"ip", ParseIp, "1..3.4", {}},
      {"ethernet", ParseEthernet, "00:A0:24:12:34:56", {0x00, 0xA0, 0x24, 0x12, 0x34, 0x56}},
      {"ethernet", ParseEthernet, "00-a0-24-12-34-56", {0x00, 0xA0, 0x24, 0x12, 0x34, 0x56}},
      {"ethernet", ParseEthernet, "00:A0:24:12:34", {}},
      {"ethernet", ParseEthernet, "00:A0:24:12:34:5G", {}},
      {"ipx", ParseIpx, "00000001:00A024123456:0451",
       {0x00, 0x00, 0x00, 0x01, 0x00, 0xA0, 0x24, 0x12, 0x34, 0x56, 0x04, 0x51}},
      {"ipx", ParseIpx, "00000001-00A024123456-0451", {}},
      {"ipx", ParseIpx, "0000001:00A024123456:0451", {}},
      {"hex", ParseHex, "de ad:BE EF", {0xDE, 0xAD, 0xBE, 0xEF}},
      {"hex", ParseHex, "abc", {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    const Status s = c.parse(c.in, &out);
    // For a refused text only the status is compared, not what `out` holds.
    if (c.want.empty()) {
      EXPECT_EQ(s.code(), Status::kInvalidArgument) << c.what << " " << c.in;
    } else {
      EXPECT_TRUE(s.ok()) << c.what << " " << c.in;
      EXPECT_EQ(out, c.want) << c.what << " " << c.in;
    }
  }
}

// The date text puts day, month and year where the converter reads them:
// characters 1-2, 4-5 and 7-10.
TEST(AmsAlertTest, DateTimeAndSeverityTexts) {
  std::string text;
  ASSERT_TRUE(ParseDate("2026-12-01", &text).ok());
  EXPECT_EQ(text, " 01/12/2026");
  // Picks the parts out by position and joins them as year, month, day, so a swapped day and month
  // would show.
  EXPECT_EQ(text.substr(7, 4) + text.substr(4, 2) + text.substr(1, 2), "20261201");
  // In turn: month too high, day zero, short year, wrong separator, and a text of the right length
  // with its second dash out of place.
  for (const char* bad : {"2026-13-01", "2026-12-00", "26-12-01", "2026/12/01", "2026-1-011"})
    EXPECT_EQ(ParseDate(bad, &text).code(), Status::kInvalidArgument) << bad;
  ASSERT_TRUE(ParseTime("09:04:07", &text).ok());
  EXPECT_EQ(text, "09:04:07");
  // Hour and minute one past their range, a one-digit hour, and wrong separators.
  for (const char* bad : {"24:00:00", "09:60:00", "9:04:07", "09-04-07"})
    EXPECT_EQ(ParseTime(bad, &text).code(), Status::kInvalidArgument) << bad;
  ASSERT_TRUE(ParseSeverity("critical", &text).ok());
  EXPECT_EQ(text, "Critical");
  // The result has the spelling of the list, not the case that was typed.
  ASSERT_TRUE(ParseSeverity("INFORMATION", &text).ok());
  EXPECT_EQ(text, "Information");
  EXPECT_EQ(ParseSeverity("Minor", &text).code(), Status::kInvalidArgument);
  uint32_t n = 0;
  ASSERT_TRUE(ParseNumber("0x2011", 0xFFFF, &n).ok());
  EXPECT_EQ(n, 0x2011u);
  ASSERT_TRUE(ParseNumber("301", 0xFFFF, &n).ok());
  EXPECT_EQ(n, 301u);
  // One above the limit of 65535, so the bound itself is tested and not only the digits.
  EXPECT_EQ(ParseNumber("65536", 0xFFFF, &n).code(), Status::kInvalidArgument);
  // A prefix without digits is no number, and neither is one with a letter after decimal digits.
  EXPECT_EQ(ParseNumber("0x", 0xFFFF, &n).code(), Status::kInvalidArgument);
  EXPECT_EQ(ParseNumber("12a", 0xFFFF, &n).code(), Status::kInvalidArgument);
}

}  // namespace
}  // namespace orv::hook
