// A minimal CP/M machine for running the zex instruction exercisers: 64 KB
// of RAM, BDOS functions 2 and 9 through the trap opcode, and an exit when
// the program jumps to 0x0000.
#pragma once
#include <cstdint>
#include <string>

struct CpuState;

struct CpmRun {
    bool loaded = false;   // the program file was read
    bool finished = false; // the program jumped to 0x0000
    std::string output;    // everything printed through the BDOS
    uint64_t frames = 0;
    uint64_t steps = 0;    // budget-hook calls: one per executed step
    uint64_t t_states = 0; // charged up to the exit, or to the last frame's end
};

// Loads the .com file at 0x0100 and runs it until it exits or until
// max_frames frames of cycles_per_frame T-states have passed.
CpmRun cpm_run(const std::string &path, int32_t cycles_per_frame, uint64_t max_frames);
