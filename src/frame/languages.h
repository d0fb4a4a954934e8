// The language commands of the Required subsystem: ORV_GET_SUPPORTED_LANGUAGES
// and ORV_SET_RESPONSE_LANGUAGE. The provider offers one language, its string
// resource 2005 ("en|US"), and accepts a choice only of that language
// (case-sensitive, whole counted string). Nothing is stored.
#ifndef ORV_FRAME_LANGUAGES_H_
#define ORV_FRAME_LANGUAGES_H_

#include <optional>

#include "command/disc_callback.h"
#include "command/handler_context.h"
#include "command/orv_cmd.h"
#include "protocol/strings.h"

namespace orv::frame {

using command::DiscCallback;
using command::OrvCmd;

// The string resource that holds the provider's one language.
inline constexpr uint32_t kResourceLanguage = 2005;

class OrvGetSupportedLanguagesReq : public OrvCmd {
 public:
  OrvGetSupportedLanguagesReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void RebindBody() override { sub_ = GetSubFuncBlock(); }

 private:
  uint8_t* sub_ = nullptr;
};

class OrvGetSupportedLanguagesCnf : public OrvCmd {
 public:
  OrvGetSupportedLanguagesCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void RebindBody() override { sub_ = GetSubFuncBlock(); }
  // Appends `text` as a counted string and counts it.
  void AddLanguage(const char* text);
  void SetCurrentLanguageIndex(uint32_t index);

 private:
  uint8_t* sub_ = nullptr;
};

class OrvSetResponseLanguageReq : public OrvCmd {
 public:
  OrvSetResponseLanguageReq(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  // Also makes the block's subFuncLen agree with its overallLen.
  void RebindBody() override;
  // The requested language; nullopt when it reaches outside the block.
  std::optional<protocol::CountedString> Language() const;

 private:
  uint8_t* sub_ = nullptr;
};

class OrvSetResponseLanguageCnf : public OrvCmd {
 public:
  OrvSetResponseLanguageCnf(const void* block, uint32_t mode, uint32_t copyFlag, uint32_t ownerFlag);
  void RebindBody() override { sub_ = GetSubFuncBlock(); }

 private:
  uint8_t* sub_ = nullptr;
};

class OrvGetSupportedLanguages : public DiscCallback {
 public:
  OrvGetSupportedLanguages(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvGetSupportedLanguagesReq* req_;
  OrvGetSupportedLanguagesCnf* cnf_;
};

class OrvSetResponseLanguage : public DiscCallback {
 public:
  OrvSetResponseLanguage(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvSetResponseLanguageReq* req_;
  OrvSetResponseLanguageCnf* cnf_;
};

// The provider's language text (string resource 2005 of the context's module).
std::string ProviderLanguage(const command::HandlerContext& context);

}  // namespace orv::frame

#endif  // ORV_FRAME_LANGUAGES_H_
