// The language commands of the Required subsystem: ORV_GET_SUPPORTED_LANGUAGES
// and ORV_SET_RESPONSE_LANGUAGE. The provider offers one language, its string
// resource 2005 ("en|US"), and accepts a choice only of that language
// (case-sensitive, whole counted string). Nothing is stored.
#ifndef ORV_FRAME_LANGUAGES_H_
#define ORV_FRAME_LANGUAGES_H_

#include <optional>

#include "frame/disc_callback.h"
#include "frame/orv_cmd.h"
#include "protocol/strings.h"

namespace orv::frame {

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
  explicit OrvGetSupportedLanguages(const void* requestBlock);

 private:
  OrvGetSupportedLanguagesReq* req_;
  OrvGetSupportedLanguagesCnf* cnf_;
};

class OrvSetResponseLanguage : public DiscCallback {
 public:
  explicit OrvSetResponseLanguage(const void* requestBlock);

 private:
  OrvSetResponseLanguageReq* req_;
  OrvSetResponseLanguageCnf* cnf_;
};

// The provider's language text (string resource 2005).
std::string ProviderLanguage();

}  // namespace orv::frame

#endif  // ORV_FRAME_LANGUAGES_H_
