// The machine's tape format written and read from its description alone,
// without the ROM's routines, so that the cassette tests can hold the ROM
// against it: 8-bit samples at 22050 Hz, 128 the midpoint.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct TapeRecording {
    uint8_t type = 0xF0; // 0xF0 BASIC program, 0xF1 machine code
    std::string name;
    uint16_t start = 0x7AE9;
    std::vector<uint8_t> bytes;
};

struct TapeWaveOptions {
    double speed = 1.0; // 1.05: every cycle 5% shorter (a fast tape)
    int leader = 128;   // 0x80 bytes before the sync bytes
    bool bad_sum = false;
};

// A square wave (0xF0 high, 0x10 low): silence, then each recording
// with silence after it.
std::vector<uint8_t> tape_wave_encode(const std::vector<TapeRecording> &recordings,
                                      const TapeWaveOptions &options = {});

struct TapeDecoded {
    TapeRecording recording;
    int leader = 0; // 0x80 bytes counted before the first sync byte
    bool sum_ok = false;
};

struct TapeCycles {
    double short_min = 1e9, short_max = 0, long_min = 1e9, long_max = 0; // in ms
};

// Every recording found: cycles timed between rises through the
// midpoint, a short cycle then a long one read as 0, three short ones as
// 1; the cycle lengths seen inside bits go to *cycles.
std::vector<TapeDecoded> tape_wave_decode(const std::vector<uint8_t> &samples,
                                          TapeCycles *cycles = nullptr);
