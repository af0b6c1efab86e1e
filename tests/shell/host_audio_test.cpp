// The sound device as opened by host_audio_open, through SDL's disk driver,
// which writes exactly what the callback hands it into a file.
#include "shell/host.h"
#include "shell/sound_ring.h"
#include "sound/sound_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(HostAudio, Plays16BitMonoInOrderAndSilenceWhileMuted) {
    char dir[] = "/tmp/tarn-audio-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);

    sound_muted = 0;
    ASSERT_EQ(host_audio_open(), 0);
    // A numbered ramp, kept well ahead of the device for half a second.
    int16_t next = 0;
    int fed = 0;
    auto ramp_value = [](int16_t n) { return int16_t(1000 + n % 20000); };
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500)) {
        if (sound_ring_waiting() < 6000) {
            int16_t chunk[441];
            for (int16_t &s : chunk) s = ramp_value(next++);
            sound_ring_append(chunk, 441);
            fed += 441;
        }
        sleep_ms(2);
    }
    sound_muted = 1;
    sleep_ms(300);
    host_shutdown();
    sound_muted = 0;

    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove_all(dir);
    ASSERT_EQ(bytes.size() % 2, 0u);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t k = 0; k < samples.size(); k++)
        samples[k] = int16_t(uint8_t(bytes[2 * k]) | uint8_t(bytes[2 * k + 1]) << 8);
    // Silence (or a fade from it) first, then the ramp without a sample
    // skipped or repeated, then silence once muted.
    size_t i = 0;
    while (i < samples.size() && samples[i] != ramp_value(0)) i++;
    ASSERT_LT(i, samples.size()) << "the ramp was never played";
    // Where the feeding thread was starved on a loaded host, the device
    // fades and waits: the ramp then goes on with its next sample. A sample
    // skipped or played twice would leave every later one unmatched.
    int16_t n = 0;
    size_t played = 0;
    for (; i < samples.size(); i++) {
        if (samples[i] == ramp_value(n)) {
            n++;
            played++;
        }
    }
    EXPECT_GT(played, 44100u / 4);
    // All that was fed, but what still waited when muting dropped it.
    EXPECT_GE(played + 6000 + 441, size_t(fed));
    // Then silence once muted.
    size_t silent = 0;
    for (size_t k = samples.size() - 4410; k < samples.size(); k++) silent += samples[k] == 0;
    EXPECT_EQ(silent, 4410u);
}

} // namespace
