// Generated from tables.rc by cmake/OrvModuleTables.cmake: the library's string resources for the POSIX loader.
// Edit tables.rc, not this file.
#include "platform/export.h"
#include "platform/module.h"

ORV_EXPORT_TABLE const OrvStringResource OrvStringResources[] = {
    {1, "Hello, world"},
    {2000, "no comma"},
    {3, "Two\nlines"},
    {4, "a \"quoted\" word; [brackets] and a \\ backslash"},
    {5, "Configuration parameter '%s\\%s' was not found.\n"},
    {6, ""},
    {7, "Grüße"},
    {65535, "\\"},
    {0, nullptr},
};
