// GenerateSite: fills an inventory store with a made-up but realistic site of
// machines 1..N — names, addresses, processor, memory, mouse, keyboard, BIOS,
// parallel and serial ports, fixed, floppy and CD-ROM drives, logical drives,
// software components (type class 9, among them types the DMI model leaves out)
// and the attributes 3 and 4 — varying per machine and the same for the same seed.
#ifndef ORV_LANDESK_RECORDMGR_SITE_GENERATOR_H_
#define ORV_LANDESK_RECORDMGR_SITE_GENERATOR_H_

#include <cstdint>

#include "landesk/recordmgr/inventory_files.h"
#include "util/status.h"

namespace orv::recordmgr {

// Adds `machines` machines (IDs from 1) in one transaction.
Status GenerateSite(InventoryStore* store, uint32_t machines, uint64_t seed);

}  // namespace orv::recordmgr

#endif  // ORV_LANDESK_RECORDMGR_SITE_GENERATOR_H_
