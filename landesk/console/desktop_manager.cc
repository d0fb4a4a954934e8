/*
 * Serves a chain of three automation objects: the application hands out a node collection, the
 * collection finds a node by address, and the node answers from the record it wraps. A ModelSource
 * callable is passed down the first two levels and is called only when a node is looked up. From
 * then on the node shares ownership of the model that lookup used. Each class publishes its
 * members through one static table that pairs a dispatch ID and a name with a handler.
 */
#include "landesk/console/desktop_manager.h"

#include <span>
#include <string_view>
#include <utility>

#include "landesk/console/dispids.h"
#include "landesk/console/failable_member.h"
#include "platform/dispatch_object.h"
#include "protocol/strings.h"

namespace orv::console {

namespace {

using platform::DISP_E_EXCEPTION;
using platform::DispatchObject;
using platform::HRESULT;
using platform::MemberKind;
using platform::Variant;
using platform::VT_BSTR;

// One system as Desktop Manager sees it. Holds the model that holds the node,
// and answers from it whatever the model file says later.
class Node : public DispatchObject {
 public:
  // `node` must point into `model`. The record is held as a raw pointer, and sharing ownership of
  // the model is what keeps it valid for as long as this object lives.
  Node(std::shared_ptr<const ConsoleModel> model, const ConsoleModel::Node* node)
      : model_(std::move(model)), node_(node) {}

  // FailableMember asks this before it runs a member function. It passes the string given as its
  // first argument in the table below, so that string, not the dispatch ID, decides whether the
  // member fails.
  bool Fails(std::string_view member) const { return node_->Fails(member); }

 protected:
  const MemberTable& members() const override {
    // Built on first use and shared by all nodes. The handlers receive the object as an argument,
    // so the table must not hold anything that belongs to one node.
    static const MemberTable table = {
        {dispid::kNodeName, u"Name", MemberKind::kPropertyGet, {}, FailableMember("Name", &Node::Name)},
        {dispid::kAgentFlag, u"AgentFlag", MemberKind::kPropertyGet, {}, FailableMember("AgentFlag", &Node::AgentFlag)},
        {dispid::kNamedValue, u"Value", MemberKind::kMethod, {VT_BSTR}, FailableMember("Value", &Node::NamedValue)},
        {dispid::kIpxAddress, u"IPXAddress", MemberKind::kPropertyGet, {},
         FailableMember("IPXAddress", &Node::IpxAddress)},
        {dispid::kRunApplication, u"RunApplication", MemberKind::kMethod, {VT_BSTR},
         FailableMember("RunApplication", &Node::RunApplication)},
        {dispid::kTcpAddress, u"TCPIPAddress", MemberKind::kPropertyGet, {},
         FailableMember("TCPIPAddress", &Node::TcpAddress)},
        {dispid::kNetbiosAddress, u"NetBIOSAddress", MemberKind::kPropertyGet, {},
         FailableMember("NetBIOSAddress", &Node::NetbiosAddress)},
    };
    return table;
  }

 private:
  HRESULT Name(std::span<const Variant>, Variant* r) { return ReturnText(r, node_->name); }
  HRESULT AgentFlag(std::span<const Variant>, Variant* r) { return ReturnInt(r, node_->agentFlag); }
  // An unknown value name answers an empty string.
  HRESULT NamedValue(std::span<const Variant> args, Variant* r) {
    // Keys are compared as UTF-8, exactly and with regard to letter case. The first match ends the
    // search.
    const std::string name = protocol::Utf16ToUtf8(args[0].bstr());
    for (const auto& [key, value] : node_->values)
      if (key == name) return ReturnText(r, value);
    return ReturnText(r, "");
  }
  HRESULT IpxAddress(std::span<const Variant>, Variant* r) { return ReturnText(r, node_->ipxAddress); }
  HRESULT TcpAddress(std::span<const Variant>, Variant* r) { return ReturnText(r, node_->tcpAddress); }
  HRESULT NetbiosAddress(std::span<const Variant>, Variant* r) { return ReturnText(r, node_->netbiosAddress); }
  HRESULT RunApplication(std::span<const Variant> args, Variant* r) {
    return ReturnBool(r, model_->RunApplication(*node_, protocol::Utf16ToUtf8(args[0].bstr())));
  }

  std::shared_ptr<const ConsoleModel> model_;
  const ConsoleModel::Node* node_;
};

// The nodes of the current model, found by a system's address through the
// default value. An address without a node answers nothing (S_OK, VT_EMPTY).
class NodeCollection : public DispatchObject {
 public:
  explicit NodeCollection(ModelSource source) : source_(std::move(source)) {}

 protected:
  const MemberTable& members() const override {
    static const MemberTable table = {
        {dispid::kNodeItem, u"Item", MemberKind::kPropertyGet, {VT_BSTR}, Bind(&NodeCollection::Item)},
    };
    return table;
  }

 private:
  HRESULT Item(std::span<const Variant> args, Variant* r) {
    // One model serves the failure check, the lookup and the new node. A second source_() call
    // could give another model, and `node` would then point into one that the Node does not keep
    // alive.
    std::shared_ptr<const ConsoleModel> model = source_();
    // The failure is listed on the model under the object and member name, because no node has
    // been chosen yet that could be asked.
    if (model->TopLevelFails("Nodes", "Item")) return DISP_E_EXCEPTION;
    const ConsoleModel::Node* node = model->FindNode(protocol::Utf16ToUtf8(args[0].bstr()));
    if (!node) return ReturnNothing(r);
    return ReturnObject(r, Make<Node>(model, node));
  }

  const ModelSource source_;
};

class Application : public DispatchObject {
 public:
  explicit Application(ModelSource source) : source_(std::move(source)) {}

 protected:
  const MemberTable& members() const override {
    static const MemberTable table = {
        {dispid::kNodes, u"Nodes", MemberKind::kPropertyGet, {}, Bind(&Application::Nodes)},
    };
    return table;
  }

 private:
  // Passes on a copy of the source without calling it, so each collection is new and the model is
  // first fetched in NodeCollection::Item.
  HRESULT Nodes(std::span<const Variant>, Variant* r) { return ReturnObject(r, Make<NodeCollection>(source_)); }

  const ModelSource source_;
};

}  // namespace

platform::DispatchPtr MakeDesktopManagerApplication(ModelSource source) {
  return DispatchObject::Make<Application>(std::move(source));
}

platform::DispatchPtr MakeDesktopManagerApplication(std::shared_ptr<const ConsoleModel> model) {
  return MakeDesktopManagerApplication(FixedModel(std::move(model)));
}

}  // namespace orv::console
