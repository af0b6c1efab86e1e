// Tape warp: unpaced and silent while the cassette plays or records, the
// chosen pace again when it stops, and never with --no-tape-warp.
#include "media/cassette.h"
#include "shell/host.h"
#include "shell/launch_options.h"
#include "shell/sound_ring.h"
#include "shell/tape_warp.h"
#include "tests/support/wav_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An 8-bit mono 22050 Hz WAV file of `samples` samples.
void write_wav(const fs::path &path, uint32_t samples) {
    // Only the length matters to these tests: 22050 samples are one second of tape, 100 samples
    // about 4.5 ms.
    const std::vector<uint8_t> w = wav_bytes(std::vector<uint8_t>(samples, 200));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(w.data()), std::streamsize(w.size()));
}

// Differs from both 0 and the 0x1111 that device_samples() fills its buffer with, so loud, silent
// and untouched output can be told apart.
constexpr int16_t LOUD = 20000;

// What the sound device is handed now, with loud samples waiting.
std::vector<int16_t> device_samples() {
    // Far more than the 32 samples asked for below, so a ring that runs short can't pass for
    // silence.
    const std::vector<int16_t> loud(2000, LOUD);
    sound_ring_append(loud.data(), int32_t(loud.size()));
    std::vector<int16_t> out(32, 0x1111);
    // The callback takes its length in bytes: 32 samples are 64.
    audio_callback(nullptr, reinterpret_cast<uint8_t *>(out.data()), int(out.size() * 2));
    // What is still waiting goes, so that one call's samples never reach the next check.
    sound_ring_drop_waiting();
    return out;
}

const std::vector<int16_t> loud_samples(32, LOUD);
const std::vector<int16_t> silence(32, 0);

// The cassette, launch_options and sound_muted are globals that outlive a test, so each test
// starts from set values and leaves the tape stopped.
class TapeWarp : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/tarn-warp-XXXXXX";
        // mkdtemp writes the name it chose over the X's, so the template has to be a writable
        // array.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        launch_options = LaunchOptions{};
        sound_muted = 0;
    }
    void TearDown() override {
        // The order matters: the update must see the stopped cassette to end the warp, and the
        // folder goes last, once the cassette is done with its files.
        cassette_stop();
        tape_warp_update(false);
        fs::remove_all(dir);
    }
};

TEST_F(TapeWarp, OnWhilePlayingOrRecordingOffAfterStop) {
    write_wav(dir / "tape.wav", 22050);
    cassette_set_file((dir / "tape.wav").c_str());
    // The argument says whether a key is held, the result whether this frame is warped.
    EXPECT_FALSE(tape_warp_update(false));
    EXPECT_EQ(device_samples(), loud_samples);

    ASSERT_EQ(cassette_play(), 0);
    EXPECT_TRUE(tape_warp_update(false));
    EXPECT_EQ(device_samples(), silence); // silent
    cassette_stop();
    EXPECT_FALSE(tape_warp_update(false));
    EXPECT_EQ(device_samples(), loud_samples);

    cassette_set_file((dir / "out.wav").c_str());
    cassette_record();
    // Checked first, so that a recording that never started isn't mistaken for a missing warp.
    ASSERT_EQ(cassette_recording, 1);
    EXPECT_TRUE(tape_warp_update(false));
    EXPECT_EQ(device_samples(), silence);
    cassette_stop();
    EXPECT_FALSE(tape_warp_update(false));
    EXPECT_EQ(device_samples(), loud_samples);
}

TEST_F(TapeWarp, EndsWhenTheTapeEnds) {
    write_wav(dir / "short.wav", 100);
    cassette_set_file((dir / "short.wav").c_str());
    ASSERT_EQ(cassette_play(), 0);
    EXPECT_TRUE(tape_warp_update(false));
    // 100 samples of 145 cycles, and the end.
    for (int i = 0; i < 110 && cassette_playing; i++) cassette_tick(CASSETTE_CYCLES_PER_BYTE + 1);
    // Tells a tape that ended from a loop that merely used up its 110 ticks.
    EXPECT_EQ(cassette_playing, 0);
    // Nothing called cassette_stop() here: the update has to notice the end of the tape by itself.
    EXPECT_FALSE(tape_warp_update(false));
    EXPECT_EQ(device_samples(), loud_samples);
}

TEST_F(TapeWarp, NoTapeWarpKeepsRealTimeAndSound) {
    launch_options.tape_warp = 0;
    write_wav(dir / "tape.wav", 22050);
    cassette_set_file((dir / "tape.wav").c_str());
    ASSERT_EQ(cassette_play(), 0);
    EXPECT_FALSE(tape_warp_update(false));
    EXPECT_EQ(device_samples(), loud_samples);
}

TEST_F(TapeWarp, SoundOffInTheMenuStaysOffAfterWarp) {
    sound_muted = 1;
    write_wav(dir / "tape.wav", 22050);
    cassette_set_file((dir / "tape.wav").c_str());
    ASSERT_EQ(cassette_play(), 0);
    tape_warp_update(false);
    cassette_stop();
    tape_warp_update(false);
    // Loud samples were waiting, so an end of warp that simply turned the sound on would show
    // here.
    EXPECT_EQ(device_samples(), silence);
    // TearDown() leaves this global alone, so it is put back here.
    sound_muted = 0;
}

TEST_F(TapeWarp, AFrameWithAKeyHeldKeepsItsPaceAndSound) {
    write_wav(dir / "tape.wav", 22050);
    cassette_set_file((dir / "out.wav").c_str());
    cassette_record();
    ASSERT_EQ(cassette_recording, 1);
    EXPECT_FALSE(tape_warp_update(true));
    EXPECT_EQ(device_samples(), loud_samples);
    // The same recording still runs: a held key holds the warp off just for the frames it is down.
    EXPECT_TRUE(tape_warp_update(false));
}

TEST_F(TapeWarp, KeysHeldAreAnyClearedKeyBitInAnyRow) {
    uint8_t rows[8];
    // A cleared bit is a key held down, so 0xFF is a row with no key.
    memset(rows, 0xFF, sizeof rows);
    EXPECT_FALSE(tape_warp_keys_held(rows));
    rows[3] = 0x3F; // bits 6 and 7 are no keys
    EXPECT_FALSE(tape_warp_keys_held(rows));
    for (int row = 0; row < 8; row++)
        for (int bit = 0; bit < 6; bit++) {
            // Filled again each time, so that exactly one bit is clear: for bit 2 the row becomes
            // 0xFB.
            memset(rows, 0xFF, sizeof rows);
            rows[row] = uint8_t(~(1 << bit));
            EXPECT_TRUE(tape_warp_keys_held(rows)) << row << " " << bit;
        }
}

} // namespace
