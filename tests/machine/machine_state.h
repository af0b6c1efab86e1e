// Puts every piece of machine state back to its program-start value, so
// that each test starts from a known machine, and a scratch folder for file
// tests.
#pragma once
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "config/config.h"
#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "machine/scanline_clock.h"
#include "media/cassette.h"
#include "shell/keyboard_matrix.h"
#include "shell/shell_state.h"
#include "shell/sound_ring.h"
#include "sound/sound_output.h"
#include "video/renderer.h"

inline void vz200_pal_timing_set() {
    video_timing = VideoTiming{13, 25, 25, 192, 26, 255, 306, 312};
}

inline void machine_state_clear() {
    std::memset(main_memory.bytes, 0, sizeof main_memory.bytes);
    std::memset(&ext_video_ram, 0, sizeof ext_video_ram);
    std::memset(&bank_store, 0, sizeof bank_store);
    ext_gfx_register = 0;
    // Slot 1 is the power-on bank; selecting bank 0 also means slot 1.
    current_bank = 1;
    output_latch = 0;
    speaker_level = 0;
    scanline = 0;
    hook_last_countdown = 0;
    line_cycles = 0;
    sample_cycles = 0;
    vz200_pal_timing_set();
    std::memset(&config, 0, sizeof config);
    // Must follow the memset: the call rebuilds the memory map from the whole cleared record, and
    // a top left at 0 would leave only address 0 readable.
    memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
    config.ports_20_enabled = 1;
    // A held key clears its bit, so 0xFF is a row with none held.
    for (uint8_t &row : key_matrix.rows) row = 0xFF;
    cassette_level = 0;
    cassette_playing = 0;
    cassette_recording = 0;
    redraw_countdown = 0;
    frame_sample_count = 0;
    emulator_running = 0;
    sound_clear(0);
    video_border_latch = 0;
    cpu = CpuState{};
    // A frame run is 454 cycles longer than the 312 * 228 = 71136 of a video frame, so the two
    // drift apart.
    cpu.cycles_per_frame = 71590;
    cpu.cycles_left = 71590;
    hook_last_countdown = 71590;
    clock_resync();
}

// A fresh folder made current for the test's lifetime.
class ScratchFolder {
  public:
    ScratchFolder() {
        previous_ = std::filesystem::current_path();
        // A writable array, since mkdtemp fills in the X's in place.
        char pattern[] = "/tmp/tarn-machine-XXXXXX";
        const char *made = mkdtemp(pattern);
        if (made) {
            path_ = made;
            std::filesystem::current_path(path_);
        }
    }
    ~ScratchFolder() {
        // Step out first, so the current folder is not the one being deleted.
        std::filesystem::current_path(previous_);
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    // False when no folder could be made; the current folder is then unchanged.
    bool ok() const { return !path_.empty(); }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
