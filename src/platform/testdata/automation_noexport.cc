// A library without the OrvCreateObject export, for the automation tests.
#include <cstdint>

#include "platform/export.h"

ORV_EXPORT int32_t OrvSomethingElse() { return 0; }
