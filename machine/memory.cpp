// The 64 KB address space as the processor sees it.
#include "machine/memory.h"

#include <cstring>

#include "config/config.h"
#include "machine/latch_ports.h"
#include "machine/scanline_clock.h"
#include "shell/shell_state.h"
#include "video/renderer.h"

MainMemory main_memory;
ExtVideoRam ext_video_ram;
BankStore bank_store;
uint8_t ext_gfx_register;
int current_bank = 1;
uint8_t bank_slots_written[256];
uint8_t bank_slots_pending[256];
BankSlotKeepFn bank_slot_keep;
MemoryWatchFn memory_watch = memory_watch_none;
uint8_t memory_watch_map[0x10000];

void memory_watch_none(uint16_t, uint8_t, MemoryAccess) {}

void memory_watch_set(MemoryWatchFn watch) {
    memory_watch = watch ? watch : memory_watch_none;
}

bool memory_watched() {
    return memory_watch != memory_watch_none;
}

namespace {

constexpr uint16_t CARTRIDGE_START = 0x4000;
constexpr uint16_t LATCH_AREA_START = 0x6800;
constexpr uint16_t VIDEO_START = 0x7000;
constexpr uint16_t VIDEO_END = 0x7800; // exclusive
constexpr uint16_t GERMAN_MODE_ADDRESS = 0x783B;
constexpr uint16_t BANK_WINDOW = 0xC000;
constexpr int BANK_SIZE = 0x4000;
constexpr int EXT_BANK_SIZE = 0x800;

inline uint8_t &ext_video_cell(uint16_t address) {
    return ext_video_ram.bytes[(ext_gfx_register & 3) * EXT_BANK_SIZE + (address - VIDEO_START)];
}

// The settings the map was last built for.
struct MapSettings {
    int32_t memory_top, extended_gfx, write_to_rom, write_to_cartridge;
    bool operator==(const MapSettings &) const = default;
};
MapSettings map_built_for;

MapSettings map_settings() {
    return MapSettings{config.memory_top, config.extended_gfx, config.write_to_rom,
                       config.write_to_cartridge};
}

inline void store_if_fitted(uint16_t address, uint8_t value) {
    if (address <= config.memory_top) main_memory.bytes[address] = value;
}

// The accesses that the map's bits send here (everything but plain ROM and
// RAM): kept out of line so that the common case stays small enough to
// inline into the processor. They decide from the settings themselves, so
// the map may send them more than it must, never less.
[[gnu::noinline]] uint8_t mem_read_special(uint16_t address) {
    // Nothing fitted above the top answers 0x7F, whatever the area beneath.
    if (address > config.memory_top) return 0x7F;
    if (address < VIDEO_START) return keyboard_area_read(address);
    if (config.extended_gfx > 0) return ext_video_cell(address);
    return main_memory.bytes[address];
}

[[gnu::noinline]] void mem_write_special(uint16_t address, uint8_t value) {
    // The ROM areas first, the cheapest tests (opened by a setting, they are
    // plain in the map and never come here).
    if (address < CARTRIDGE_START) {
        if (config.write_to_rom == 1) main_memory.bytes[address] = value;
        return;
    }
    if (address < LATCH_AREA_START) {
        if (config.write_to_cartridge == 1) main_memory.bytes[address] = value;
        return;
    }
    if (address == GERMAN_MODE_ADDRESS && config.extended_gfx == 2) {
        // The German board snoops the BASIC latch copy: bit 3 switches to
        // mode 7, and only a reset takes it back.
        if (value & 0x08) {
            clock_lines_catch_up();
            ext_gfx_register |= 0x1C;
            redraw_countdown = 2;
        }
        store_if_fitted(address, value);
        return;
    }
    if (address >= VIDEO_START && address < VIDEO_END) {
        clock_lines_catch_up(); // the lines due so far show the old byte
        redraw_countdown = 2;
        video_snow_on_write(value);
        if (config.extended_gfx > 0) ext_video_cell(address) = value;
        store_if_fitted(address, value);
        return;
    }
    store_if_fitted(address, value);
    if (address < VIDEO_START) latch_write(value);
}

} // namespace

