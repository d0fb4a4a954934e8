// Generated from tables.def by cmake/OrvModuleTables.cmake: the library's exports by ordinal for the POSIX loader.
// Edit tables.def, not this file.
#include "platform/export.h"
#include "platform/module.h"

ORV_EXPORT_TABLE const OrvOrdinalEntry OrvOrdinals[] = {
    {1, "First"},
    {2, "Second"},
    {10, "Table"},
    {65535, "Last"},
    {0, nullptr},
};
