// What the fuzz targets share: the trace switched on at every level and written
// to /dev/null (so every dump path runs and nothing is kept), a scratch folder
// for the run, and the folders of this build.
#ifndef ORV_FUZZ_FUZZ_SUPPORT_H_
#define ORV_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv::fuzz {

// Starts the trace with every level and category on, into /dev/null.
void TraceEverything();

// A folder of its own for this process, made on first use and removed when the
// process ends normally.
const std::string& ScratchDir();

// The build folder this target was built in, and the source tree.
std::string BuildDir();
std::string SourceDir();

}  // namespace orv::fuzz

#endif  // ORV_FUZZ_FUZZ_SUPPORT_H_
