// ORV_EXPORT marks a symbol that a library of this system exports (all others
// are hidden): the entry point, the exported functions, the ordinal and string
// tables.
#ifndef ORV_PLATFORM_EXPORT_H_
#define ORV_PLATFORM_EXPORT_H_

#define ORV_EXPORT extern "C" __attribute__((visibility("default")))

// ORV_EXPORT_TABLE marks the exported tables OrvOrdinals and OrvStringResources.
// Every library has them under the same names, so they are kept in a section of
// their own, which AddressSanitizer leaves out of its one-definition check: a
// program that exports its own table and loads a library with another would
// otherwise be stopped for an "odr-violation".
#define ORV_EXPORT_TABLE ORV_EXPORT __attribute__((section(".data.rel.ro.orv_tables")))

#endif  // ORV_PLATFORM_EXPORT_H_
