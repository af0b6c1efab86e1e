// The real tarn recording the sound of a 3.3 kHz tone program (tone_rom.asm,
// run as the system ROM): headless, and in a window under Xvfb with SDL's
// disk sound driver; the recording's header at the ways out; F8's numbered
// recordings.
#include "tests/e2e/e2e_session.h"
#include "tests/support/spectrum.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr double RATE = 44100;
constexpr double TONE_HZ = 3579500.0 / 1078;

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t u32_at(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// The samples of a 16-bit mono 44.1 kHz WAV file whose header's sizes match
// the file; an empty vector (and a failure) otherwise.
std::vector<int16_t> wav_samples(const std::vector<uint8_t> &bytes) {
    EXPECT_GE(bytes.size(), 44u);
    if (bytes.size() < 44) return {};
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32_at(bytes, 24), 44100u);
    EXPECT_EQ(bytes[34], 16);
    EXPECT_EQ(u32_at(bytes, 4), bytes.size() - 8) << "the RIFF size";
    EXPECT_EQ(u32_at(bytes, 40), bytes.size() - 44) << "the data size";
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// The tone's periods, from one rising crossing of zero to the next
// (interpolated between samples), after the DC blocker has settled.
std::vector<double> tone_periods(const std::vector<int16_t> &samples) {
    std::vector<double> crossings;
    for (size_t i = size_t(RATE / 2); i < samples.size(); i++)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            crossings.push_back(double(i - 1) +
                                double(-samples[i - 1]) / double(samples[i] - samples[i - 1]));
    std::vector<double> periods;
    for (size_t i = 1; i < crossings.size(); i++)
        periods.push_back(crossings[i] - crossings[i - 1]);
    return periods;
}

// A tone and nothing else: the spectrum over three seconds, and a period
// that is the same everywhere (a sample inserted or skipped anywhere would
// make one period a whole sample longer or shorter).
void expect_clean_tone(const std::vector<int16_t> &samples, double seconds) {
    ASSERT_GE(samples.size(), size_t(RATE * seconds));
    const std::vector<int16_t> settled(samples.begin() + size_t(RATE / 2), samples.end());
    const ToneSpectrum s = spectrum_of_tone(settled, RATE, TONE_HZ);
    EXPECT_NEAR(s.frequency, TONE_HZ, 0.5);
    EXPECT_LE(s.largest_other_db, -40) << "at " << s.largest_other_hz << " Hz";
    EXPECT_LE(s.others_total_db, -30);
    ::testing::Test::RecordProperty("largest_other_db", std::to_string(s.largest_other_db));
    ::testing::Test::RecordProperty("others_total_db", std::to_string(s.others_total_db));
    const std::vector<double> periods = tone_periods(samples);
    ASSERT_GT(periods.size(), size_t(TONE_HZ * (seconds - 1)));
    const double expected = RATE / TONE_HZ; // 13.28 samples
    double worst = 0;
    for (double p : periods) worst = std::max(worst, std::abs(p - expected));
    EXPECT_LT(worst, 0.25) << "a period differs from " << expected << " samples by " << worst;
}

E2eOptions tone_options(std::vector<std::string> args) {
    E2eOptions options;
    options.files = {{"vzrom.v20", e2e_read_file(TARN_TONE_ROM)}};
    options.args = std::move(args);
    return options;
}

TEST(SoundRecording, HeadlessRecordsEveryFrameOfTheTone) {
    E2eSession s;
    E2eOptions o = tone_options({"--headless", "--frames", "200", "--audio", "tone.wav"});
    o.wait_for_window = false;
    ASSERT_TRUE(s.start(o)) << s.log();
    ASSERT_EQ(s.wait_exit(60000), 0) << s.log();
    const std::vector<int16_t> samples = wav_samples(s.read("tone.wav"));
    // 200 frames of 882 samples: four seconds, to the sample.
    EXPECT_NEAR(double(samples.size()), 200 * 882, 1);
    expect_clean_tone(samples, 3.5);
}

TEST(SoundRecording, AWindowRecordsWhatTheDeviceGetsWithoutAGap) {
    E2eSession s;
    E2eOptions o = tone_options({"--audio", "tone.wav"});
    o.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "device.raw"}};
    ASSERT_TRUE(s.start(o)) << s.log();
    const auto start = std::chrono::steady_clock::now();
    sleep_ms(12000);
    ASSERT_TRUE(s.close_window());
    ASSERT_EQ(s.wait_exit(), 0) << s.log();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::vector<int16_t> samples = wav_samples(s.read("tone.wav"));
    // Paced at 50 frames a second: about as many samples as the run lasted.
    EXPECT_GT(double(samples.size()), RATE * 6);
    EXPECT_LT(double(samples.size()), RATE * (seconds + 2));
    expect_clean_tone(samples, 6);

    // The device got the same samples in the same order: short stretches
    // of the recording, a quarter of a second apart, are found in its stream
    // as they are (up to SDL's own rounding), in the same order. (A loaded
    // host may starve the disk driver's thread so far that the ring
    // overflows and drops samples: some may be missing.)
    const std::vector<uint8_t> raw = s.read("device.raw");
    std::vector<int16_t> device(raw.size() / 2);
    for (size_t i = 0; i < device.size(); i++)
        device[i] = int16_t(raw[2 * i] | raw[2 * i + 1] << 8);
    const size_t probe = 300;
    int probes = 0, found = 0;
    size_t last_at = 0;
    for (size_t from = size_t(RATE); from + probe + size_t(RATE) < samples.size();
         from += size_t(RATE / 4)) {
        probes++;
        for (size_t at = last_at; at + probe <= device.size(); at++) {
            bool same = true;
            for (size_t k = 0; k < probe && same; k++)
                same = std::abs(int(device[at + k]) - int(samples[from + k])) <= 2;
            if (same) {
                found++;
                last_at = at + probe;
                break;
            }
        }
    }
    ::testing::Test::RecordProperty("device_probes_found",
                                    std::to_string(found) + " of " + std::to_string(probes));
    EXPECT_GE(found * 2, probes) << found << " of " << probes << " found in order";
}

