/*
 * Sets the trace variables in the environment and only then ends and restarts the trace, and hands
 * out one scratch folder per process. The folder belongs to a function-local static, so the first
 * ScratchDir call makes it and normal exit removes it.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "diag/trace.h"

namespace orv::fuzz {

void TraceEverything() {
  ::setenv("ORV_DEBUG_LEVEL", "0xFFFFFFFF", 1);
  ::setenv("ORV_DEBUG_CATEGORY", "0xFFFFFFFF", 1);
  ::setenv("ORV_DEBUG_TO_SCREEN", "0", 1);
  ::setenv("ORV_DEBUG_TO_FILE", "1", 1);
  ::setenv("ORV_DEBUG_FILENAME", "/dev/null", 1);
  ::setenv("ORV_DEBUG_THREADID", "1", 1);
  diag::Trace::End();
  diag::Trace::Start(nullptr);
}

namespace {

struct Scratch {
  Scratch() {
    // In memory where the machine has it: the targets write files at every run.
    std::error_code ec;
    // A TMPDIR set by the caller wins over /dev/shm, since temp_directory_path honours it.
    const std::filesystem::path base = !::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "orv-fuzz-XXXXXX").string();
    // mkdtemp fills in the X's in place. If it fails, dir stays empty and the destructor removes
    // nothing.
    if (::mkdtemp(pattern.data())) dir = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

}  // namespace

const std::string& ScratchDir() {
  static Scratch scratch;
  return scratch.dir;
}

std::string BuildDir() { return ORV_FUZZ_BUILD_DIR; }
std::string SourceDir() { return ORV_FUZZ_SOURCE_DIR; }

}  // namespace orv::fuzz
