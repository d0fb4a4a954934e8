// End-to-end test support: a whole stand-in site in a temporary prefix, and the
// real provider loaded into it the way a broker loads it.
//
// Landscape::Make copies a landscape folder (by default the source tree's
// examples/landscape), appends the test's own REGEDIT4 lines to its
// registry.reg, runs scripts/landscape on it into a fresh temporary folder (a
// ScopedTempDir named "orv-e2e-...") and points ORV_PREFIX there. Destroying the
// Landscape restores ORV_PREFIX and removes the folder (kept, and named on
// stderr, when ORV_E2E_KEEP=1 or ORV_KEEP_TEMP=1).
//
// LandscapeTest is the GoogleTest fixture most end-to-end suites derive from:
// SetUp makes the landscape that Options() asks for and loads the provider into
// host_ (suite_broker.h: this process, or under Wine a serving orvbroker.exe);
// TearDown unloads it before the landscape goes. TracedLandscapeTest does
// the same with the provider's trace going to a file of the test's own.
//
// The build and source folders come from ORV_BUILD_DIR and ORV_SOURCE_DIR (CTest
// sets both), else from the folders this test was configured with.
//
// Under Wine (ORV_E2E_WINE=1, which CTest sets for the suites labelled "wine"),
// the landscape is a Wine prefix made by `scripts/landscape --wine` from the
// Windows build in ORV_WINDOWS_BUILD_DIR, and its programs are that build's,
// run under Wine (ProgramCommand). Each managed system is then a Wine prefix of
// its own in systems/, where the console starts its agents (docs/windows.md).
#ifndef ORV_TESTS_LANDSCAPE_FIXTURE_H_
#define ORV_TESTS_LANDSCAPE_FIXTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "broker/provider_host.h"
#include "tests/suite_broker.h"
#include "util/status.h"
#include "util/testing/scoped_temp_dir.h"

namespace orv::e2e {

struct LandscapeOptions {
  // REGEDIT4 lines appended to the landscape's registry.reg: values set here
  // replace the base ones, "name"=- deletes a value, [-KEY] deletes a key
  // (docs/landscape.md). No "REGEDIT4" line is needed.
  std::string registry;
  // The landscape folder to start from; empty: <source>/examples/landscape.
  std::string landscape;
  // A console model (console.json text) replacing the landscape's; empty: keep it.
  std::string console;
};

// The default landscape with `lines` added to its registry.
inline LandscapeOptions WithRegistry(std::string lines) {
  LandscapeOptions o;
  o.registry = std::move(lines);
  return o;
}

class Landscape {
 public:
  static Status Make(const LandscapeOptions& options, std::unique_ptr<Landscape>* out);
  ~Landscape();
  Landscape(const Landscape&) = delete;
  Landscape& operator=(const Landscape&) = delete;

  const std::string& prefix() const { return prefix_; }
  // Whether this landscape is a Wine prefix run by the Windows build.
  bool wine() const { return wine_; }
  // The shell words that run the build's program `name` ("orvbroker") on this
  // landscape: the host program, or under Wine the Windows one in this prefix
  // with ORV_PREFIX in Windows form.
  std::string ProgramCommand(const std::string& name) const;
  // How this landscape's programs name the host path `hostPath`: the path
  // itself, or under Wine its Windows form: on the prefix's own drive for a
  // path in one (drive_c/x: C:\x), else on drive Z: (the host's root).
  std::string ProgramPath(const std::string& hostPath) const;
  // The prefix as its programs name it (--prefix).
  std::string ProgramPrefix() const { return ProgramPath(prefix_); }
  // The host path of `windowsPath` on the managed system `system` (a prefix
  // of its own in systems/, under Wine a Wine prefix).
  std::string SystemPath(const std::string& system, const std::string& windowsPath) const;
  // Under Wine, starts each managed system's Wine server and services ahead,
  // side by side, and waits for them: they otherwise start with the system's
  // first agent, seconds on a loaded machine, which a short "FileOps Timeout"
  // may not allow. They stay up 30 s after their last program. Does nothing
  // on POSIX.
  void StartSystems() const;
  // The provider library as scripts/landscape installed it (its last line).
  const std::string& providerPath() const { return providerPath_; }
  // The host path of a Windows path on this prefix's drives.
  std::string HostPath(const std::string& windowsPath) const;
  // The event log, "Orv2Ld.log" beside the provider; empty when there is none.
  std::string EventLogPath() const;
  std::string ReadEventLog() const;
  // What scripts/landscape wrote on its error stream (for failure messages).
  const std::string& scriptLog() const { return scriptLog_; }

