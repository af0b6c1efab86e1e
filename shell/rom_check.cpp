#include "shell/rom_check.h"

#include "machine/memory.h"
#include "machine/reset.h"
#include "media/images.h"
#include "z80/cpu.h"

#include <cstdio>
#include <memory>

namespace {

constexpr uint32_t RING_SIZE = 1u << 16; // more instructions than a frame can hold
constexpr uint16_t ROM_END = 0x4000;
constexpr uint16_t DOS_START = 0x4000, DOS_END = 0x6000;

std::unique_ptr<CpuHistoryEntry[]> ring;
uint32_t count;
CpuHistoryEntry last;  // the instruction before the frame's first one
uint8_t last_valid;    // 0 at the start and after entries were lost
uint8_t said_not_free; // the ROM in use is not the free one: said once
uint8_t entry[ROM_END];
uint8_t reported[ROM_END];

uint16_t peek16(uint16_t address) {
    return uint16_t(mem_peek(address) | mem_peek(uint16_t(address + 1)) << 8);
}

// Where the instruction at e->pc goes when it jumps or calls, with *call
// set for a call; -1 for any other instruction (returns included).
int32_t branch_target(const CpuHistoryEntry *e, bool *call) {
    const uint16_t pc = e->pc;
    const uint8_t op = mem_peek(pc);
    *call = false;
    if (op == 0xC3 || (op & 0xC7) == 0xC2) return peek16(uint16_t(pc + 1)); // JP (cc,) nn
    if (op == 0xCD || (op & 0xC7) == 0xC4) {                                // CALL (cc,) nn
        *call = true;
        return peek16(uint16_t(pc + 1));
    }
    if (op == 0x10 || op == 0x18 || (op & 0xE7) == 0x20) // DJNZ, JR (cc,) e
        return uint16_t(pc + 2 + int8_t(mem_peek(uint16_t(pc + 1))));
    if ((op & 0xC7) == 0xC7) { // RST n
        *call = true;
        return op & 0x38;
    }
    if (op == 0xE9) return e->hl; // JP (HL)
    if ((op == 0xDD || op == 0xFD) && mem_peek(uint16_t(pc + 1)) == 0xE9)
        return op == 0xDD ? e->ix : e->iy;
    return -1;
}

// One step from the instruction at `from` to the one at `to`.
void check_step(const CpuHistoryEntry *from, const CpuHistoryEntry *to, bool skip_dos) {
    if (to->pc >= ROM_END || from->pc < ROM_END) return;
    if (entry[to->pc] || reported[to->pc]) return;
    if (skip_dos && from->pc >= DOS_START && from->pc < DOS_END) return;
    bool call;
    // An interrupt lands in the ROM too, but not where the instruction
    // before it was going.
    if (branch_target(from, &call) != to->pc) return;
    reported[to->pc] = 1;
    fprintf(stderr, "tarn: program at %04X %s %04X: not an entry point of the free ROM\n", from->pc,
            call ? "called" : "jumped to", to->pc);
}

} // namespace

void rom_check_run_frame() {
    if (!system_rom_in_use.free) {
        if (!said_not_free)
            fputs("tarn: --rom-check looks only at programs run on the free ROM; the system ROM "
                  "in use is another\n",
                  stderr);
        said_not_free = 1;
        cpu_run_frame(&cpu);
        last_valid = 0;
        return;
    }
    if (!ring) {
        ring = std::make_unique<CpuHistoryEntry[]>(RING_SIZE);
        for (uint16_t address : ROM_CHECK_ENTRIES) entry[address] = 1;
    }
    const uint32_t first = count;
    cpu_run_frame_recorded(&cpu, ring.get(), RING_SIZE - 1, &count);
    uint32_t ran = count - first;
    uint32_t start = first;
    if (ran > RING_SIZE) { // the oldest were written over
        start = count - RING_SIZE;
        ran = RING_SIZE;
        last_valid = 0;
    }
    const bool skip_dos = dos_rom_in_use.found && dos_rom_in_use.free;
    const CpuHistoryEntry *before = last_valid ? &last : nullptr;
    for (uint32_t i = 0; i < ran; i++) {
        const CpuHistoryEntry *e = &ring[(start + i) & (RING_SIZE - 1)];
        if (before) check_step(before, e, skip_dos);
        before = e;
    }
    if (before) {
        last = *before;
        last_valid = 1;
    }
}
