// The text form of a decoded body (bodies.h), line by line, as the block dump
// prints it: each line starts with "\n" and two tabs plus one tab per nesting level;
// a field is its label padded with blanks to 17 characters, ": " and its value;
// a record is "[index]" and a row of hyphens, its fields one level deeper; a
// group (the target descriptor) is its label and ":", its fields one level deeper; flag
// names follow the value as " (a, b)" or stand one per line ("\n" tabs " name").
#ifndef ORV_PROTOCOL_BODY_FORMAT_H_
#define ORV_PROTOCOL_BODY_FORMAT_H_

#include <string>
#include <vector>

#include "protocol/bodies.h"

namespace orv::protocol {

inline constexpr size_t kBodyLabelWidth = 17;
inline constexpr const char* kPasswordMask = "********";

enum class BodyLineKind {
  kField,  // a field, a record heading or a group heading
  kName,   // one flag name on a line of its own
};

struct BodyLine {
  BodyLineKind kind;
  std::string text;  // begins with "\n"
};

// The value of a field as it follows "label: " ("n/a" for an absent string,
// "********" for a password, "x%08lX" for hex, names appended inline).
// Records and groups have no value (empty).
std::string FormatFieldValue(const BodyField& field);

// Every line of `fields`, nested fields included. Fields with inDump == false are
// left out unless `includeAll`.
std::vector<BodyLine> FormatBodyLines(const std::vector<BodyField>& fields, bool includeAll = false);

}  // namespace orv::protocol

#endif  // ORV_PROTOCOL_BODY_FORMAT_H_
