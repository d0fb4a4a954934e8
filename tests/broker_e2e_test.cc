// The provider as a broker meets it: loaded from a prefix made by
// scripts/landscape, asked for its information block and driven with the
// language commands.
#include <gtest/gtest.h>

#include <string>

#include "protocol/block.h"
#include "protocol/ids.h"
#include "protocol/info_block.h"
#include "protocol/layout.h"
#include "protocol/requests.h"
#include "protocol/strings.h"
#include "tests/landscape_fixture.h"

namespace orv::e2e {
namespace {

using protocol::ByteView;

// Does not own the bytes: the vector must outlive the view.
ByteView View(const std::vector<uint8_t>& b) { return ByteView(b.data(), b.size()); }

// "yyyy-mm-ddThh:mm:ss.mmm+hhmm" (or "-hhmm").
bool IsDateTimeString(const std::string& s) {
  // In the pattern d stands for any digit and + for either sign; every other character has to
  // match itself. Only the shape is tested, so a month of 99 would pass.
  const std::string pattern = "dddd-dd-ddTdd:dd:dd.ddd+dddd";
  // Equal lengths, 28 characters, let one index run over both strings below.
  if (s.size() != pattern.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char p = pattern[i];
    const bool ok = p == 'd' ? (s[i] >= '0' && s[i] <= '9') : p == '+' ? (s[i] == '+' || s[i] == '-') : s[i] == p;
    if (!ok) return false;
  }
  return true;
}

class BrokerE2eTest : public LandscapeTest {};

TEST_F(BrokerE2eTest, InformationBlockDescribesTheInstalledProvider) {
  std::vector<uint8_t> block;
  Status s = host_.GetInfo(&block);
  ASSERT_TRUE(s.ok()) << s.ToString();
  protocol::InfoBlock info;
  ASSERT_TRUE(protocol::DecodeInfoBlock(View(block), &info).ok());

  // The two lengths are read straight from the header, independently of DecodeInfoBlock, and
  // compared with the bytes actually received.
  EXPECT_EQ(protocol::hdr::kOverallLen.GetOr(View(block)), block.size());
  EXPECT_EQ(protocol::hdr::kHeaderLen.GetOr(View(block)), protocol::kHeaderSize);
  EXPECT_EQ(info.provMajorVersion, 1);
  EXPECT_EQ(info.provMinorVersion, 0);
  EXPECT_EQ(info.vendorId, 3u);
  EXPECT_TRUE(IsDateTimeString(info.dateAndTime)) << info.dateAndTime;
  EXPECT_EQ(info.product, u"ORV Provider For Intel LANDesk");
  EXPECT_EQ(info.homeDir, u"C:\\Orv2Ld");  // the library's directory on the prefix's drive C:
  EXPECT_FALSE(info.copyright.empty());
  EXPECT_FALSE(info.vendor.empty());
  // The strings follow the fixed part in order; the first one at 172.
  EXPECT_EQ(info.copyrightOffset, 172u);
  // Adds up the fixed part and the four counted strings. Equality with the block's size shows that
  // there are no gaps between them and nothing after the last.
  uint32_t size = protocol::kInfoBlockFixedSize;
  for (const std::u16string* t : {&info.copyright, &info.vendor, &info.homeDir, &info.product})
    size += protocol::CountedStringSizeOf(*t);
  EXPECT_EQ(block.size(), size);

  ASSERT_EQ(info.numSubSystems, 5u);
  const uint32_t ids[] = {protocol::ORV_REQUIRED_SUBSYSTEM, 1, 2, 3, 4};
  // The entries form a chain: each gives the distance of 20 bytes to the next, and the fifth ends
  // the chain with 0.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(info.subsystems[i].subsystemId, ids[i]);
    EXPECT_EQ(info.subsystems[i].nextOffset, i < 4 ? 20u : 0u);
    EXPECT_EQ(info.subsystems[i].vendorId, 3u);
    EXPECT_EQ(info.subsystems[i].majorVersion, 1);
  }
}

TEST_F(BrokerE2eTest, SupportedLanguagesAreOneEnUs) {
  broker::Exchange x;
  ASSERT_TRUE(Exchange(protocol::GetSupportedLanguagesRequest().Finish(), &x));
  const ByteView cnf = View(x.confirmation);
  auto block = protocol::BlockView::Parse(cnf);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->header().returnCode, protocol::ORV_SUCCESS);
  // The reply has to carry the correlator of this very request, which the exchange left in `x`.
  EXPECT_EQ(block->header().correlatorId, x.correlatorId);
  EXPECT_EQ(block->header().providerHandle, host_.handle());
  EXPECT_EQ(block->header().commandId, protocol::ORV_GET_SUPPORTED_LANGUAGES);

  const ByteView sub = block->subfunction();
  EXPECT_EQ(protocol::sub::kSubFuncLen.GetOr(sub), 40u);
  // The default of 99 keeps a missing field from passing as index 0.
  EXPECT_EQ(protocol::layout::lang::kIndexCurrentLanguage.GetOr(sub, 99), 0u);
  EXPECT_EQ(protocol::layout::lang::kNumLanguagesEnumerated.GetOr(sub), 1u);
  protocol::CountedString language;
  ASSERT_TRUE(protocol::ReadCountedString(sub, protocol::layout::lang::kLanguagesFixedSize, &language));
  // The count includes the terminator: five characters of "en|US" and one NUL. text() gives the
  // string without it.
  EXPECT_EQ(language.count, 6u);
  EXPECT_EQ(language.text(), u"en|US");
}

