/*
 * Turns what a put or a get brought back into text for people, JSON for programs, and one failure
 * line. The three forms are worked out separately from the same outcome, so a rule changed in one
 * usually has to be changed in the others. The command prints the text or the JSON, then takes an
 * empty failure line as success and any other as the error exit status. An outcome may be partly
 * filled, as when the begin of a put sequence is refused, so the parts are tested before they are
 * read.
 */
#include "broker/tool/transfer_render.h"

#include "broker/tool/answer.h"
#include "broker/tool/file_render.h"
#include "broker/tool/render.h"
#include "protocol/ids.h"
#include "protocol/names.h"

namespace orv::broker::tool {
namespace {

using nlohmann::json;

std::string CodeText(uint32_t code) {
  return "returnCode " + std::to_string(code) + " (" + protocol::ReturnCodeMessage(code) + ")";
}

// "system 0x00000002 "ADMIN-PC"".
std::string SystemText(uint32_t systemID, const SystemNames& names) {
  std::string s = "system " + Hex32(systemID);
  // A system that is not in names is shown by its ID alone.
  if (auto it = names.find(systemID); it != names.end()) s += " " + Quoted(it->second, true);
  return s;
}

void AddName(json* j, uint32_t systemID, const SystemNames& names) {
  // Without a known name the key is left out, not set to an empty string.
  if (auto it = names.find(systemID); it != names.end()) (*j)["name"] = it->second;
}

// One system's result of a put block or a get: its ID, code, message and name.
json SystemResultJson(const TransferResult& t, const SystemNames& names) {
  json r{{"systemID", t.systemID}, {"returnCode", t.returnCode}, {"returnMessage", protocol::ReturnCodeMessage(t.returnCode)}};
  AddName(&r, t.systemID, names);
  return r;
}

// A list is shown when the systems answered (return code 0) or it holds something.
bool ShowList(const FileAnswer& a) { return a.hasBody && (a.header.returnCode == 0 || !a.transfers.empty()); }

// "47 bytes, 2026-12-16T08:45:59.570+0100, saved as out/ADMIN-PC".
std::string FetchedText(uint64_t length, const std::string& timeDate, const SavedCopy* copy) {
  std::string s = Plural(length, "byte", "bytes") + ", " + StampText(timeDate);
  // Three cases: a null copy means that no copy was tried, an empty local that it failed with the
  // reason in error, and a filled local that it was saved there.
  if (copy == nullptr) return s;
  return s + (copy->local.empty() ? ", not saved: " + copy->error : ", saved as " + Visible(copy->local));
}

void AddFetched(json* j, uint64_t length, const std::string& timeDate, const SavedCopy* copy) {
  (*j)["timeDate"] = timeDate;
  (*j)["length"] = length;
  // At most one of notSaved and savedAs is written, and neither when no copy was tried.
  if (copy == nullptr) return;
  if (copy->local.empty()) (*j)["notSaved"] = copy->error;
  else (*j)["savedAs"] = copy->local;
}

// The pointer leads into o.saved, so it holds only as long as the outcome does. RunGet makes an
// entry only for a system that answered 0 under an overall code of 0; for others this is null.
const SavedCopy* SavedFor(const GetOutcome& o, uint32_t systemID) {
  auto it = o.saved.find(systemID);
  return it == o.saved.end() ? nullptr : &it->second;
}

std::string PutFileText(const PutSent& f) {
  return Visible(f.local) + " -> " + Visible(f.target) + " (" + AttributeLetters(f.attributes) + ", " +
         StampText(f.timeStamp) + ")\n";
}

// Also gives source, the file's path in the data-file directory, which the text form leaves out.
// Paths go in unchanged here, while the text passes them through Visible.
json PutFileJson(const PutSent& f) {
  return {{"local", f.local},
          {"source", f.source},
          {"target", f.target},
          {"attributes", f.attributes},
          {"attributeNames", protocol::FileAttributeNames(f.attributes)},
          {"timeStamp", f.timeStamp}};
}

// file is null when no sent file belongs to the block; its line is then left out.
std::string PutBlockText(const FileAnswer& a, const PutSent* file, const SystemNames& names) {
  std::string s = AnswerHeadText(a.header);
  if (file != nullptr) s += PutFileText(*file);
  if (!ShowList(a)) return s;
  s += Plural(a.transfers.size(), "system", "systems") + "\n";
  for (const TransferResult& t : a.transfers) s += "  " + SystemText(t.systemID, names) + ": " + CodeText(t.returnCode) + "\n";
  return s;
}

json PutBlockJson(const FileAnswer& a, const PutSent* file, const SystemNames& names) {
  json j = AnswerHeadJson(a.header);
  if (file != nullptr) j["file"] = PutFileJson(*file);
  // Without a list the systems key is absent, which differs from an empty array: that means a body
  // came with code 0 but named no system.
  if (!ShowList(a)) return j;
  json systems = json::array();
  for (const TransferResult& t : a.transfers) systems.push_back(SystemResultJson(t, names));
  j["systems"] = std::move(systems);
  return j;
}

// Every confirmation a put took, in order.
std::vector<const FileAnswer*> PutConfirmations(const PutOutcome& o) {
  // The pointers lead into o, which must outlive the list. A put of one file has neither begin nor
  // end, so its list is the one block.
  std::vector<const FileAnswer*> all;
  if (o.begin) all.push_back(&*o.begin);
  for (const FileAnswer& b : o.blocks) all.push_back(&b);
  if (o.end) all.push_back(&*o.end);
  return all;
}

// "2 of 3 systems".
std::string SystemsOf(size_t some, size_t all) { return std::to_string(some) + " of " + Plural(all, "system", "systems"); }

}  // namespace

std::string PutText(const PutOutcome& o, const SystemNames& names) {
  std::string s;
  if (o.begin) {
    s += AnswerHeadText(o.begin->header);
    // A refused begin gives no handle worth showing, so only its head is printed.
    if (o.begin->hasBody && o.begin->header.returnCode == 0) s += "put handle: " + Hex32(o.begin->putHandle) + "\n";
  }
  // Confirmations are collected in the order the files were sent, so block i answers file i. The
  // bound keeps a block beyond the last file from reading past the list.
  for (size_t i = 0; i < o.blocks.size(); ++i)
    s += PutBlockText(o.blocks[i], i < o.files.size() ? &o.files[i] : nullptr, names);
  if (o.end) s += AnswerHeadText(o.end->header);
  return s;
}

json PutJson(const PutOutcome& o, const SystemNames& names) {
  // The first code other than 0 wins: 0, 5, 7 gives 5. Only the confirmations' own codes count, so
  // 0 here can stand above systems that failed; PutFailure counts those.
  uint32_t code = 0;
  for (const FileAnswer* a : PutConfirmations(o))
    if (code == 0) code = a->header.returnCode;
  // A sequence is reported under ORV_FILE_PUT as well, with each confirmation's own head below.
  // putHandle is 0 when there was no begin, the same value RunPut sends for a single file.
  json j{{"command", protocol::CommandName(protocol::ORV_FILE_SUBSYSTEM, protocol::ORV_FILE_PUT)},
         {"subsystem", protocol::SubsystemName(protocol::ORV_FILE_SUBSYSTEM)},
         {"returnCode", code},
         {"returnMessage", protocol::ReturnCodeMessage(code)},
         {"putHandle", o.begin ? o.begin->putHandle : 0}};
  json confirmations = json::array();
  if (o.begin) {
    json b = AnswerHeadJson(o.begin->header);
    if (o.begin->hasBody && o.begin->header.returnCode == 0) b["putHandle"] = o.begin->putHandle;
    confirmations.push_back(std::move(b));
  }
  for (size_t i = 0; i < o.blocks.size(); ++i)
    confirmations.push_back(PutBlockJson(o.blocks[i], i < o.files.size() ? &o.files[i] : nullptr, names));
  if (o.end) confirmations.push_back(AnswerHeadJson(o.end->header));
  j["confirmations"] = std::move(confirmations);
  return j;
}

std::string PutFailure(const PutOutcome& o) {
  // A refused confirmation outranks the systems' results, and its own header supplies the name, so
  // the line tells whether begin, a block or end was refused.
  for (const FileAnswer* a : PutConfirmations(o))
    if (a->header.returnCode != 0)
      return std::string(protocol::CommandName(a->header.subsystemId, a->header.commandId)) + " answered with " +
             ReturnCodeText(a->header.returnCode);
  // Counts are summed over the blocks: two files to three systems make 6 puts, and one failure
  // among them reads as 1 of 6.
  size_t failed = 0, all = 0;
  for (const FileAnswer& b : o.blocks)
    for (const TransferResult& t : b.transfers) {
      ++all;
      if (t.returnCode != 0) ++failed;
    }
  if (failed == 0) return "";
  // A put here is one file on one system.
  return "ORV_FILE_PUT: the systems answered " + std::to_string(failed) + " of " + Plural(all, "put", "puts") +
         " with a return code other than 0";
}

std::string GetText(const GetOutcome& o, const SystemNames& names) {
  const FileAnswer& a = o.answer;
  std::string s = AnswerHeadText(a.header);
  // The answer to a get-single carries length and time itself and not in a list, and the system's
  // ID comes from the request, kept in o.systemID.
  if (a.header.commandId == protocol::ORV_FILE_GET_SINGLE) {
    if (!a.hasBody || a.header.returnCode != 0) return s;
    return s + SystemText(o.systemID, names) + ": " + FetchedText(a.length, a.timeDate, SavedFor(o, o.systemID)) +
           "\n";
  }
  if (!ShowList(a)) return s;
  s += Plural(a.transfers.size(), "system", "systems") + "\n";
  for (const TransferResult& t : a.transfers) {
    s += "  " + SystemText(t.systemID, names) + ": " + CodeText(t.returnCode);
    // Length, time and copy are shown only for a system that answered 0.
    if (t.returnCode == 0) s += ", " + FetchedText(t.length, t.timeDate, SavedFor(o, t.systemID));
    s += "\n";
  }
  return s;
}

json GetJson(const GetOutcome& o, const SystemNames& names) {
  const FileAnswer& a = o.answer;
  json j = AnswerHeadJson(a.header);
  j["source"] = o.source;
  if (a.header.commandId == protocol::ORV_FILE_GET_SINGLE) {
    // Set before the return code is looked at, so a refused get-single still names its system in
    // JSON, while the text form stops after the head.
    j["systemID"] = o.systemID;
    AddName(&j, o.systemID, names);
    if (a.hasBody && a.header.returnCode == 0) AddFetched(&j, a.length, a.timeDate, SavedFor(o, o.systemID));
    return j;
  }
  if (!ShowList(a)) return j;
  json systems = json::array();
  for (const TransferResult& t : a.transfers) {
    json r = SystemResultJson(t, names);
    if (t.returnCode == 0) AddFetched(&r, t.length, t.timeDate, SavedFor(o, t.systemID));
    systems.push_back(std::move(r));
  }
  j["systems"] = std::move(systems);
  return j;
}

// Reports only the first kind of failure found: the overall code, then the systems' codes, then
// copies that could not be saved. With one failed system and one unsaved copy the line names the
// system; the copy's error appears in the printed output alone.
std::string GetFailure(const GetOutcome& o) {
  const FileAnswer& a = o.answer;
  const std::string command = protocol::CommandName(a.header.subsystemId, a.header.commandId);
  if (a.header.returnCode != 0) return command + " answered with " + ReturnCodeText(a.header.returnCode);
  size_t failed = 0;
  for (const TransferResult& t : a.transfers)
    if (t.returnCode != 0) ++failed;
  if (failed != 0)
    return command + ": " + SystemsOf(failed, a.transfers.size()) + " answered a return code other than 0";
  size_t unsaved = 0;
  // An entry with an empty local is a copy that was tried and failed; systems without an entry are
  // not counted.
  for (const auto& [id, copy] : o.saved)
    if (copy.local.empty()) ++unsaved;
  if (unsaved != 0)
    return command + ": " + std::to_string(unsaved) + (unsaved == 1 ? " copy" : " copies") + " could not be saved";
  return "";
}

}  // namespace orv::broker::tool