TEST(SoundRecording, ASignalLeavesTheHeaderRight) {
    for (int signal_number : {SIGTERM, SIGINT}) {
        E2eSession s;
        E2eOptions o = tone_options({"--audio", "tone.wav"});
        ASSERT_TRUE(s.start(o)) << s.log();
        sleep_ms(1500);
        ASSERT_TRUE(s.send_signal(signal_number));
        EXPECT_EQ(s.wait_exit(), 128 + signal_number) << s.log();
        const std::vector<int16_t> samples = wav_samples(s.read("tone.wav"));
        EXPECT_GT(samples.size(), 4410u) << "signal " << signal_number;
    }
}

TEST(SoundRecording, F8RecordsIntoTheNextFreeNumber) {
    E2eSession s;
    E2eOptions o = tone_options({});
    o.files.push_back({"tarn-0001.wav", {'k', 'e', 'e', 'p'}}); // taken: never overwritten
    ASSERT_TRUE(s.start(o)) << s.log();
    ASSERT_TRUE(s.key_press("F8"));
    // The key may be missed on a loaded machine: press again until it shows.
    for (int tries = 0; tries < 20 && s.read("tarn-0002.wav").empty(); tries++) {
        sleep_ms(500);
        if (s.read("tarn-0002.wav").empty()) s.key_press("F8");
    }
    ASSERT_FALSE(s.read("tarn-0002.wav").empty()) << s.log();
    sleep_ms(1500);
    ASSERT_TRUE(s.key_press("F8"));
    std::string log;
    for (int tries = 0; tries < 40; tries++) {
        log = s.log();
        if (log.find("Sound saved as tarn-0002.wav") != std::string::npos) break;
        sleep_ms(250);
    }
    EXPECT_NE(log.find("Recording the sound as tarn-0002.wav"), std::string::npos) << log;
    EXPECT_NE(log.find("Sound saved as tarn-0002.wav"), std::string::npos) << log;
    const std::vector<int16_t> samples = wav_samples(s.read("tarn-0002.wav"));
    EXPECT_GT(samples.size(), size_t(RATE / 2));
    // The tone is in it.
    int loud = 0;
    for (int16_t v : samples) loud += std::abs(int(v)) > 5000;
    EXPECT_GT(loud, int(samples.size() / 2));
    const std::vector<uint8_t> kept = s.read("tarn-0001.wav");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");
    s.close_window();
    EXPECT_EQ(s.wait_exit(), 0);
}