// The comparison is exact in case and in length, and a refused language leaves the provider able
// to answer the next request.
TEST_F(BrokerE2eTest, SetLanguageAcceptsOnlyTheOfferedLanguageExactly) {
  const struct {
    std::u16string language;
    uint32_t returnCode;
  } cases[] = {
      {u"en|US", protocol::ORV_SUCCESS},
      {u"EN|us", protocol::ORV_LANGUAGE_NOT_SUPPORTED},
      {u"en|us", protocol::ORV_LANGUAGE_NOT_SUPPORTED},
      {u"fr|FR", protocol::ORV_LANGUAGE_NOT_SUPPORTED},
      {std::u16string(u"en|US\0", 6), protocol::ORV_LANGUAGE_NOT_SUPPORTED},  // count includes a second NUL
      {u"", protocol::ORV_LANGUAGE_NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    broker::Exchange x;
    // A refusal is still a successful exchange; the error stands only in the confirmation's
    // header.
    ASSERT_TRUE(Exchange(protocol::SetResponseLanguageRequest(c.language).Finish(), &x));
    const ByteView cnf = View(x.confirmation);
    EXPECT_EQ(protocol::hdr::kReturnCode.GetOr(cnf), c.returnCode) << protocol::Utf16ToUtf8(c.language);
    // The confirmation is the subfunction header alone.
    EXPECT_EQ(protocol::hdr::kOverallLen.GetOr(cnf), protocol::kHeaderSize + protocol::kSubFuncHeaderSize);
  }
}

TEST_F(BrokerE2eTest, EventLogIsWrittenBesideTheProvider) {
  broker::Exchange x;
  // Any request would do, since the provider initialises on its first one.
  ASSERT_TRUE(Exchange(protocol::GetSupportedLanguagesRequest().Finish(), &x));  // initialisation has run
  const std::string log = landscape_->ReadEventLog();
  // rfind with position 0 matches only at the start of the text, so the log must begin with this
  // line.
  EXPECT_EQ(log.rfind("Provider started.\n", 0), 0u) << log;
  EXPECT_NE(log.find("Start time:  "), std::string::npos) << log;
}

// A landscape whose console servers are not registered: the provider loads, but
// answers every block with "General Failure" and no subfunction block.
class UnregisteredConsoleE2eTest : public LandscapeTest {
 protected:
  // In a registry file a minus before the key name removes the whole key, here the one under which
  // the console's application is registered.
  LandscapeOptions Options() const override {
    return WithRegistry("[-HKEY_CLASSES_ROOT\\DTM.Application]\n");
  }
};

TEST_F(UnregisteredConsoleE2eTest, EveryRequestGetsTheFallbackReply) {
  // The six bytes travel behind the block. They must come back unchanged even in the fallback
  // reply.
  std::vector<uint8_t> request = protocol::GetSupportedLanguagesRequest().SetSlush("slush!").Finish();
  broker::Exchange x;
  ASSERT_TRUE(Exchange(request, &x));
  auto header = protocol::ReadHeader(View(x.confirmation));
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->returnCode, protocol::ORV_GENERAL_FAILURE);
  // Equal lengths mean that no subfunction block follows the header. The slush is not part of the
  // overall length, but it does count in the size of the confirmation checked next.
  EXPECT_EQ(header->overallLen, header->headerLen);
  EXPECT_EQ(x.confirmation.size(), protocol::kHeaderSize + 6);
  EXPECT_EQ(std::string(x.confirmation.begin() + protocol::kHeaderSize, x.confirmation.end()), "slush!");
  EXPECT_NE(landscape_->ReadEventLog().find("OLE error:  Could not start LANDesk's Desktop Manager.\n"),
            std::string::npos)
      << landscape_->ReadEventLog();
}

// Works without a fixture because here the load itself has to fail. The provider must stop at the
// first missing parameter and leave its full name in the log.
TEST(LandscapeE2eTest, RegistryWithoutAValueRefusesTheLoadAndSaysWhich) {
  std::unique_ptr<Landscape> landscape;
  // A value set to a minus sign is deleted, while the rest of its key stays.
  Status s = Landscape::Make(
      WithRegistry("[HKEY_LOCAL_MACHINE\\Software\\Drevik\\ORV2LD Provider]\n\"FileOps Loop Delay\"=-\n"),
      &landscape);
  ASSERT_TRUE(s.ok()) << s.ToString();
  // Declared after the landscape and therefore destroyed before it, so the host is gone before the
  // files it was loaded from.
  broker::ProviderHost host;
  s = host.Load(landscape->providerPath());
  EXPECT_EQ(s.code(), Status::kRefused) << s.ToString();
  // The whole log is compared, so any further line, such as one for a second parameter, would fail
  // the test.
  EXPECT_EQ(landscape->ReadEventLog(),
            "Provider started.\n"
            "Configuration parameter 'Software\\Drevik\\ORV2LD Provider\\FileOps Loop Delay' was not found in the "
            "Registry.\n"
            "Provider stopping.\n");
}

}  // namespace
}  // namespace orv::e2e
