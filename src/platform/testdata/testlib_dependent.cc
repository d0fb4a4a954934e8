// A library without an entry point that depends on testlib_accept, whose
// DllMain, ordinal table and string table are visible through dlsym on this
// library's handle but are not this library's own.
#include "platform/export.h"

extern "C" int TestlibAcceptFirst();

ORV_EXPORT int TestlibDependentFunction() { return TestlibAcceptFirst() + 10; }
