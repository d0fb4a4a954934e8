/*
 * Serves the automation objects of the software distribution console. The application's methods
 * make a group list, one of two finders or an object without members; the list and the finders
 * turn an index or an address into an Entry, and an Entry leads on to its own members. The list
 * and the finders share a ModelSource and ask it for the model at each call, while an Entry keeps
 * the model it came from and passes it to the entries below it. A walk down from one group
 * therefore stays within a single model.
 */
#include "landesk/console/sd_console.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "landesk/console/dispids.h"
#include "landesk/console/failable_member.h"
#include "platform/dispatch_object.h"
#include "protocol/strings.h"

namespace orv::console {

namespace {

using platform::DISP_E_BADINDEX;
using platform::DISP_E_EXCEPTION;
using platform::DISP_E_MEMBERNOTFOUND;
using platform::DISP_E_UNKNOWNNAME;
using platform::DISPID;
using platform::DispatchObject;
using platform::DispatchPtr;
using platform::HRESULT;
using platform::MemberKind;
using platform::Variant;
using platform::VT_BSTR;
using platform::VT_I2;

// A group, server or workstation. Every entry answers every member: a
// workstation has no members, a group has an empty address. An entry answers
// from the model it was found in, whatever the model file says later.
class Entry : public DispatchObject {
 public:
  // `entry` must point into `model`, because only the shared ownership of the model keeps this raw
  // pointer valid.
  Entry(std::shared_ptr<const ConsoleModel> model, const ConsoleModel::Entry* entry)
      : model_(std::move(model)), entry_(entry) {}

  bool Fails(std::string_view member) const { return entry_->Fails(member); }

  // An entry with the "noTypeName" quirk does not know the name "TypeName".
  HRESULT GetIDsOfNames(const std::u16string& name, DISPID* id) override {
    // This runs before the base lookup, which would find the name in the static table. That table
    // is common to all entries, so a quirk of one entry has to be handled here.
    if (entry_->noTypeName && IsTypeName(name)) return DISP_E_UNKNOWNNAME;
    return DispatchObject::GetIDsOfNames(name, id);
  }

 protected:
  const MemberTable& members() const override {
    // Shared by all entries, so it can't leave a member out for one of them. Dispatch IDs need to
    // be distinct only within one class's table: 0x10005 is Address here, Item in GroupList and
    // Find in Finder.
    static const MemberTable table = {
        {dispid::kTypeName, u"TypeName", MemberKind::kMethod, {}, FailableMember("TypeName", &Entry::TypeName)},
        {dispid::kName, u"Name", MemberKind::kPropertyGet, {}, FailableMember("Name", &Entry::Name)},
        {dispid::kAddress, u"Address", MemberKind::kPropertyGet, {}, FailableMember("Address", &Entry::Address)},
        {dispid::kMember, u"Member", MemberKind::kMethod, {VT_I2}, FailableMember("Member", &Entry::Member)},
        {dispid::kMemberCount, u"MemberCount", MemberKind::kPropertyGet, {},
         FailableMember("MemberCount", &Entry::MemberCount)},
    };
    return table;
  }

 private:
  // Compares without regard to the case of ASCII letters, so "TypeName" and "TYPENAME" both match
  // and the quirk can't be bypassed by a different spelling.
  static bool IsTypeName(const std::u16string& name) {
    static constexpr std::u16string_view kName = u"typename";
    if (name.size() != kName.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      char16_t c = name[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != kName[i]) return false;
    }
    return true;
  }

  HRESULT TypeName(std::span<const Variant>, Variant* r) {
    // A caller that already has the ID 0x10003 can invoke the member without asking for its name,
    // so the quirk is checked here as well. If the entry also lists "TypeName" as failing,
    // FailableMember answers DISP_E_EXCEPTION before this line is reached.
    if (entry_->noTypeName) return DISP_E_MEMBERNOTFOUND;
    return ReturnText(r, ConsoleModel::TypeName(*entry_));
  }
  HRESULT Name(std::span<const Variant>, Variant* r) { return ReturnText(r, entry_->name); }
  HRESULT Address(std::span<const Variant>, Variant* r) { return ReturnText(r, entry_->address); }
  HRESULT MemberCount(std::span<const Variant>, Variant* r) {
    // Counts the listed references without resolving them to entries.
    return ReturnInt(r, static_cast<int32_t>(entry_->members.size()));
  }
  // Index from 1; outside 1..count is DISP_E_BADINDEX.
  HRESULT Member(std::span<const Variant> args, Variant* r) {
    int32_t index = args[0].intValue();
    // The test for less than 1 must come first: a negative index cast to size_t would become a
    // huge number. With three members, 1 reads members[0], 3 reads members[2], and 0 and 4 are
    // refused.
    if (index < 1 || static_cast<size_t>(index) > entry_->members.size()) return DISP_E_BADINDEX;
    // The list holds references that the model resolves, not the entries themselves. One that it
    // can't resolve is answered like an index out of range.
    const ConsoleModel::Entry* member = model_->entry(entry_->members[index - 1]);
    if (!member) return DISP_E_BADINDEX;
    // The member shares this entry's model instead of asking for the current one, since `member`
    // points into model_.
    return ReturnObject(r, Make<Entry>(model_, member));
  }

