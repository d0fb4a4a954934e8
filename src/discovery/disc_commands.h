// The command handlers of the Discovery subsystem (1), commands 0 to 7. Each
// handler's constructor does the whole command on the provider main thread and
// leaves a finished confirmation (ready 1); the dispatcher sends it and destroys
// the handler, which frees the request copy.
//
// The handlers that walk the topology receive its results as a DiscCallback
// (CBgrp for groups, CBaddr for systems). A Desktop Manager call that fails in a
// callback fails the handler (Fail); the command then answers 14 ("Provider
// Access Error") with no records. While the provider has no topology object
// (not initialised, or its console did not start) commands 1 to 5 answer 14 as
// well; commands 0, 6 and 7 never need it.
//
// Every handler takes the handler context of the dispatcher (tests hand in their
// own, with their own topology and machine directory); DiscoveryServices is the
// handlers' view of it.
#ifndef ORV_DISCOVERY_DISC_COMMANDS_H_
#define ORV_DISCOVERY_DISC_COMMANDS_H_

#include <cstdint>
#include <vector>

#include "discovery/disc_blocks.h"
#include "discovery/disc_services.h"
#include "command/attrib_value.h"
#include "command/disc_callback.h"
#include "command/handler_context.h"

namespace orv::discovery {

class OrvDiscGetSupportedFeatures : public command::DiscCallback {
 public:
  OrvDiscGetSupportedFeatures(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvDiscGetFeaturesReq* req_;
  OrvDiscGetFeaturesCnf* cnf_;
};

class OrvDiscGetGroups : public command::DiscCallback {
 public:
  OrvDiscGetGroups(const void* requestBlock, const command::HandlerContext& context);
  void CBgrp(topoNode* node, const platform::DispatchPtr& entry) override;

 private:
  OrvDiscGetGroupsReq* req_;
  OrvDiscGetGroupsCnf* cnf_;
  uint32_t groupID_;
  std::vector<uint32_t> details_;
  // Records reported so far; they go into the confirmation when the walk succeeds.
  std::vector<command::OrvDetailList> records_;
};

class OrvDiscGetSystemsByGroup : public command::DiscCallback {
 public:
  OrvDiscGetSystemsByGroup(const void* requestBlock, const command::HandlerContext& context);
  void CBaddr(topoNode* node, const platform::DispatchPtr& entry) override;

 private:
  DiscoveryServices services_;
  OrvDiscGetSystemsByGroupReq* req_;
  OrvDiscGetSystemsByGroupCnf* cnf_;
  uint32_t groupID_;
  std::vector<uint32_t> details_;
  std::vector<command::OrvDetailList> records_;
};

class OrvDiscGetSystemsBySubsystems : public command::DiscCallback {
 public:
  OrvDiscGetSystemsBySubsystems(const void* requestBlock, const command::HandlerContext& context);
  void CBaddr(topoNode* node, const platform::DispatchPtr& entry) override;

 private:
  DiscoveryServices services_;
  OrvDiscGetSystemsBySubReq* req_;
  OrvDiscGetSystemsBySubCnf* cnf_;
  uint32_t groupID_;
  uint32_t subsystemID_;
  std::vector<uint32_t> details_;
  std::vector<command::OrvDetailList> records_;
};

class OrvDiscGetGroupDetails : public command::DiscCallback {
 public:
  OrvDiscGetGroupDetails(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvDiscGetGroupDetailsReq* req_;
  OrvDiscGetGroupDetailsCnf* cnf_;
};

class OrvDiscGetSystemDetails : public command::DiscCallback {
 public:
  OrvDiscGetSystemDetails(const void* requestBlock, const command::HandlerContext& context);
  void CBaddr(topoNode* node, const platform::DispatchPtr& entry) override;

 private:
  DiscoveryServices services_;
  OrvDiscGetSystemDetailsReq* req_;
  OrvDiscGetSystemDetailsCnf* cnf_;
  uint32_t systemID_;
  std::vector<uint32_t> details_;
  // The values of the reported system, written when the command succeeds.
  std::vector<command::OrvDetailList> records_;
};

class OrvDiscGetGroupDetailDesc : public command::DiscCallback {
 public:
  OrvDiscGetGroupDetailDesc(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvDiscGetGroupDescReq* req_;
  OrvDiscGetGroupDescCnf* cnf_;
};

class OrvDiscGetSystemDetailDesc : public command::DiscCallback {
 public:
  OrvDiscGetSystemDetailDesc(const void* requestBlock, const command::HandlerContext& context);

 private:
  OrvDiscGetSystemDescReq* req_;
  OrvDiscGetSystemDescCnf* cnf_;
};

}  // namespace orv::discovery

#endif  // ORV_DISCOVERY_DISC_COMMANDS_H_
