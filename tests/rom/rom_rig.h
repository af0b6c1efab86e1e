// A small VZ200 for running the free ROM image on the real processor core:
// 64 KB with the ROM protected, the keyboard matrix, the output latch, a
// ready printer, a cassette that records and plays the machine's wave
// shapes, and the 50 Hz frame interrupt. Bus functions are this file's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "z80/cpu.h"

struct RomRig {
    CpuState cpu{};
    uint8_t mem[65536]{};
    uint8_t keys[8]{}; // row bits, 0 = held
    uint8_t latch = 0;
    uint16_t memory_top = 0x8FFF;
    std::string printed; // bytes sent to the printer port
    bool printer_ready = true;
    std::vector<uint8_t> tape; // recorded samples
    bool recording = false;
    bool playing = false;
    size_t play_pos = 0;
    int64_t cycles = 0; // since boot
    int64_t last_edge = 0;
    int64_t play_acc = 0;
    uint8_t level = 0;
    int speaker_changes = 0;  // writes that changed latch bit 5
    int64_t instructions = 0; // one budget hook call per instruction
    struct VideoWrite {
        uint16_t address;
        uint8_t value;
        uint16_t ticks; // the ROM's frame count at 0x78B3 then
    };
    std::vector<VideoWrite> video_writes; // to 0x7000-0x77FF
    uint32_t keyboard_reads = 0;          // reads of the keyboard area
    uint8_t keyboard_rows = 0;            // the rows they selected (bit n: row n)
    // The disk controller on ports 0x10-0x1F, when a test fits one.
    uint8_t (*disk_in)(int offset) = nullptr;
    void (*disk_out)(uint8_t value) = nullptr;

    // Loads the image (false when it cannot be read) and resets.
    bool boot(const std::string &rom_path);
    void run_frames(int n);
    // Types the text: each key held for 2 frames and released for 2;
    // '\n' is RETURN. Characters the keyboard cannot make fail the test.
    void type(const std::string &text);
    void press(int row, int bit, bool shift, bool ctrl, int frames = 2);
    std::string row(int r) const;
    std::string screen() const;
    // Runs until some row contains text; false after max_frames.
    bool wait_for(const std::string &text, int max_frames = 500);
    // Types a command on a cleared screen and returns the rows it printed
    // before the next prompt, joined with '|'.
    std::string printed_by(const std::string &command);
    // The rows from the first one containing 'from' to the cursor row.
    int find_row(const std::string &text) const;
};

// The one rig the bus functions use.
extern RomRig *rom_rig;
