/*
 * Answers the two language commands by building a confirmation from a request block. Each command
 * does its whole work in its constructor: StartBlocks sets up the request and confirmation
 * objects, and the rest fills the confirmation or sets its return code. Request classes accept
 * only kWrapRequest, and confirmation classes refuse it. Both commands read the language through
 * ProviderLanguage, so the one that is listed is the one that is accepted.
 */
#include "frame/languages.h"

#include "protocol/ids.h"
#include "protocol/layout.h"

namespace orv::frame {

namespace lang = protocol::layout::lang;

std::string ProviderLanguage(const command::HandlerContext& context) {
  return context.ResourceString(kResourceLanguage);
}

OrvGetSupportedLanguagesReq::OrvGetSupportedLanguagesReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                                         uint32_t ownerFlag)
    : OrvCmd(block, mode, copyFlag, ownerFlag, command::kCmdInitialSize, command::kCmdGrowth) {
  if (mode != kWrapRequest) ReportIllegalConstruction("OrvGetSupportedLanguagesReq");
  sub_ = GetSubFuncBlock();
}

OrvGetSupportedLanguagesCnf::OrvGetSupportedLanguagesCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                         uint32_t ownerFlag)
    : OrvCmd(block, mode, copyFlag, ownerFlag, command::kCmdInitialSize, command::kCmdGrowth) {
  if (mode == kWrapRequest) ReportIllegalConstruction("OrvGetSupportedLanguagesCnf");
  // The fixed part is written whether or not the request had a subfunction
  // block, so the confirmation always has its counts in their places.
  if (mode == kStartConfirm) StartSubfunction(lang::kLanguagesFixedSize);
  sub_ = GetSubFuncBlock();
}

// A null text is treated as empty and still adds an entry. The count is raised only after the
// string has been appended, so it does not run ahead of the strings in the block.
void OrvGetSupportedLanguagesCnf::AddLanguage(const char* text) {
  const std::string counted = protocol::EncodeCountedString(protocol::AnsiToUtf16(text ? text : ""));
  Reserve(static_cast<uint32_t>(counted.size()));
  uint32_t running = subfunctionLength();
  AppendString(counted, &running, nullptr);
  const uint32_t n = lang::kNumLanguagesEnumerated.GetOr(subfunction());
  lang::kNumLanguagesEnumerated.Put(subfunction(), n + 1);
}

void OrvGetSupportedLanguagesCnf::SetCurrentLanguageIndex(uint32_t index) {
  lang::kIndexCurrentLanguage.Put(subfunction(), index);
}

OrvSetResponseLanguageReq::OrvSetResponseLanguageReq(const void* block, uint32_t mode, uint32_t copyFlag,
                                                     uint32_t ownerFlag)
    : OrvCmd(block, mode, copyFlag, ownerFlag, command::kCmdInitialSize, command::kCmdGrowth) {
  if (mode != kWrapRequest) ReportIllegalConstruction("OrvSetResponseLanguageReq");
  // Inside a constructor this virtual call reaches this class's own version, so subFuncLen is set
  // as soon as the request is wrapped.
  RebindBody();
}

void OrvSetResponseLanguageReq::RebindBody() {
  sub_ = GetSubFuncBlock();
  // With 120 bytes used and a header of 100, subFuncLen becomes 20. If nothing follows the header,
  // the field is not written.
  if (hasBuffer() && usedLength() > headerLen())
    protocol::sub::kSubFuncLen.Put(subfunction(), usedLength() - headerLen());
}

std::optional<protocol::CountedString> OrvSetResponseLanguageReq::Language() const {
  protocol::CountedString s;
  if (!protocol::ReadCountedString(subfunction(), lang::kLanguage, &s)) return std::nullopt;
  return s;
}

OrvSetResponseLanguageCnf::OrvSetResponseLanguageCnf(const void* block, uint32_t mode, uint32_t copyFlag,
                                                     uint32_t ownerFlag)
    : OrvCmd(block, mode, copyFlag, ownerFlag, command::kCmdInitialSize, command::kCmdGrowth) {
  if (mode == kWrapRequest) ReportIllegalConstruction("OrvSetResponseLanguageCnf");
  if (mode == kStartConfirm) StartSubfunction(protocol::kSubFuncHeaderSize);
  sub_ = GetSubFuncBlock();
}

OrvGetSupportedLanguages::OrvGetSupportedLanguages(const void* block, const command::HandlerContext& context) {
  if (!StartBlocks(block, &req_, &cnf_)) return;
  cnf_->AddLanguage(ProviderLanguage(context).c_str());
  cnf_->SetCurrentLanguageIndex(0);
}

OrvSetResponseLanguage::OrvSetResponseLanguage(const void* block, const command::HandlerContext& context) {
  if (!StartBlocks(block, &req_, &cnf_)) return;
  const std::u16string offered = protocol::AnsiToUtf16(ProviderLanguage(context));
  const auto wanted = req_->Language();
  // A string that cannot be read is a bad parameter, kept apart from a readable one that names
  // another language.
  if (!wanted) {
    cnf_->SetReturnCode(protocol::ORV_INVALID_PARAMETER);
    return;
  }
  // Equal when the counts are equal and every unit is, the NUL included.
  const bool equal = wanted->count == offered.size() + 1 && wanted->units == offered + u'\0';
  // With "en|US" offered (5 units), the count must be 6 and the last unit NUL; "EN|US" is answered
  // as not supported.
  cnf_->SetReturnCode(equal ? protocol::ORV_SUCCESS : protocol::ORV_LANGUAGE_NOT_SUPPORTED);
}

}  // namespace orv::frame
