// The sound device as opened by host_audio_open, through SDL's disk driver,
// which writes exactly what the callback hands it into a file.
#include "shell/host.h"
#include "shell/sound_ring.h"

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

TEST(HostAudio, PlaysTheRingAs8BitMonoInBlocksOf1024AndSilenceWhileMuted) {
    char dir[] = "/tmp/tarn-audio-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);

    memset(sound_ring.samples, 77, sizeof sound_ring.samples);
    sound_ring.write_position = 0;
    sound_muted = 0;
    ASSERT_EQ(host_audio_open(), 0);
    sleep_ms(400);
    sound_muted = 1;
    sleep_ms(400);
    host_shutdown();
    sound_muted = 0;

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove_all(dir);
    // One byte per sample (unsigned 8-bit, one channel), 1024 per callback.
    ASSERT_GE(bytes.size(), 2048u);
    EXPECT_EQ(bytes.size() % 1024, 0u) << bytes.size();
    // SDL may write a block of silence of its own before the device is
    // started; after that the ring plays, then silence once muted.
    size_t played = 0, silent_after = 0;
    for (size_t i = 0; i < bytes.size(); i++) {
        if (bytes[i] == 77) {
            EXPECT_EQ(silent_after, 0u) << "ring sample after muting at " << i;
            played++;
        } else {
            ASSERT_EQ(bytes[i], 128) << "at " << i;
            if (played > 0) silent_after++;
        }
    }
    EXPECT_GT(played, 0u);
    EXPECT_GT(silent_after, 0u);
}

} // namespace
