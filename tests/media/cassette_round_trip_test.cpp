// A tone recorded by a Z80 program through the latch comes back, after the
// WAV file, as bit 6 of the keyboard read seen by another Z80 program.
#include "config/config.h"
#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "media/cassette.h"
#include "shell/keyboard_matrix.h"
#include "tests/media/scratch_dir.h"

#include <cstring>
#include <vector>

namespace {

// Toggles latch bit 2 every 398 cycles: 13 + 7 + 7 + 27 * 13 + 8 + 12.
const uint8_t TONE_PROGRAM[] = {
    0xF3,             // di
    0x3E, 0x04,       // ld a,4
    0x32, 0x00, 0x68, // loop: ld (6800h),a
    0xEE, 0x04,       // xor 4
    0x06, 28,         // ld b,28
    0x10, 0xFE,       // djnz $
    0x18, 0xF5,       // jr loop
};

// Stores bit 6 of 4096 reads of 0x6800, one every 59 cycles, from 0x9000 on.
const uint8_t SAMPLE_PROGRAM[] = {
    0xF3,             // di
    0x21, 0x00, 0x90, // ld hl,9000h
    0x01, 0x00, 0x10, // ld bc,1000h
    0x3A, 0x00, 0x68, // loop: ld a,(6800h)
    0xE6, 0x40,       // and 40h
    0x77,             // ld (hl),a
    0x23,             // inc hl
    0x0B,             // dec bc
    0x78,             // ld a,b
    0xB1,             // or c
    0x20, 0xF4,       // jr nz,loop
    0x18, 0xFE,       // jr $
};

const std::vector<uint8_t> HIGH_SHORT = {157, 177, 188, 189, 193, 172};
const std::vector<uint8_t> LOW_SHORT = {112, 84, 73, 67, 67, 65, 109};

class CassetteRoundTrip : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        cassette_stop();
        std::memset(&config, 0, sizeof config);
        memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
        config.cassette_audio = 1;
        machine_reset();  // no ROM file here: memory is ours
        output_latch = 0; // the program's first write is then a change
        std::memset(key_matrix.rows, 0xFF, sizeof key_matrix.rows);
    }
    void TearDown() override {
        cassette_stop();
        ScratchDir::TearDown();
    }

    void run(const uint8_t *program, size_t size, int frames) {
        std::memcpy(main_memory.bytes + 0x8000, program, size);
        cpu.pc = 0x8000;
        for (int i = 0; i < frames; i++) cpu_run_frame(&cpu);
    }
};

TEST_F(CassetteRoundTrip, RecordedToneIsReadBackOnBit6) {
    cassette_set_file("tone");
    cassette_record();
    ASSERT_TRUE(cassette_recording);
    run(TONE_PROGRAM, sizeof TONE_PROGRAM, 3);
    cassette_stop();

    // Every latch change 398 cycles apart: short shapes, high when bit 2 is
    // set, low when it is clear, alternating.
    std::vector<uint8_t> file = file_read("tone.wav");
    ASSERT_GT(file.size(), 44u + 1000);
    std::vector<uint8_t> samples(file.begin() + 44, file.end());
    size_t at = 0;
    while (at + HIGH_SHORT.size() <= samples.size() &&
           !std::equal(HIGH_SHORT.begin(), HIGH_SHORT.end(), samples.begin() + at))
        at++;
    // The first change may come long after the previous one and write only
    // silence; the low shape of the second change then precedes the first
    // high shape.
    ASSERT_LE(at, 39u + LOW_SHORT.size()) << "too much before the first high shape";
    size_t pairs = 0;
    for (; at + 13 <= samples.size(); at += 13, pairs++) {
        ASSERT_TRUE(std::equal(HIGH_SHORT.begin(), HIGH_SHORT.end(), samples.begin() + at)) << at;
        ASSERT_TRUE(std::equal(LOW_SHORT.begin(), LOW_SHORT.end(), samples.begin() + at + 6)) << at;
    }
    EXPECT_NEAR(double(pairs), 3 * 71590 / 796.0, 3);

    cassette_set_file("tone.wav");
    ASSERT_EQ(cassette_play(), 0);
    run(SAMPLE_PROGRAM, sizeof SAMPLE_PROGRAM, 4);
    ASSERT_EQ(cpu.pc, 0x8013) << "sampling loop finished";

    // A played pair lasts 13 samples of 145 cycles; the three samples above
    // 181 read as bit 6 = 0 for about 435 cycles, about 7 reads of 59 cycles.
    std::vector<int> runs; // lengths of the alternating runs of equal bits
    uint8_t previous = main_memory.bytes[0x9000];
    int length = 0;
    int falls = 0;
    for (int i = 0; i < 0x1000; i++) {
        uint8_t bit = main_memory.bytes[0x9000 + i];
        ASSERT_TRUE(bit == 0x00 || bit == 0x40);
        if (bit != previous) {
            runs.push_back(previous == 0 ? -length : length);
            falls += bit == 0;
            length = 0;
        }
        previous = bit;
        length++;
    }
    EXPECT_NEAR(double(falls), 4096 * 59 / (13 * 145.0), 4);
    ASSERT_GT(runs.size(), 10u);
    for (size_t i = 1; i < runs.size(); i++) { // the first run is partial
        if (runs[i] < 0)
            EXPECT_TRUE(-runs[i] >= 6 && -runs[i] <= 9) << "low run " << -runs[i];
        else
            EXPECT_TRUE(runs[i] >= 22 && runs[i] <= 28) << "high run " << runs[i];
    }
}

} // namespace
