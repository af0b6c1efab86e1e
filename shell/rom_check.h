// --rom-check: names each jump or call from a program into the free ROM at
// an address that is not one of its fixed entry points, once per address,
// so that a user sees at once why a program written for the machine's own
// ROM stops on the free one.
#pragma once

#include <cstddef>
#include <cstdint>

// The free ROM's fixed entry points (the `.org` addresses of rom/crt0.s):
// the routines and tables that programs for the machine reach directly.
constexpr uint16_t ROM_CHECK_ENTRIES[] = {
    0x0000, 0x0008, 0x0010, 0x0018, 0x0020, 0x0028, 0x002B, 0x0030, 0x0038, 0x0049, 0x0050, 0x0060,
    0x0066, 0x01C9, 0x02CF, 0x0321, 0x032A, 0x033A, 0x0361, 0x053A, 0x058D, 0x05C4, 0x06A0, 0x0FAF,
    0x132F, 0x19AE, 0x1A19, 0x1AF8, 0x1B4D, 0x1B5D, 0x1BBD, 0x1C90, 0x1C96, 0x1D1E, 0x1D78, 0x1E5A,
    0x28A7, 0x2B75, 0x2EB8, 0x2ED5, 0x2EF4, 0x3450, 0x345C, 0x3469, 0x36E9, 0x36F5, 0x3AE2};

// The frame's run while --rom-check is on, in place of cpu_run_frame: the
// processor keeps each instruction's registers in a ring, which is looked
// through after the frame. Nothing of this runs when the option is off.
void rom_check_run_frame();
