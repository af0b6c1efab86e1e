// The 64 KB address space: ROM and cartridge protection, the keyboard/latch
// area, video memory (with the extended-graphics banks), RAM up to the
// configured top, and the 4 MB expansion paged into 0xC000-0xFFFF.
#pragma once
#include <cstdint>

#include "config/config.h"

struct MainMemory {
    uint8_t bytes[0x10000];
    // Per address, MemorySlow bits: the accesses that take the slow path
    // rather than the plain byte above. Beside the bytes, so that the step
    // loop reaches both from one base register. Built by memory_map_update.
    uint8_t slow[0x10000];
};

// Four banks of 2048 bytes; the renderer reads all 8192 as one array.
struct ExtVideoRam {
    uint8_t bytes[0x2000];
};

// 256 slots of 16 KB; slot 0 is never selected.
struct BankStore {
    uint8_t slots[256][0x4000];
};

extern MainMemory main_memory;
extern ExtVideoRam ext_video_ram;
extern BankStore bank_store;
// Bits 0-1: ExtVideoRam bank seen by the processor; bits 2-4: graphics mode.
extern uint8_t ext_gfx_register;
extern int current_bank;

enum MemorySlow : uint8_t { MEMORY_SLOW_READ = 1, MEMORY_SLOW_WRITE = 2 };

// The settings that choose the map (config.memory_top, extended_gfx,
// write_to_rom, write_to_cartridge) are changed through this, which rebuilds
// the map at once: a plain write to one of them leaves the map as it was.
// Any other field of the record is set as it stands.
void memory_setting_set(int32_t MachineConfig::*field, int32_t value);
// Rebuilds the map from config, after the whole record was replaced (the
// settings file, a saved state) or at reset.
void memory_map_update();

uint8_t mem_read(uint16_t address);
void mem_write(uint16_t address, uint8_t value);

// What mem_read would give, without its side effects (no keyboard read is
// counted): for the monitor's eyes.
uint8_t mem_peek(uint16_t address);

// The monitor's watch on the processor's memory accesses. The processor
// reaches memory through mem_read_watched and mem_write_watched only in the
// monitor's watched runs (cpu_*_watched); those call memory_watch for each
// access whose kind (a MemoryAccess bit) is set in memory_watch_map at its
// address, after a read and before a write. Plain runs pay nothing for it.
enum MemoryAccess : uint8_t { MEMORY_ACCESS_READ = 1, MEMORY_ACCESS_WRITE = 2 };
using MemoryWatchFn = void (*)(uint16_t address, uint8_t value, MemoryAccess access);
extern MemoryWatchFn memory_watch;
extern uint8_t memory_watch_map[0x10000];
void memory_watch_none(uint16_t address, uint8_t value, MemoryAccess access);
// Null sets memory_watch_none, which ignores the accesses.
void memory_watch_set(MemoryWatchFn watch);
bool memory_watched(); // a watch other than memory_watch_none is set
uint8_t mem_read_watched(uint16_t address);
void mem_write_watched(uint16_t address, uint8_t value);
void memory_bank_select(uint8_t value);
// Nonzero for each slot of bank_store written since rewind last looked (a
// slot changes only when it is paged out): rewind compares only those.
extern uint8_t bank_slots_written[256];
// Nonzero for each slot rewind has still to copy into its newest keyframe (it
// copies a few a frame): paging such a slot out calls bank_slot_keep first,
// so that the keyframe gets the slot as it was when it was taken.
extern uint8_t bank_slots_pending[256];
using BankSlotKeepFn = void (*)(int slot);
extern BankSlotKeepFn bank_slot_keep;
