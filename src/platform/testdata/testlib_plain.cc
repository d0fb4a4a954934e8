// A plain shared object: no entry point, no ordinal table, no string table.
#include "platform/export.h"

ORV_EXPORT int TestlibPlainFunction() { return 42; }
