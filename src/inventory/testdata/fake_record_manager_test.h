// FakeRecordManagerTest: the fixture of the inventory tests that read through
// the stand-in record manager fake_wbtrv32 (testdata/fake_wbtrv32.h). It loads
// the stand-in (so its state lives as long as the test), resets it, and gives
// the test an event log in a folder of its own and the stand-in's controls.
#ifndef ORV_INVENTORY_TESTDATA_FAKE_RECORD_MANAGER_TEST_H_
#define ORV_INVENTORY_TESTDATA_FAKE_RECORD_MANAGER_TEST_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "diag/event_log.h"
#include "inventory/testdata/fake_wbtrv32.h"
#include "platform/module.h"
#include "util/testing/scoped_temp_dir.h"

// The provider's string table, linked into the test program for the event log's messages.
extern "C" const OrvStringResource OrvStringResources[];

namespace orv::inventory::testing {

// The stand-in's path: the build's testlibs folder.
inline std::string FakeRecordManager() {
  const char* build = ::getenv("ORV_BUILD_DIR");
  return (build != nullptr ? std::string(build) + "/testlibs" : std::string(ORV_TESTLIBS_DIR)) + "/fake_wbtrv32.so";
}

class FakeRecordManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(OrvStringResources[0].text, nullptr);  // links the table in
    ASSERT_FALSE(dir_.path().empty());
    log_ = std::make_unique<diag::EventLog>(nullptr, dir_.path() + "/");
    diag::EventLog::SetInstance(log_.get());
    ASSERT_TRUE(platform::LoadLibrary(FakeRecordManager(), &fake_).ok()) << FakeRecordManager();
    Fn(&reset_, "FakeBtrReset");
    Fn(&setVersionStatus_, "FakeBtrSetVersionStatus");
    Fn(&failOpen_, "FakeBtrFailOpen");
    Fn(&addMachine_, "FakeBtrAddMachine");
    Fn(&addType_, "FakeBtrAddType");
    Fn(&addValue_, "FakeBtrAddValue");
    Fn(&calls_, "FakeBtrCalls");
    Fn(&clearCalls_, "FakeBtrClearCalls");
    reset_();
  }
  void TearDown() override {
    diag::EventLog::SetInstance(nullptr);
    log_.reset();
    platform::FreeLibrary(fake_);
  }

  // The event log so far.
  std::string Log() const {
    std::ifstream in(dir_.File("Orv2Ld.log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Calls() const { return calls_(); }

  orv::testing::ScopedTempDir dir_{"orv-inventory"};
  std::unique_ptr<diag::EventLog> log_;
  platform::ModuleHandle fake_ = nullptr;
  FakeBtrResetFn reset_ = nullptr;
  FakeBtrSetVersionStatusFn setVersionStatus_ = nullptr;
  FakeBtrFailOpenFn failOpen_ = nullptr;
  FakeBtrAddMachineFn addMachine_ = nullptr;
  FakeBtrAddTypeFn addType_ = nullptr;
  FakeBtrAddValueFn addValue_ = nullptr;
  FakeBtrCallsFn calls_ = nullptr;
  FakeBtrClearCallsFn clearCalls_ = nullptr;

 private:
  template <typename F>
  void Fn(F* f, const char* name) {
    *f = reinterpret_cast<F>(platform::GetProcAddress(fake_, name));
    ASSERT_NE(*f, nullptr) << name;
  }
};

}  // namespace orv::inventory::testing

#endif  // ORV_INVENTORY_TESTDATA_FAKE_RECORD_MANAGER_TEST_H_
