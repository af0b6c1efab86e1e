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
    auto ramp_value = [](int16_t n) { return int16_t(1000 + n % 20000); };
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500)) {
        if (sound_ring_waiting() < 3000) {
            int16_t chunk[441];
            for (int16_t &s : chunk) s = ramp_value(next++);
            sound_ring_append(chunk, 441);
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
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    // Silence (or a fade from it) first, then the ramp without a sample
    // skipped or repeated, then silence once muted.
    size_t i = 0;
    while (i < samples.size() && samples[i] != ramp_value(0)) i++;
    ASSERT_LT(i, samples.size()) << "the ramp was never played";
    int16_t n = 0;
    size_t played = 0;
    for (; i < samples.size() && samples[i] != 0; i++, n++, played++)
        ASSERT_EQ(samples[i], ramp_value(n)) << "at " << i;
    EXPECT_GT(played, 44100u / 4);
    size_t silent = 0;
    for (; i < samples.size(); i++) silent += samples[i] == 0;
    EXPECT_GT(silent, 4410u);
}

} // namespace
