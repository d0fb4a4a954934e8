// Bodies of the two language commands of the Required subsystem.
//   ORV_GET_SUPPORTED_LANGUAGES confirmation: indexCurrentLanguage (16),
//     numLanguagesEnumerated (20), then the languages as counted strings back to
//     back from 24 (no offsets).
//   ORV_SET_RESPONSE_LANGUAGE request: the wanted language as a counted string
//     held directly at 16. Its confirmation is the subfunction header alone.
#ifndef ORV_PROTOCOL_LANGUAGE_LAYOUT_H_
#define ORV_PROTOCOL_LANGUAGE_LAYOUT_H_

#include <cstdint>

#include "protocol/le.h"

namespace orv::protocol::lang {

inline constexpr Field<uint32_t> kIndexCurrentLanguage{16};
inline constexpr Field<uint32_t> kNumLanguagesEnumerated{20};
inline constexpr uint32_t kLanguagesFixedSize = 24;
inline constexpr uint32_t kRequestedLanguage = 16;
inline constexpr uint32_t kSetLanguageCnfSize = 16;

}  // namespace orv::protocol::lang

#endif  // ORV_PROTOCOL_LANGUAGE_LAYOUT_H_
