// Tape byte images (".cvz"): the bytes of cassette recordings without the
// audio, as preservation sets keep tapes. Each recording is a leader of 0x80
// bytes, five 0xFE, the type (0xF0 BASIC, 0xF1 machine code), the name and
// a 0x00, the start and end addresses (low byte first), the program bytes, a
// 16-bit sum of the addresses and the program, and a trailer of zeros. A file
// may hold several recordings in a row.
//
// Here they are found in such a file, turned into the machine's tape signal
// (8-bit samples at 22050 Hz) for the cassette deck, and read back out of a
// recorded signal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int TAPE_SAMPLE_RATE = 22050;
constexpr int TAPE_NAME_MAX = 17;
constexpr int TAPE_LEADER_BYTES = 255;
constexpr int TAPE_TRAILER_BYTES = 20;
// Four programs filling the whole memory; its signal (about 290 samples a
// byte) then takes some 76 MB.
constexpr size_t TAPE_BYTES_FILE_MAX = 256 * 1024;

struct TapeProgram {
    size_t offset;      // of the first leader byte in the file
    size_t leader;      // 0x80 bytes before the sync bytes
    size_t name_end;    // just after the name's 0x00
    size_t data_offset; // of the program's first byte
    size_t end_offset;  // just after the sum, or the file's end when cut short
    uint8_t type;
    std::string name;
    uint16_t start;
    uint16_t end;  // one past the last byte
    bool complete; // all the program bytes and the sum are there
    bool sum_ok;
};

// The recordings found in the bytes, in order. Bytes that are no recording
// are passed over.
std::vector<TapeProgram> tape_bytes_parse(const uint8_t *bytes, size_t count);

// One recording's bytes as a tape byte image has them.
std::vector<uint8_t> tape_bytes_record(uint8_t type, const std::string &name, uint16_t start,
                                       const uint8_t *program, size_t size);

// The tape signal of the bytes: every byte as the machine writes it, a short
// pause after each recording's name, silence between recordings. 0xF0 high,
// 0x10 low, 0x80 silence.
void tape_bytes_to_wave(const uint8_t *bytes, size_t count, std::vector<uint8_t> &samples);

// A WAV file's first channel as unsigned 8-bit samples, whatever its rate
// and sample size (8 or 16-bit PCM). False, with why, for anything else.
bool tape_wave_samples(const uint8_t *file, size_t count, std::vector<uint8_t> &samples, int &rate,
                       std::string &why);

// The recordings in a tape signal, back as tape bytes: each cycle is timed
// between rises and taken as short or long against a threshold between the
// two, so a tape a few per cent fast or slow reads alike.
std::vector<uint8_t> tape_bytes_from_wave(const std::vector<uint8_t> &samples, int rate);