// Link-time optimisation inlines these into the processor by force: left to
// itself, the compiler calls mem_read out of line from most of the step
// loop's operand reads, which costs the whole machine several per cent of
// its speed. The watched forms are inlined into the watched build, which is only
// ever run by the monitor. One test of the map's bits per access: the map
// lies beside the bytes, at a fixed distance from the same base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] uint8_t mem_read(uint16_t address) {
    if (__builtin_expect(main_memory.slow[address] & MEMORY_SLOW_READ, 0))
        return mem_read_special(address);
    return main_memory.bytes[address];
}

[[gnu::always_inline]] void mem_write(uint16_t address, uint8_t value) {
    if (__builtin_expect(main_memory.slow[address] & MEMORY_SLOW_WRITE, 0)) {
        mem_write_special(address, value);
        return;
    }
    main_memory.bytes[address] = value;
}

// A table look-up in line; the call only for a watched address.
[[gnu::always_inline]] uint8_t mem_read_watched(uint16_t address) {
    const uint8_t value = mem_read(address);
    if (memory_watch_map[address] & MEMORY_ACCESS_READ)
        memory_watch(address, value, MEMORY_ACCESS_READ);
    return value;
}

[[gnu::always_inline]] void mem_write_watched(uint16_t address, uint8_t value) {
    if (memory_watch_map[address] & MEMORY_ACCESS_WRITE)
        memory_watch(address, value, MEMORY_ACCESS_WRITE);
    mem_write(address, value);
}
#pragma GCC diagnostic pop

uint8_t mem_peek(uint16_t address) {
    if (address > config.memory_top) return 0x7F;
    if (address >= LATCH_AREA_START && address < VIDEO_START) return keyboard_area_peek(address);
    if (address >= VIDEO_START && address < VIDEO_END && config.extended_gfx > 0)
        return ext_video_cell(address);
    return main_memory.bytes[address];
}

void memory_bank_select(uint8_t value) {
    if (config.memory_top != 0xFFFF) return;
    int selected = value == 0 ? 1 : value;
    uint8_t *window = &main_memory.bytes[BANK_WINDOW];
    const int out = current_bank & 0xFF;
    if (bank_slots_pending[out]) bank_slot_keep(out);
    bank_slots_written[out] = 1;
    std::memcpy(bank_store.slots[out], window, BANK_SIZE);
    std::memcpy(window, bank_store.slots[selected], BANK_SIZE);
    current_bank = selected;
}

void memory_map_update() {
    const MachineConfig &c = config;
    map_built_for = map_settings();
    for (uint32_t a = 0; a < 0x10000; a++) {
        // The same cases as mem_read_special and mem_write_special: a byte is
        // plain where those would read or store main_memory and do nothing else.
        const bool fitted = int32_t(a) <= c.memory_top;
        bool read_plain = fitted && (a < LATCH_AREA_START || a >= VIDEO_START);
        if (a >= VIDEO_START && a < VIDEO_END && c.extended_gfx > 0) read_plain = false;
        bool write_plain;
        if (a < CARTRIDGE_START)
            write_plain = c.write_to_rom == 1;
        else if (a < LATCH_AREA_START)
            write_plain = c.write_to_cartridge == 1;
        else if (a < VIDEO_END)
            write_plain = false;
        else if (a == GERMAN_MODE_ADDRESS && c.extended_gfx == 2)
            write_plain = false;
        else
            write_plain = fitted;
        main_memory.slow[a] =
            uint8_t((read_plain ? 0 : MEMORY_SLOW_READ) | (write_plain ? 0 : MEMORY_SLOW_WRITE));
    }
}

void memory_setting_set(int32_t MachineConfig::*field, int32_t value) {
    config.*field = value;
    // Built for the same settings, the map stands (a state load sets them
    // all, rewinding once a frame).
    if (!(map_settings() == map_built_for)) memory_map_update();
}

namespace {
// The map for the settings as they start (all zero: nothing fitted above
// address 0), so that it is never stale, even before the first reset.
[[maybe_unused]] const bool map_built_at_start = (memory_map_update(), true);
} // namespace
