// The SQLite store of a build without SQLite (the Windows build): a keyed file
// in SQLite is one this build cannot read, answered as a file that is not a
// keyed file of its format.
#include "landesk/recordmgr/keyed_store.h"

namespace orv::recordmgr {

Status CreateSqliteStore(const std::string& path, uint32_t, const std::vector<KeyDef>&,
                         std::unique_ptr<KeyedStore>*) {
  return Status::InvalidArgument(path + ": this build keeps no keyed files in SQLite");
}

Status OpenSqliteStore(const std::string& path, std::unique_ptr<KeyedStore>*) {
  return Status::InvalidArgument(path + " is a keyed file in SQLite, which this build does not read");
}

bool HasSqliteStore() { return false; }

}  // namespace orv::recordmgr
