/*
 * Answers an inventory read by running its requests over one shared set of groups, once per
 * target. For each target, reset clears the marks, ParseAttributeRequest and findGroup pick a
 * group and its wantIt marks what is asked; the machine-level getIt and putIt then fill and copy
 * out the marked groups. Marks and values live in the groups themselves, so one target must be
 * finished before the next begins. The loops are bounded by numGroups(), which is 0 without a
 * usable database.
 */
#include "inventory/dmi_groups.h"

#include "diag/trace.h"
#include "discovery/target_collector.h"
#include "discovery/topo_node.h"
#include "inventory/attribute_request.h"
#include "protocol/strings.h"

namespace orv::inventory {

#define MODEL_TRACE(...) ORV_TRACE(kModelTraceLevel, kModelTraceCategory, __VA_ARGS__)

namespace {

// The general failure a read answers without a usable database.
constexpr uint32_t kGeneralFailure = 2;

std::string Ansi(const std::u16string& text) { return protocol::Utf16ToAnsi(text); }

// Whether the class of a request names group class `g`.
bool ClassMatches(const std::u16string& r, const std::u16string& g) {
  if (!r.empty() && r.back() == u'|') {
    // Without its version: the group of any version.
    size_t bars = 0;
    // "DMI/DMTF|Mouse|" has two bars and is a prefix of "DMI/DMTF|Mouse|003", so it matches;
    // "DMI/DMTF|" has one bar and matches nothing.
    for (char16_t c : r) bars += c == u'|';
    return bars == 2 && g.starts_with(r);
  }
  // The request may be longer than the group class but not shorter: "DMI/DMTF|Mouse|003extra"
  // still matches, "DMI/DMTF|Mouse" does not.
  return r.starts_with(g);
}

}  // namespace

DmiGroups::DmiGroups(const std::string& databaseDirectory, const std::string& recordManager)
    : InventoryDb(databaseDirectory, recordManager) {
  // Leaving here keeps groups_ null, which is what numGroups() tests.
  if (!usable()) return;
  // The largest values start from the database as it is now.
  (void)scanForChanges();
  groups_ = MakeGroups(this);
}

DmiGroups::~DmiGroups() = default;

Row* DmiGroups::rowForType(uint32_t typeId) const {
  auto it = rowsByType_.find(typeId);
  return it != rowsByType_.end() ? it->second : nullptr;
}

void DmiGroups::reset() {
  for (size_t i = 0; i < numGroups(); ++i) groups_[i]->reset();
}

void DmiGroups::updateRows() {
  MODEL_TRACE("DmiGroups::updateRows() called\n");
  for (size_t i = 0; i < numGroups(); ++i) groups_[i]->updateRows();
}

int DmiGroups::findGroup(const std::u16string& requestClass) const {
  for (size_t i = 0; i < numGroups(); ++i)
    if (ClassMatches(requestClass, groups_[i]->groupClass())) return static_cast<int>(i);
  return -1;
}

Group* DmiGroups::findGroupExactly(const std::u16string& groupClass) const {
  for (size_t i = 0; i < numGroups(); ++i)
    if (groups_[i]->groupClass() == groupClass) return groups_[i].get();
  return nullptr;
}

uint32_t DmiGroups::getIt(const discovery::TargetArray& targets, const std::vector<std::u16string>& requests,
                          SystemTableSink* sink) {
  if (!usable()) return kGeneralFailure;
  MODEL_TRACE("DmiGroups::getIt() called, targets contains %d nodes...\n", static_cast<int>(targets.size()));
  // New rows must exist before the first wantIt, which marks only the rows it finds.
  if (scanForChanges()) updateRows();

  const int n = static_cast<int>(requests.size());
  uint32_t rc = 0;
  for (size_t t = 0; t < targets.size(); ++t) {
    const discovery::topoNode& node = *targets[t];
    // An attribute still holding the previous machine's value would skip its read and put that
    // value out for this system.
    reset();
    const uint32_t machineId = machineIdForAddress(node.address());
    MODEL_TRACE("   Target %d:  %08x %s = %s\n", static_cast<int>(t), machineId, node.address().c_str(),
                node.name().c_str());
    MODEL_TRACE("\n   Request contains %d groups...\n", n);
    OrvInvSysAttribTable table(node.id());
    // A system the inventory does not know yields no table.
    if (machineId == 0) continue;

    for (int j = 0; j < n; ++j) {
      AttributeRequest request;
      const uint32_t parsed = ParseAttributeRequest(requests[j], &request);
      // A class that no group has also gives -1, but with parsed at 0: rc becomes 0 and the target
      // can still yield a table without that group.
      const int index = parsed == 0 ? findGroup(request.groupClass) : -1;
      if (index < 0) {
        MODEL_TRACE("%d/%d) \"%s\" does not match any Ld2Dmi groups or did not parse correctly\n", j + 1, n,
                    Ansi(request.groupClass).c_str());
        rc = parsed;
        continue;
      }
      MODEL_TRACE("%d/%d) \"%s\" matches group at index %d\n", j + 1, n, Ansi(request.groupClass).c_str(), index);
      rc = groups_[index]->wantIt(request, 0);
    }
    // The code is that of the last request; a target whose last request
    // failed yields no table.
    if (rc != 0) continue;
    getIt(machineId, node);
    putIt(table);
    sink->AddSystemTable(std::move(table));
  }
  return rc;
}

void DmiGroups::getIt(uint32_t machineId, const discovery::topoNode& node) {
  // The system name comes from the node, not the database, and is set whether or not the group is
  // wanted. It needs the groups to exist and this one to have a row.
  groups_[kGeneralInformation]->rows().front()->attr(0).setValue(node.name());
  for (size_t i = 0; i < numGroups(); ++i) {
    Group& g = *groups_[i];
    MODEL_TRACE("DmiGroups::getIt() for [%d] - \"%s\"...", static_cast<int>(i), Ansi(g.groupClass()).c_str());
    if (g.flags() & kWantRead) {
      MODEL_TRACE("processing\n");
      g.getIt(*this, machineId);
    } else {
      MODEL_TRACE("skipped\n");
    }
  }
}

// Tables follow group order, not request order, and a group asked for twice is written once.
void DmiGroups::putIt(OrvInvSysAttribTable& table) {
  for (size_t i = 0; i < numGroups(); ++i) {
    Group& g = *groups_[i];
    MODEL_TRACE("DmiGroups::putIt() for [%d] - \"%s\"...", static_cast<int>(i), Ansi(g.groupClass()).c_str());
    if ((g.flags() & kWantRead) == 0) {
      MODEL_TRACE("skipped\n");
      continue;
    }
    MODEL_TRACE("processing\n");
    OrvInvAttribTable attribTable(g.groupClass());
    g.putIt(attribTable);
    table.AddTable(std::move(attribTable));
  }
}

}  // namespace orv::inventory
