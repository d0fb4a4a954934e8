/*
 * Calls members of the console's automation objects by dispatch ID and turns the outcome into a
 * Status and a plain value. A public function chooses ID and call kind, and in most cases goes
 * through CallText, CallInt or CallObject, which share Call() for the null check, the invocation
 * and the failure report. Nothing is kept between calls: objects come from the caller, and those
 * returned by one function serve as input to another, as NodeCollection() does for FindNode(). A
 * successful Status covers the call only, so a returned object can still be null.
 */
#include "discovery/console_access.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "diag/trace.h"
#include "protocol/strings.h"

namespace orv::discovery::console {

namespace {

using platform::DISPATCH_METHOD;
using platform::DISPATCH_PROPERTYGET;
using platform::DISPID;
using platform::HRESULT;
using platform::Variant;

// The members the provider calls, by dispatch ID.
// Desktop Manager node collection and nodes.
constexpr DISPID kNodeItem = 0;
constexpr DISPID kNodeCollection = 0x6001010E;
constexpr DISPID kNodeName = 0x60010016;
constexpr DISPID kAgentFlag = 0x6001030A;
constexpr DISPID kNamedValue = 0x60010130;
constexpr DISPID kIpxAddress = 0x60010320;
constexpr DISPID kTcpAddress = 0x60010350;
constexpr DISPID kNetbiosAddress = 0x600103B0;
constexpr DISPID kRunApplication = 0x6001017A;
// Software Distribution Console group list, entries and finders.
constexpr DISPID kGroupItem = 0x10005;
constexpr DISPID kGroupCount = 0x10006;
constexpr DISPID kEntryDone = 0x10007;
constexpr DISPID kMemberCount = 0x1000A;
constexpr DISPID kMember = 0x10009;
constexpr DISPID kName = 0x10004;
// The same number as kGroupItem and kFind. A dispatch ID has meaning only for the object it is
// used on, so the caller must pass the right kind of object; the ID cannot tell them apart.
constexpr DISPID kAddress = 0x10005;
constexpr DISPID kFind = 0x10005;

constexpr uint32_t kTraceCategory = 0x80;

// The fixed text takes 41 characters and the longest member name used here 19, so 60 of the 96
// bytes are filled; snprintf would cut a longer name. The cast prints a negative HRESULT as its
// eight hexadecimal digits, such as 0x80004005.
Status Failed(const char* member, HRESULT hr) {
  char text[96];
  snprintf(text, sizeof text, "console call %s failed (HRESULT 0x%08" PRIx32 ")", member, static_cast<uint32_t>(hr));
  ORV_TRACE(0x1, kTraceCategory, "\nError: %s", text);
  return Status::IoError(text);
}

// Gives Unavailable where Failed() gives IoError, so a caller can tell a null object from a call
// that was made and went wrong.
Status Missing(const char* member) {
  ORV_TRACE(0x1, kTraceCategory, "\nError: console call %s on no object", member);
  return Status::Unavailable(std::string("console call ") + member + " on no object");
}

// One call; `member` names it in failures.
Status Call(const DispatchPtr& obj, const char* member, DISPID id, uint16_t kind, std::vector<Variant> args,
            Variant* result) {
  if (!obj) return Missing(member);
  HRESULT hr = platform::Invoke(obj, id, kind, args, result);
  if (!platform::Succeeded(hr)) return Failed(member, hr);
  return Status::Ok();
}

// A result that is not a string gives empty text and still Ok. If the call fails, *text is left as
// it was.
Status CallText(const DispatchPtr& obj, const char* member, DISPID id, uint16_t kind, std::vector<Variant> args,
                std::string* text) {
  Variant r;
  Status s = Call(obj, member, id, kind, std::move(args), &r);
  if (!s.ok()) return s;
  *text = r.vt() == platform::VT_BSTR ? protocol::Utf16ToAnsi(r.bstr()) : std::string();
  return s;
}

Status CallInt(const DispatchPtr& obj, const char* member, DISPID id, uint16_t kind, int32_t* value) {
  Variant r;
  Status s = Call(obj, member, id, kind, {}, &r);
  if (!s.ok()) return s;
  *value = r.intValue();
  return s;
}

// A result that holds no object gives a null pointer with Ok, so callers must test *out as well as
// the Status. Passing that null on to another function here yields Unavailable.
Status CallObject(const DispatchPtr& obj, const char* member, DISPID id, uint16_t kind, std::vector<Variant> args,
                  DispatchPtr* out) {
  Variant r;
  Status s = Call(obj, member, id, kind, std::move(args), &r);
  if (!s.ok()) return s;
  *out = r.vt() == platform::VT_DISPATCH ? r.dispatch() : DispatchPtr();
  return s;
}

// An index argument: a 16-bit integer counting from 1.
Status IndexArg(const char* member, int32_t index, Variant* arg) {
  // Checked before the narrowing below, since 32768 does not fit in 16 bits and would typically
  // turn into -32768. Accepted are 1 to 32767.
  if (index < 1 || index > std::numeric_limits<int16_t>::max()) {
    ORV_TRACE(0x1, kTraceCategory, "\nError: console call %s with index %d beyond a 16-bit index", member,
              static_cast<int>(index));
    return Status::OutOfRange(std::string("console call ") + member + " index " + std::to_string(index));
  }
  *arg = Variant::I2(static_cast<int16_t>(index));
  return Status::Ok();
}

Variant Key(const std::string& text) { return Variant::Bstr(protocol::AnsiToUtf16(text)); }

}  // namespace

Status GroupCount(const DispatchPtr& groupList, int32_t* count) {
  return CallInt(groupList, "GroupList.Count", kGroupCount, DISPATCH_METHOD, count);
}

// The index is checked before the object, so a bad index gives OutOfRange even when groupList is
// null.
Status GroupItem(const DispatchPtr& groupList, int32_t index, DispatchPtr* entry) {
  Variant arg;
  Status s = IndexArg("GroupList.Item", index, &arg);
  if (!s.ok()) return s;
  return CallObject(groupList, "GroupList.Item", kGroupItem, DISPATCH_METHOD, {arg}, entry);
}

// The member's result is dropped; only the success of the call is reported.
Status EntryDone(const DispatchPtr& groupList) {
  Variant r;
  return Call(groupList, "GroupList.EntryDone", kEntryDone, DISPATCH_METHOD, {}, &r);
}

Status MemberCount(const DispatchPtr& entry, int32_t* count) {
  return CallInt(entry, "Entry.MemberCount", kMemberCount, DISPATCH_PROPERTYGET, count);
}

Status Member(const DispatchPtr& entry, int32_t index, DispatchPtr* member) {
  Variant arg;
  Status s = IndexArg("Entry.Member", index, &arg);
  if (!s.ok()) return s;
  return CallObject(entry, "Entry.Member", kMember, DISPATCH_METHOD, {arg}, member);
}

Status Name(const DispatchPtr& entry, std::string* name) {
  return CallText(entry, "Entry.Name", kName, DISPATCH_PROPERTYGET, {}, name);
}

Status Address(const DispatchPtr& entry, std::string* address) {
  return CallText(entry, "Entry.Address", kAddress, DISPATCH_PROPERTYGET, {}, address);
}

// Has no fixed dispatch ID: the entry is asked for the ID by name, which is then used for the
// call.
Status TypeName(const DispatchPtr& entry, std::string* typeName) {
  // Cleared first because an unresolved name returns Ok without writing the output again.
  typeName->clear();
  // Call() has its own null check, but GetIDsOfNames() below uses the object before that is
  // reached.
  if (!entry) return Missing("Entry.TypeName");
  DISPID id = 0;
  // A name the entry cannot resolve gives the empty type name.
  if (!platform::Succeeded(entry->GetIDsOfNames(u"TypeName", &id))) return Status::Ok();
  return CallText(entry, "Entry.TypeName", id, DISPATCH_METHOD, {}, typeName);
}

Status Find(const DispatchPtr& finder, const std::string& address, DispatchPtr* entry) {
  return CallObject(finder, "Finder.Find", kFind, DISPATCH_METHOD, {Key(address)}, entry);
}

Status NodeCollection(const DispatchPtr& desktopManager, DispatchPtr* nodes) {
  return CallObject(desktopManager, "Application.Nodes", kNodeCollection, DISPATCH_PROPERTYGET, {}, nodes);
}

// ID 0 is the default member in automation; here it takes the address as a string key instead of a
// 16-bit index.
Status FindNode(const DispatchPtr& nodeCollection, const std::string& address, DispatchPtr* node) {
  return CallObject(nodeCollection, "Nodes.Item", kNodeItem, DISPATCH_PROPERTYGET, {Key(address)}, node);
}

Status NodeName(const DispatchPtr& node, std::string* name) {
  return CallText(node, "Node.Name", kNodeName, DISPATCH_PROPERTYGET, {}, name);
}

Status AgentFlag(const DispatchPtr& node, int32_t* flag) {
  return CallInt(node, "Node.AgentFlag", kAgentFlag, DISPATCH_PROPERTYGET, flag);
}

// Empty text with Ok can mean an empty value or a result that was not a string.
Status NamedValue(const DispatchPtr& node, const std::string& valueName, std::string* value) {
  return CallText(node, "Node.Value", kNamedValue, DISPATCH_METHOD, {Key(valueName)}, value);
}

Status IpxAddress(const DispatchPtr& node, std::string* address) {
  return CallText(node, "Node.IPXAddress", kIpxAddress, DISPATCH_PROPERTYGET, {}, address);
}

Status TcpAddress(const DispatchPtr& node, std::string* address) {
  return CallText(node, "Node.TCPIPAddress", kTcpAddress, DISPATCH_PROPERTYGET, {}, address);
}

Status NetbiosAddress(const DispatchPtr& node, std::string* address) {
  return CallText(node, "Node.NetBIOSAddress", kNetbiosAddress, DISPATCH_PROPERTYGET, {}, address);
}

// Two answers come back: the Status says whether the call went through, *started what the console
// replied. On failure *started is not written, so read it only after Ok.
Status RunApplication(const DispatchPtr& node, const std::string& commandLine, bool* started) {
  Variant r;
  Status s = Call(node, "Node.RunApplication", kRunApplication, DISPATCH_METHOD, {Key(commandLine)}, &r);
  if (!s.ok()) return s;
  *started = r.boolValue();
  return s;
}

}  // namespace orv::discovery::console
