// The cassette's file format for tests: an 8-bit mono 22050 Hz WAV file with
// the 44-byte header and the given samples.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> wav_bytes(const std::vector<uint8_t> &samples) {
    static constexpr uint8_t header[44] = {
        'R', 'I', 'F', 'F', 0, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
        ' ', 16,  0,   0,   0, 1, 0,   1,   0,   0x22, 0x56, 0,   0,   0x22, 0x56,
        0,   0,   1,   0,   8, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
    // Element by element: GCC's overread warning misfires on a vector
    // insert of a vector here.
    std::vector<uint8_t> w(sizeof header + samples.size());
    for (size_t i = 0; i < sizeof header; i++) w[i] = header[i];
    for (size_t i = 0; i < samples.size(); i++) w[sizeof header + i] = samples[i];
    const uint32_t count = static_cast<uint32_t>(samples.size());
    for (int i = 0; i < 4; i++) {
        w[4 + i] = static_cast<uint8_t>((count + 36) >> (8 * i));
        w[40 + i] = static_cast<uint8_t>(count >> (8 * i));
    }
    return w;
}
