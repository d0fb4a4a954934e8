// Helpers for the record manager's tests: a temporary directory removed with its
// contents at the end of the test (a ScopedTempDir named "orv-recordmgr-...").
#ifndef ORV_LANDESK_RECORDMGR_TEST_UTIL_H_
#define ORV_LANDESK_RECORDMGR_TEST_UTIL_H_

#include "util/testing/scoped_temp_dir.h"

namespace orv::recordmgr::testing {

class TempDir : public orv::testing::ScopedTempDir {
 public:
  TempDir() : ScopedTempDir("orv-recordmgr") {}
};

}  // namespace orv::recordmgr::testing

#endif  // ORV_LANDESK_RECORDMGR_TEST_UTIL_H_