  std::shared_ptr<const ConsoleModel> model_;
  const ConsoleModel::Entry* entry_;
};

// Every group of the console in pre-order, from the current model at each call.
class GroupList : public DispatchObject {
 public:
  explicit GroupList(ModelSource source) : source_(std::move(source)) {}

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
    // Held in a local variable so that the model outlives the lookup and the entry made below
    // shares the same one. Each call fetches its own model, so an index is judged against the
    // groups of this call, not those of an earlier Count.
    std::shared_ptr<const ConsoleModel> model = source_();
    if (model->TopLevelFails("GroupList", "Item")) return DISP_E_EXCEPTION;
    int32_t index = args[0].intValue();
    // The lower bound is checked here, before the cast, and the upper bound shows as a null from
    // group(). Index 1 asks for group(0); index 0 never reaches the model.
    const ConsoleModel::Entry* group = index >= 1 ? model->group(static_cast<size_t>(index - 1)) : nullptr;
    if (!group) return DISP_E_BADINDEX;
    return ReturnObject(r, Make<Entry>(model, group));
  }
  HRESULT Count(std::span<const Variant>, Variant* r) {
    std::shared_ptr<const ConsoleModel> model = source_();
    if (model->TopLevelFails("GroupList", "Count")) return DISP_E_EXCEPTION;
    return ReturnInt(r, static_cast<int32_t>(model->groupCount()));
  }
  // The console needs no work after a top-level entry; the call is accepted.
  HRESULT EntryDone(std::span<const Variant>, Variant* r) {
    // The model is needed only for this check. The temporary pointer from source_() lives until
    // the condition has been evaluated.
    if (source_()->TopLevelFails("GroupList", "EntryDone")) return DISP_E_EXCEPTION;
    return ReturnNothing(r);
  }

  const ModelSource source_;
};

// Finds an entry by address in the current model: servers only, or servers and
// workstations. An address that matches nothing answers nothing (S_OK, VT_EMPTY).
class Finder : public DispatchObject {
 public:
  Finder(ModelSource source, bool serversOnly) : source_(std::move(source)), serversOnly_(serversOnly) {}

 protected:
  const MemberTable& members() const override {
    static const MemberTable table = {
        {dispid::kFind, u"Find", MemberKind::kMethod, {VT_BSTR}, Bind(&Finder::Find)},
    };
    return table;
  }

 private:
  HRESULT Find(std::span<const Variant> args, Variant* r) {
    std::shared_ptr<const ConsoleModel> model = source_();
    // Both finders are this one class but fail separately: a model that lists Find under
    // "SystemFinder" leaves the server finder working. The names are the ones the application's
    // methods carry.
    if (model->TopLevelFails(serversOnly_ ? "ServerFinder" : "SystemFinder", "Find")) return DISP_E_EXCEPTION;
    const std::string address = protocol::Utf16ToUtf8(args[0].bstr());
    const ConsoleModel::Entry* found = serversOnly_ ? model->FindServer(address) : model->FindSystem(address);
    if (!found) return ReturnNothing(r);
    return ReturnObject(r, Make<Entry>(model, found));
  }

  const ModelSource source_;
  const bool serversOnly_;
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

// The root object. It never calls its source itself; it copies it into each list or finder it
// makes, so a failure listed in the model shows when those objects are used, not when they are
// obtained.
class Application : public DispatchObject {
 public:
  explicit Application(ModelSource source) : source_(std::move(source)) {}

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
  HRESULT Groups(std::span<const Variant>, Variant* r) { return ReturnObject(r, Make<GroupList>(source_)); }
  // The flag picks the lookup for the finder's whole life: true searches servers only, and false
  // in SystemFinder below searches workstations too.
  HRESULT ServerFinder(std::span<const Variant>, Variant* r) { return ReturnObject(r, Make<Finder>(source_, true)); }
  HRESULT SystemFinder(std::span<const Variant>, Variant* r) { return ReturnObject(r, Make<Finder>(source_, false)); }

  const ModelSource source_;
};

}  // namespace

DispatchPtr MakeConsoleApplication(ModelSource source) { return DispatchObject::Make<Application>(std::move(source)); }

DispatchPtr MakeConsoleApplication(std::shared_ptr<const ConsoleModel> model) {
  // Wraps the model in a source that gives the same one at each call, so both overloads share one
  // path.
  return MakeConsoleApplication(FixedModel(std::move(model)));
}

}  // namespace orv::console
