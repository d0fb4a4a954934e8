#include "landesk/console/sd_console.h"

#include <span>
#include <utility>

#include "landesk/console/dispids.h"
#include "platform/dispatch_object.h"
#include "protocol/strings.h"

namespace orv::console {

namespace {

using platform::DISP_E_BADINDEX;
using platform::DispatchObject;
using platform::DispatchPtr;
using platform::HRESULT;
using platform::MemberKind;
using platform::Variant;
using platform::VT_BSTR;
using platform::VT_I2;

// A group, server or workstation. Every entry answers every member: a
// workstation has no members, a group has an empty address.
class Entry : public DispatchObject {
 public:
  Entry(std::shared_ptr<const ConsoleModel> model, const ConsoleModel::Entry* entry)
      : model_(std::move(model)), entry_(entry) {}

 protected:
  const MemberTable& members() const override {
    static const MemberTable table = {
        {dispid::kTypeName, u"TypeName", MemberKind::kMethod, {}, Bind(&Entry::TypeName)},
        {dispid::kName, u"Name", MemberKind::kPropertyGet, {}, Bind(&Entry::Name)},
        {dispid::kAddress, u"Address", MemberKind::kPropertyGet, {}, Bind(&Entry::Address)},
        {dispid::kMember, u"Member", MemberKind::kMethod, {VT_I2}, Bind(&Entry::Member)},
        {dispid::kMemberCount, u"MemberCount", MemberKind::kPropertyGet, {}, Bind(&Entry::MemberCount)},
    };
    return table;
  }

 private:
  HRESULT TypeName(std::span<const Variant>, Variant* r) { return ReturnText(r, ConsoleModel::TypeName(entry_->kind)); }
  HRESULT Name(std::span<const Variant>, Variant* r) { return ReturnText(r, entry_->name); }
  HRESULT Address(std::span<const Variant>, Variant* r) { return ReturnText(r, entry_->address); }
  HRESULT MemberCount(std::span<const Variant>, Variant* r) {
    return ReturnInt(r, static_cast<int32_t>(entry_->members.size()));
  }
  // Index from 1; outside 1..count is DISP_E_BADINDEX.
  HRESULT Member(std::span<const Variant> args, Variant* r) {
    int32_t index = args[0].intValue();
    if (index < 1 || static_cast<size_t>(index) > entry_->members.size()) return DISP_E_BADINDEX;
    const ConsoleModel::Entry* member = model_->entry(entry_->members[index - 1]);
    if (!member) return DISP_E_BADINDEX;
    return ReturnObject(r, Make<Entry>(model_, member));
  }

  std::shared_ptr<const ConsoleModel> model_;
  const ConsoleModel::Entry* entry_;
};

// Every group of the console in pre-order.
class GroupList : public DispatchObject {
 public:
  explicit GroupList(std::shared_ptr<const ConsoleModel> model) : model_(std::move(model)) {}

 protected:
  const MemberTable& members() const override {
    static const MemberTable table = {
        {dispid::kItem, u"Item", MemberKind::kMethod, {VT_I2}, Bind(&GroupList::Item)},
        {dispid::kCount, u"Count", MemberKind::kMethod, {}, Bind(&GroupList::Count)},
        {dispid::kEntryDone, u"EntryDone", MemberKind::kMethod, {}, Bind(&GroupList::EntryDone)},
    };
    return table;
  }

 private:
  // Index from 1; outside 1..count is DISP_E_BADINDEX.
  HRESULT Item(std::span<const Variant> args, Variant* r) {
    int32_t index = args[0].intValue();
    const ConsoleModel::Entry* group = index >= 1 ? model_->group(static_cast<size_t>(index - 1)) : nullptr;
    if (!group) return DISP_E_BADINDEX;
    return ReturnObject(r, Make<Entry>(model_, group));
  }
  HRESULT Count(std::span<const Variant>, Variant* r) {
    return ReturnInt(r, static_cast<int32_t>(model_->groupCount()));
  }
  // The console needs no work after a top-level entry; the call is accepted.
  HRESULT EntryDone(std::span<const Variant>, Variant* r) { return ReturnNothing(r); }

  std::shared_ptr<const ConsoleModel> model_;
};

// Finds an entry by address: servers only, or servers and workstations. An
// address that matches nothing answers nothing (S_OK, VT_EMPTY).
class Finder : public DispatchObject {
 public:
  Finder(std::shared_ptr<const ConsoleModel> model, bool serversOnly)
      : model_(std::move(model)), serversOnly_(serversOnly) {}

 protected:
  const MemberTable& members() const override {
    static const MemberTable table = {
        {dispid::kFind, u"Find", MemberKind::kMethod, {VT_BSTR}, Bind(&Finder::Find)},
    };
    return table;
  }

 private:
  HRESULT Find(std::span<const Variant> args, Variant* r) {
    const std::string address = protocol::Utf16ToUtf8(args[0].bstr());
    const ConsoleModel::Entry* found = serversOnly_ ? model_->FindServer(address) : model_->FindSystem(address);
    if (!found) return ReturnNothing(r);
    return ReturnObject(r, Make<Entry>(model_, found));
  }

  std::shared_ptr<const ConsoleModel> model_;
  bool serversOnly_;
};

// What application methods 0x11 and 0x15 return: console objects that this
// stand-in does not model. They have no members.
class UnmodelledObject : public DispatchObject {
 protected:
  const MemberTable& members() const override {
    static const MemberTable table;
    return table;
  }
};

class Application : public DispatchObject {
 public:
  explicit Application(std::shared_ptr<const ConsoleModel> model) : model_(std::move(model)) {}

 protected:
  const MemberTable& members() const override {
    static const MemberTable table = {
        {dispid::kConsoleObject17, u"ConsoleObject17", MemberKind::kMethod, {}, Bind(&Application::Unmodelled)},
        {dispid::kGroupList, u"GroupList", MemberKind::kMethod, {}, Bind(&Application::Groups)},
        {dispid::kServerFinder, u"ServerFinder", MemberKind::kMethod, {}, Bind(&Application::ServerFinder)},
        {dispid::kConsoleObject21, u"ConsoleObject21", MemberKind::kMethod, {}, Bind(&Application::Unmodelled)},
        {dispid::kSystemFinder, u"SystemFinder", MemberKind::kMethod, {}, Bind(&Application::SystemFinder)},
    };
    return table;
  }

 private:
  HRESULT Unmodelled(std::span<const Variant>, Variant* r) { return ReturnObject(r, Make<UnmodelledObject>()); }
  HRESULT Groups(std::span<const Variant>, Variant* r) { return ReturnObject(r, Make<GroupList>(model_)); }
  HRESULT ServerFinder(std::span<const Variant>, Variant* r) { return ReturnObject(r, Make<Finder>(model_, true)); }
  HRESULT SystemFinder(std::span<const Variant>, Variant* r) { return ReturnObject(r, Make<Finder>(model_, false)); }

  std::shared_ptr<const ConsoleModel> model_;
};

}  // namespace

DispatchPtr MakeConsoleApplication(std::shared_ptr<const ConsoleModel> model) {
  return DispatchObject::Make<Application>(std::move(model));
}

}  // namespace orv::console
