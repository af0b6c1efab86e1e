// A full-machine state: everything that decides what the machine does next,
// between two frames. Host things (the window, the sound device, the
// settings file, the monitor) are not part of it.
//
// It is a stream of tagged chunks, one per subsystem (see state_file.h for
// the file around it). The registers (everything but memory) are a plain
// record, so that rewind can keep them without the chunk stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/scanline_clock.h"
#include "media/cassette.h"
#include "media/disk.h"
#include "state/state_bytes.h"
#include "video/renderer.h"
#include "z80/cpu.h"

// The chunk stream's layout; a stream of a higher number is refused.
constexpr uint16_t STATE_FORMAT_VERSION = 1;

struct MachineRegisters {
    // The machine's make-up, as the settings chose it.
    int32_t model, tv_standard, extended_gfx, effects, dos_rom_enabled, ports_20_enabled;
    int32_t write_to_rom, write_to_cartridge, memory_top;
    uint32_t cpu_mhz_bits;
    uint8_t joystick_mode;
    uint64_t cycles_done;
    CpuState cpu;
    // The clock, the latch and the picture's border.
    VideoTiming timing;
    int32_t scanline, hook_last_countdown, line_cycles, sample_cycles;
    uint8_t speaker_level, output_latch, border_latch;
    uint8_t ext_gfx_register;
    int32_t current_bank;
    uint8_t key_rows[8];
    uint32_t keyboard_read_count;
    // The cassette deck.
    char tape_name[CASSETTE_NAME_SIZE];
    uint8_t tape_level, tape_playing, tape_recording;
    CassettePlace tape_place;
    // The disk controller (its image handles are the host's) and its drives.
    DiskController disk;
    char disk_names[2][DISK_NAME_SIZE];
    uint8_t printer_ready; // what the printer's port answers
    GlyphTable font;
};

void machine_registers_capture(MachineRegisters *r);
// Puts the registers back, leaving the media as they are (rewind: the tape
// goes on from its place, disks stay mounted). Call machine_state_redraw after.
void machine_registers_apply(const MachineRegisters &r);
// The picture drawn again from video memory, as it shows the state.
void machine_state_redraw();

// The digests of the system and DOS ROMs the settings name, as they would
// be loaded (0 for a missing file; the DOS ROM's 0 when it is disabled).
uint64_t state_system_rom_digest();
uint64_t state_dos_rom_digest();

// The chunk stream of the machine as it is now.
void machine_state_write(StateWriter *w);

// Reads a chunk stream of format `version`. Everything is checked first;
// only a stream with nothing wrong is applied. 0 when applied; otherwise
// the machine is as it was and `reason` says why (one line, no newline).
// Warnings (a changed disk image) go to `warnings`, one line each.
int machine_state_read(const uint8_t *bytes, size_t count, uint16_t version, std::string *reason,
                       std::string *warnings);
