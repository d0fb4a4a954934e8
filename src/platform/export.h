// ORV_EXPORT marks a symbol that a library of this system exports (all others
// are hidden): the entry point, the exported functions, the ordinal and string
// tables.
#ifndef ORV_PLATFORM_EXPORT_H_
#define ORV_PLATFORM_EXPORT_H_

#define ORV_EXPORT extern "C" __attribute__((visibility("default")))

#endif  // ORV_PLATFORM_EXPORT_H_
