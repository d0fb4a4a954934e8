// AlertSourceLookup: how the alert subsystem finds the system an alert comes
// from. The topology object answers it (by a " DID:<hex machine ID>" text or a
// system name); tests answer it with a table of their own.
#ifndef ORV_COMMAND_ALERT_SOURCE_LOOKUP_H_
#define ORV_COMMAND_ALERT_SOURCE_LOOKUP_H_

#include <cstdint>
#include <string>

namespace orv::command {

class AlertSourceLookup {
 public:
  virtual ~AlertSourceLookup() = default;
  // The system ID of an alert source text; 0 when nothing matches.
  virtual uint32_t systemIdForAlertSource(const std::string& text) = 0;
};

}  // namespace orv::command

#endif  // ORV_COMMAND_ALERT_SOURCE_LOOKUP_H_
