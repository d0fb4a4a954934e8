/*
 * Turns a transaction type number into the text that traces print, by indexing a fixed table.
 */
#include "fileops/tran_types.h"

namespace orv::fileops {

const char* TranTypeName(uint32_t type) {
  // The position is the TransactionType value, so a new type needs its name at the same index.
  static const char* const kNames[] = {"Empty",
                                       "File Put",
                                       "File Put Block",
                                       "File Get",
                                       "File Get Single",
                                       "File Get Info",
                                       "File Directory Add",
                                       "File Directory Delete",
                                       "File Query",
                                       "File Delete",
                                       "Remote Execution",
                                       "Remote Execution (no wait)",
                                       "Remote Execution (with ID)",
                                       "Remote Execution (with ID, no wait)"};
  // The type is unsigned, so one bound is enough: 13 gives the last name, 14 gives "Unknown".
  return type < sizeof(kNames) / sizeof(kNames[0]) ? kNames[type] : "Unknown";
}

}  // namespace orv::fileops
