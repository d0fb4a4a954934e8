// GenerateSite: fills an inventory store with a made-up but realistic site of
// machines 1..N, with every item the DMI model reads and the ways real sites
// differ from machine to machine:
//   - processors of every family (Pentium, 486, 386, 286, 8086/8088, NEC V20),
//     with memory to match (none extended on the XT machines);
//   - LPT1 and LPT3 but never LPT2; COM1 to COM4, COM2 without COM1 on some;
//   - fixed, floppy and CD-ROM drives numbered from 0 on each machine, up to
//     three, two and two of them (some machines have no floppy or CD-ROM drive,
//     some XT machines no fixed drive);
//   - logical drives C up to J, each machine its own subset (C on every machine
//     with a fixed drive);
//   - software components (type class 9), among them the types the DMI model
//     leaves out ("Driver …", "Cfg - …", "MIF-DMI …") and versions without ".";
//   - mouse interrupts with and without a number, BIOS dates as "05/16/95",
//     "1/2/95" and "05/16/1995", and items missing on a few machines;
//   - the attributes 3 and 4.
// The same seed gives the same files.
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
