// ORV_EXPORT marks a symbol that a library of this system exports (all others
// are hidden): the entry point, the exported functions, the ordinal and string
// tables.
#ifndef ORV_PLATFORM_EXPORT_H_
#define ORV_PLATFORM_EXPORT_H_

#define ORV_EXPORT extern "C" __attribute__((visibility("default")))

// ORV_EXPORT_TABLE marks the exported tables OrvOrdinals and OrvStringResources.
// Every library has them under the same names, so they are left out of
// AddressSanitizer's one-definition check: a program that exports its own table
// and loads a library with another would otherwise be stopped for an
// "odr-violation". GCC's sanitizer skips globals in a section of their own;
// clang's needs the attribute.
#if defined(__clang__)
#define ORV_TABLE_NO_ASAN __attribute__((no_sanitize("address")))
#else
#define ORV_TABLE_NO_ASAN
#endif
#define ORV_EXPORT_TABLE ORV_EXPORT ORV_TABLE_NO_ASAN __attribute__((section(".data.rel.ro.orv_tables")))

#endif  // ORV_PLATFORM_EXPORT_H_
