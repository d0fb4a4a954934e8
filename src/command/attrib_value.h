// Value classes for discovery details.
//
// OrvAttribValue owns one attribute value record (ORV_ULONG, ORV_STRING from
// 8-bit text, or ORV_OCTET of the first n characters of a text).
// OrvSystemDetailList and OrvGroupDetailList collect the values of one detail
// record in insertion order, keeping the record's length and count; a
// confirmation class serialises a list as its 16 head bytes and then every
// record (Bytes()).
#ifndef ORV_COMMAND_ATTRIB_VALUE_H_
#define ORV_COMMAND_ATTRIB_VALUE_H_

#include <cstdint>
#include <list>
#include <string>

namespace orv::command {

class OrvAttribValue {
 public:
  OrvAttribValue(uint32_t attributeID, uint32_t value);
  // An absent or empty text gives count 1.
  OrvAttribValue(uint32_t attributeID, const char* text);
  // The first n characters of `text` as octets.
  OrvAttribValue(uint32_t attributeID, const char* text, uint32_t n);

  const std::string& record() const { return record_; }
  uint32_t length() const { return static_cast<uint32_t>(record_.size()); }

 private:
  std::string record_;
};

class OrvDetailList {
 public:
  explicit OrvDetailList(uint32_t id) : id_(id) {}
  void AddULong(uint32_t attributeID, uint32_t value) { Add(OrvAttribValue(attributeID, value)); }
  void AddString(uint32_t attributeID, const char* text) { Add(OrvAttribValue(attributeID, text)); }

  uint32_t id() const { return id_; }
  uint32_t count() const { return count_; }
  uint32_t length() const { return length_; }
  const std::list<OrvAttribValue>& values() const { return values_; }
  // The detail record: head (length, id, count, first value offset 16) and records.
  std::string Bytes() const;

 protected:
  void Add(OrvAttribValue value);

 private:
  uint32_t length_ = 16;
  uint32_t id_;
  uint32_t count_ = 0;
  std::list<OrvAttribValue> values_;
};

class OrvGroupDetailList : public OrvDetailList {
 public:
  using OrvDetailList::OrvDetailList;
};

class OrvSystemDetailList : public OrvDetailList {
 public:
  using OrvDetailList::OrvDetailList;
  void AddOctet(uint32_t attributeID, const char* text, uint32_t n) { Add(OrvAttribValue(attributeID, text, n)); }
};

}  // namespace orv::command

#endif  // ORV_COMMAND_ATTRIB_VALUE_H_
