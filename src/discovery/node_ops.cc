#include "discovery/node_ops.h"

#include "diag/trace.h"
#include "discovery/console_access.h"

namespace orv::discovery {

namespace {

constexpr uint32_t kTraceLevel = 0x8;
constexpr uint32_t kTraceCategory = 0x80;

}  // namespace

uint32_t OsTypeFromDosVersion(const std::string& dosVersion) {
  static const char* const kSearched[] = {"DOS", "WIN95", "WIN NT", "OS/2"};
  for (uint32_t i = 0; i < 4; ++i) {
    if (dosVersion.find(kSearched[i]) != std::string::npos) return i + 1;
  }
  return kOsNone;
}

const char* OsTypeName(uint32_t osType) {
  switch (osType) {
    case kOsDos: return "WINDOWS";
    case kOsWin95: return "WINDOWS_9X";
    case kOsWinNt: return "WINDOWS_NT";
    case kOsOs2: return "OS2";
    default: return nullptr;
  }
}

Status hasUser(topoNode* node, const platform::DispatchPtr& dmNode, bool* loggedOn) {
  const platform::TimePoint now = platform::Env::Current()->Now();
  std::string oleName;
  if (dmNode) {
    Status s = console::NodeName(dmNode, &oleName);
    if (!s.ok()) return s;
  }
  ORV_TRACE(kTraceLevel, kTraceCategory, "\n=>hasUser:  topoNode = %s, OLE = %s", node->address().c_str(),
            oleName.c_str());

  // Strictly more than the interval; a clock set back never makes a check due.
  if (dmNode && node->type() == kTypeWorkstation && now - node->lastUserCheck() > kUserCheckInterval) {
    int32_t agent = 0;
    Status s = console::AgentFlag(dmNode, &agent);
    std::string serverName, dosVersion;
    if (s.ok() && agent != 0) s = console::NamedValue(dmNode, "ServerName1", &serverName);
    if (s.ok() && agent != 0) s = console::NamedValue(dmNode, "DOSVersion", &dosVersion);
    if (!s.ok()) return s;

    node->setLastUserCheck(now);
    if (agent == 0) {
      // No user agent: no user and no operating system known; the server name
      // learnt before stays. The whole flags word goes: a walk that reports this
      // node marks it again after its callback, so it is still reported once.
      node->setOsType(kOsNone);
      node->setFlags(0);
    } else {
      node->setServerName(serverName);
      node->setOsType(OsTypeFromDosVersion(dosVersion));
      node->setFlags(static_cast<uint16_t>(node->flags() | kNodeLoggedOn));
    }
    ORV_TRACE(kTraceLevel, kTraceCategory, "\n  hasUser:  topoNode updated");
  }
  *loggedOn = node->loggedOn();
  return Status::Ok();
}

Status RunApplication(const topoNode* node, const platform::DispatchPtr& nodeCollection, const std::string& cmdLine,
                      bool* started) {
  *started = false;
  const topoNode::Snapshot snap = node->snapshot();
  ORV_TRACE(kTraceLevel, kTraceCategory, "\n=>RunApplication:  %s (0x%08x) - server = %s, osType = %d",
            snap.name.c_str(), node->id(), snap.serverName.c_str(), static_cast<int>(snap.osType));
  ORV_TRACE(kTraceLevel, kTraceCategory, "\n  RunApplication:  cmdLine = %s", cmdLine.c_str());

  platform::DispatchPtr dmNode;
  Status s = console::FindNode(nodeCollection, node->address(), &dmNode);
  if (!s.ok()) return s;
  if (!dmNode) return Status::Ok();  // Desktop Manager does not know the system: nothing started
  std::string oleName;
  s = console::NodeName(dmNode, &oleName);
  if (!s.ok()) return s;
  ORV_TRACE(kTraceLevel, kTraceCategory, "\n  RunApplication:  topoNode = %s, OLE = %s", node->address().c_str(),
            oleName.c_str());
  return console::RunApplication(dmNode, cmdLine, started);
}

}  // namespace orv::discovery