// An existing file keeps what it holds while the run records; it becomes
// the recording only at the end.
TEST(SoundRecording, AnExistingFileIsReplacedOnlyAtTheEnd) {
    E2eSession s;
    E2eOptions o = tone_options({"--headless", "--audio", "tone.wav"});
    o.files.push_back({"tone.wav", {'o', 'l', 'd'}});
    o.wait_for_window = false;
    ASSERT_TRUE(s.start(o)) << s.log();
    sleep_ms(1500); // more than the second after which the header is brought up to date
    const std::vector<uint8_t> during = s.read("tone.wav");
    EXPECT_EQ(std::string(during.begin(), during.end()), "old");
    ASSERT_TRUE(s.send_signal(SIGTERM));
    EXPECT_EQ(s.wait_exit(), 128 + SIGTERM) << s.log();
    EXPECT_GT(wav_samples(s.read("tone.wav")).size(), size_t(RATE)) << s.log();
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(s.directory()))
        files += entry.path().filename().string().rfind("tone.wav", 0) == 0;
    EXPECT_EQ(files, 1) << "a temporary file was left";
}

// Into a pipe the WAV is a stream: the header once, with the largest sizes,
// then every sample of the run.
TEST(SoundRecording, APipeGetsTheWholeRunAsAStream) {
    char folder[] = "/tmp/tarn-audio-pipe-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/sound.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    E2eSession s;
    E2eOptions o = tone_options({"--headless", "--frames", "200", "--audio", fifo});
    o.wait_for_window = false;
    ASSERT_TRUE(s.start(o)) << s.log();
    std::vector<uint8_t> bytes;
    const int fd = open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    uint8_t chunk[65536];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (got < 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    close(fd);
    EXPECT_EQ(s.wait_exit(60000), 0) << s.log();
    std::filesystem::remove_all(folder);
    ASSERT_EQ(bytes.size(), 44u + 200u * 882u * 2u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32_at(bytes, 4), 0xFFFFFFFEu) << "the RIFF size";
    EXPECT_EQ(u32_at(bytes, 40), 0xFFFFFFDAu) << "the data size";
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    expect_clean_tone(samples, 3.5);
}

// F8 during --audio's recording starts a numbered one and leaves --audio's
// going: it holds the whole run.
TEST(SoundRecording, F8AndAudioRecordIndependently) {
    E2eSession s;
    E2eOptions o = tone_options({"--audio", "tone.wav"});
    ASSERT_TRUE(s.start(o)) << s.log();
    sleep_ms(1000);
    ASSERT_TRUE(s.key_press("F8"));
    for (int tries = 0; tries < 20 && s.read("tarn-0001.wav").empty(); tries++) {
        sleep_ms(500);
        if (s.read("tarn-0001.wav").empty()) s.key_press("F8");
    }
    ASSERT_FALSE(s.read("tarn-0001.wav").empty()) << s.log();
    sleep_ms(1500);
    ASSERT_TRUE(s.key_press("F8"));
    std::string log;
    for (int tries = 0; tries < 40; tries++) {
        log = s.log();
        if (log.find("Sound saved as tarn-0001.wav") != std::string::npos) break;
        sleep_ms(250);
    }
    EXPECT_NE(log.find("Sound saved as tarn-0001.wav"), std::string::npos) << log;
    EXPECT_EQ(log.find("tone.wav"), std::string::npos) << log;
    sleep_ms(1000);
    ASSERT_TRUE(s.close_window());
    ASSERT_EQ(s.wait_exit(), 0) << s.log();
    const size_t numbered = wav_samples(s.read("tarn-0001.wav")).size();
    const size_t whole = wav_samples(s.read("tone.wav")).size();
    EXPECT_GT(numbered, size_t(RATE));
    // The whole run: a second before F8 and one after its second press.
    EXPECT_GT(whole, numbered + size_t(RATE * 1.5)) << numbered << " " << whole;
}

} // namespace
