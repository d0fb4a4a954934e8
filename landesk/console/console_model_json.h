// Reading a console model from the JSON text of a model file
// (`$ORV_PREFIX/console.json`; the format is in docs/console.md):
//
//   {"groups": [{"name": "Sales", "members": [
//        {"server": "FS1", "address": "10.1.0.1", "members": [{"workstation": "PC-7", "address": "10.1.0.7"}]},
//        {"group": "Sales East", "members": []},
//        {"workstation": "PC-9", "address": "10.1.0.9"}]}],
//    "nodes": {"10.1.0.7": {"name": "PC-7", "agent": 1, "values": {"DOSVersion": "WIN NT 4.0"},
//        "tcpip": "10.1.0.7", "ipx": "00000001:00A024123456", "netbios": "PC-7", "runApplication": true}},
//    "fail": {"GroupList": ["Count"]}}
//
// Every object is checked whole: an unknown key, a value of the wrong type or a
// member name that no object has is an error naming the place, so that a
// misspelt key is never silently ignored.
#ifndef ORV_CONSOLE_CONSOLE_MODEL_JSON_H_
#define ORV_CONSOLE_CONSOLE_MODEL_JSON_H_

#include <string_view>

#include "landesk/console/console_model.h"
#include "util/status.h"

namespace orv::console {

// Adds the groups, servers, workstations, nodes and quirks of `text` to `model`
// (normally an empty one). On an error the status names the problem and its
// place ("groups[0].members[2]: ..."), and `model` holds part of the text: the
// caller drops it.
Status ParseConsoleModel(std::string_view text, ConsoleModel* model);

}  // namespace orv::console

#endif  // ORV_CONSOLE_CONSOLE_MODEL_JSON_H_