 private:
  Landscape() = default;

  orv::testing::ScopedTempDir root_{"orv-e2e"};  // landscape/ and prefix/ inside
  std::string prefix_;
  bool wine_ = false;
  std::string providerPath_;
  std::string scriptLog_;
  bool setPrefix_ = false;                // ORV_PREFIX names this landscape's prefix
  std::optional<std::string> oldPrefix_;  // ORV_PREFIX before that
};

// A private copy of the default landscape under a temporary folder, to change
// before Landscape::Make copies it again. root() is empty when the folder could
// not be made (nothing is copied then).
class LandscapeCopy {
 public:
  LandscapeCopy();
  std::string dir() const { return root_.File("landscape"); }
  const std::string& root() const { return root_.path(); }
  // Replaces the file `name` of the copy with `text` (making its folders).
  void Write(const std::string& name, const std::string& text) const;

 private:
  orv::testing::ScopedTempDir root_{"orv-e2e-landscape"};
};

// The build folder and the source folder of this tree.
std::string BuildDir();
std::string SourceDir();
// Whether the suites run against the Windows build under Wine (ORV_E2E_WINE=1),
// and that build's folder (ORV_WINDOWS_BUILD_DIR, else <source>/build-win64).
bool UnderWine();
std::string WindowsBuildDir();
// The Windows form of the host path `hostPath` on Wine's drive Z: (the host's root).
std::string WinePath(const std::string& hostPath);

// Runs `command` through the shell; answers its exit status and its standard
// output (standard error is left to the caller's redirections).
int RunCommand(const std::string& command, std::string* output);
// `text` quoted for the shell.
std::string ShellQuote(const std::string& text);

class LandscapeTest : public ::testing::Test {
 protected:
  // The landscape of this suite; the default one unless a suite says otherwise.
  virtual LandscapeOptions Options() const { return {}; }

  void SetUp() override;
  void TearDown() override;

  // Loads the landscape's provider into host_, there where the landscape runs.
  Status LoadProvider();

  // Sends `request` and expects the provider to confirm it; the confirmation is
  // in out->confirmation. Adds a test failure and answers false otherwise.
  bool Exchange(const std::vector<uint8_t>& request, broker::Exchange* out,
                std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The confirmation of `request`, whose subFuncLen must account for the whole
  // block; empty (and a test failure) when there is none.
  std::vector<uint8_t> Confirm(const std::vector<uint8_t>& request);

  std::unique_ptr<Landscape> landscape_;
  SuiteBroker host_;  // in this process, or under Wine on a Wine landscape
};

// A LandscapeTest whose provider traces to traceFile_ (through the ORV_DEBUG_*
// variables, set before the load and removed after the unload) at the level and
// in the categories the suite names.
class TracedLandscapeTest : public LandscapeTest {
 protected:
  virtual const char* traceLevel() const = 0;
  virtual const char* traceCategory() const = 0;

  void SetUp() override;
  void TearDown() override;
  // What the trace file holds now.
  std::string Trace() const;

  orv::testing::ScopedTempDir traceDir_{"orv-e2e-trace"};
  std::string traceFile_;
};

}  // namespace orv::e2e

#endif  // ORV_TESTS_LANDSCAPE_FIXTURE_H_
