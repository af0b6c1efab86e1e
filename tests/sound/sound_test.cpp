// The sound's synthesis, sample clock and WAV files.
#include "sound/band_limited_steps.h"
#include "sound/sample_clock.h"
#include "sound/sound_output.h"
#include "sound/wav_writer.h"
#include "tests/support/spectrum.h"
#include "tests/support/test_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

BandLimitedSteps steps;

std::vector<int32_t> read_steps(int count) {
    std::vector<int32_t> out(static_cast<size_t>(count), 0);
    steps_read(&steps, out.data(), count);
    return out;
}

TEST(StepTable, EveryPhaseAddsUpToOneUnitAndRisesOnce) {
    for (int p = 0; p < STEP_PHASES; p++) {
        int32_t sum = 0;
        for (int j = 0; j < STEP_TAPS; j++) sum += step_table[p][j];
        EXPECT_EQ(sum, STEP_UNIT) << "phase " << p;
        // The step's middle moves later with the phase: its half-way point.
        int32_t rising = 0;
        int half = 0;
        while (rising + step_table[p][half] < STEP_UNIT / 2) rising += step_table[p][half++];
        EXPECT_TRUE(half == STEP_TAPS / 2 - 1 || half == STEP_TAPS / 2) << "phase " << p;
    }
}

TEST(BandLimitedSteps, AConstantLevelIsThatLevelExactly) {
    for (int32_t level : {0, 1, 128, 255}) {
        steps_clear(&steps, level);
        for (int32_t v : read_steps(500)) ASSERT_EQ(v, level * STEP_UNIT);
        // After a step, once its taps are past, the new level exactly, at
        // every phase.
        for (int phase = 0; phase < STEP_PHASES; phase += 7) {
            steps_clear(&steps, level);
            steps_set_level(&steps, 10, phase, 255 - level);
            const auto out = read_steps(200);
            for (int i = 0; i < 10; i++) ASSERT_EQ(out[size_t(i)], level * STEP_UNIT);
            for (int i = 10 + STEP_TAPS; i < 200; i++)
                ASSERT_EQ(out[size_t(i)], (255 - level) * STEP_UNIT) << "phase " << phase;
        }
    }
}

// A pulse's area is its height times its width, whatever its phases: the
// band-limiting moves no energy in time.
TEST(BandLimitedSteps, APulseHasTheAreaOfItsWidth) {
    TestRandom next{99};
    for (int trial = 0; trial < 50; trial++) {
        steps_clear(&steps, 0);
        const int start = 5 + int(next(100)), start_phase = int(next(STEP_PHASES));
        const int width_phases = 1 + int(next(40 * STEP_PHASES));
        const int end = start + (start_phase + width_phases) / STEP_PHASES;
        const int end_phase = (start_phase + width_phases) % STEP_PHASES;
        steps_set_level(&steps, start, start_phase, 200);
        steps_set_level(&steps, end, end_phase, 0);
        int64_t area = 0;
        for (int32_t v : read_steps(300)) area += v;
        EXPECT_EQ(area, int64_t(200) * STEP_UNIT * width_phases / STEP_PHASES)
            << "width " << width_phases << " phases";
    }
}

TEST(BandLimitedSteps, StepsStillRisingCarryIntoTheNextRead) {
    steps_clear(&steps, 0);
    steps_set_level(&steps, 95, 0, 100); // rises over samples 95-126
    std::vector<int32_t> joined = read_steps(100);
    const auto rest = read_steps(100);
    joined.insert(joined.end(), rest.begin(), rest.end());
    steps_clear(&steps, 0);
    steps_set_level(&steps, 95, 0, 100);
    EXPECT_EQ(joined, read_steps(200));
    // Beyond the buffer: taken as its last place, never written past it.
    steps_clear(&steps, 0);
    steps_set_level(&steps, 1 << 30, 3, 50);
    steps_set_level(&steps, -5, 3, 60);
    read_steps(STEP_BUFFER_SIZE);
    EXPECT_EQ(read_steps(STEP_TAPS).back(), 60 * STEP_UNIT);
}

TEST(SampleClock, FramesGiveTheRightNumberOfSamplesWithoutDrift) {
    struct Case {
        int32_t cycles_per_frame;
        int32_t rate;
    };
    for (const Case &c :
         {Case{71590, 44100}, Case{70938, 44100}, Case{71590, 48000}, Case{70938, 22050}}) {
        SampleClock clock{};
        sample_clock_set(&clock, int64_t(c.cycles_per_frame) * 50, c.rate);
        TestRandom next{uint32_t(c.cycles_per_frame)};
        int64_t cycles = 0, samples = 0;
        // A frame run ends some cycles past its budget; the next one is short
        // by as many.
        int32_t overrun = 0;
        for (int frame = 0; frame < 50 * 600; frame++) {
            const int32_t extra = int32_t(next(23));
            const int32_t length = c.cycles_per_frame - overrun + extra;
            overrun = extra;
            const int32_t made = sample_clock_end_frame(&clock, length);
            ASSERT_GE(made, c.rate / 50 - 1);
            ASSERT_LE(made, c.rate / 50 + 1);
            cycles += length;
            samples += made;
        }
        // Ten minutes: exactly the samples of the cycles run, to the sample.
        EXPECT_EQ(samples, cycles * c.rate / (int64_t(c.cycles_per_frame) * 50));
        EXPECT_NEAR(double(samples), 600.0 * c.rate, 1);
    }
}

TEST(SampleClock, PositionsWithinAFrameFollowTheCarriedFraction) {
    SampleClock clock{};
    sample_clock_set(&clock, 3579500, 44100);
    int32_t whole, phase;
    sample_clock_position(&clock, 0, 64, &whole, &phase);
    EXPECT_EQ(whole, 0);
    EXPECT_EQ(phase, 0);
    // 3579500 / 44100 = 81.17 cycles a sample.
    sample_clock_position(&clock, 81, 64, &whole, &phase);
    EXPECT_EQ(whole, 0);
    EXPECT_EQ(phase, 63);
    sample_clock_position(&clock, 82, 64, &whole, &phase);
    EXPECT_EQ(whole, 1);
    // A frame of 100 cycles leaves 0.232 of a sample: cycle 0 of the next
    // frame lies there.
    EXPECT_EQ(sample_clock_end_frame(&clock, 100), 1);
    sample_clock_position(&clock, 0, 64, &whole, &phase);
    EXPECT_EQ(whole, 0);
    EXPECT_EQ(phase, 14); // 0.232 * 64
    sample_clock_position(&clock, 63, 64, &whole, &phase);
    EXPECT_EQ(whole, 1); // (100 + 63) / 81.17 - 1
}

// A square wave of 1078 cycles (3320 Hz at the VZ200's clock), made frame by
// frame as the machine makes it, against a spectrum over three seconds.
std::vector<int16_t> square_wave_frames(int32_t period, int frames) {
    sound_clear(0);
    std::vector<int16_t> out;
    int64_t next_edge = 1000, now = 0;
    uint8_t level = 0;
    for (int f = 0; f < frames; f++) {
        const int32_t length = 71590;
        while (next_edge < now + length) {
            level = level ? 0 : 255;
            sound_speaker_change(int32_t(next_edge - now), level);
            next_edge += period / 2;
        }
        sound_frame_make(length, 71590);
        out.insert(out.end(), sound_frame.samples, sound_frame.samples + sound_frame.count);
        now += length;
    }
    return out;
}

TEST(SoundOutput, AToneHasNothingButItsHarmonicsAbove40DbBelowIt) {
    const auto samples = square_wave_frames(1078, 160);
    // Skip the DC blocker's settling.
    const std::vector<int16_t> settled(samples.begin() + SOUND_RATE / 4, samples.end());
    const ToneSpectrum s = spectrum_of_tone(settled, SOUND_RATE, 3579500.0 / 1078);
    EXPECT_NEAR(s.frequency, 3579500.0 / 1078, 0.5);
    EXPECT_LE(s.largest_other_db, -40) << "at " << s.largest_other_hz << " Hz";
    EXPECT_LE(s.others_total_db, -30);
    // Headroom: the band-limited edges ring past the levels without clipping.
    int peak = 0;
    for (int16_t v : settled) peak = std::max(peak, std::abs(int(v)));
    EXPECT_LT(peak, 32767);
    EXPECT_GT(peak, 255 * SOUND_LEVEL_SCALE / 2);
}

// The measure itself: a tone sampled at single instants, as the speaker was
// sampled before, folds its harmonics back and must fail it.
TEST(SoundOutput, TheMeasureCatchesAPointSampledTone) {
    std::vector<int16_t> samples(1 << 17);
    const double period_samples = 1078 * 44100.0 / 3579500;
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = std::fmod(double(i), period_samples) < period_samples / 2 ? 10000 : -10000;
    const ToneSpectrum s = spectrum_of_tone(samples, 44100, 3579500.0 / 1078);
    EXPECT_GT(s.largest_other_db, -40);
}

TEST(SoundOutput, ASpeakerLeftHighSettlesAtSilence) {
    sound_clear(0);
    sound_speaker_change(100, 255);
    std::vector<int16_t> out;
    for (int f = 0; f < 50; f++) {
        sound_frame_make(71590, 71590);
        out.insert(out.end(), sound_frame.samples, sound_frame.samples + sound_frame.count);
    }
    int peak = 0;
    for (int16_t v : out) peak = std::max(peak, int(v));
    EXPECT_GT(peak, 255 * SOUND_LEVEL_SCALE * 9 / 10); // the step is heard
    EXPECT_LE(std::abs(int(out.back())), 1);           // then the offset is gone
}

// Once a held level has settled, frames are silence made without filtering;
// the next change must sound exactly as it would from a fresh start at that
// level.
TEST(SoundOutput, AChangeAfterSilenceSoundsAsFromAFreshStart) {
    sound_clear(0);
    sound_speaker_change(100, 255);
    for (int f = 0; f < 200; f++) sound_frame_make(71590, 71590);
    const std::vector<int16_t> silence(sound_frame.samples,
                                       sound_frame.samples + sound_frame.count);
    EXPECT_EQ(silence, std::vector<int16_t>(silence.size(), 0));
    sound_speaker_change(5000, 0);
    sound_speaker_change(9000, 255);
    sound_frame_make(71590, 71590);
    const std::vector<int16_t> after(sound_frame.samples, sound_frame.samples + sound_frame.count);

    sound_clear(255);
    sound_speaker_change(5000, 0);
    sound_speaker_change(9000, 255);
    sound_frame_make(71590, 71590);
    const std::vector<int16_t> fresh(sound_frame.samples, sound_frame.samples + sound_frame.count);
    EXPECT_EQ(after, fresh);
    EXPECT_GT(*std::max_element(fresh.begin(), fresh.end()), 1000); // a click is heard
}

class WavFile : public ::testing::Test {
  protected:
    std::filesystem::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/tarn-wav-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::vector<uint8_t> read(const std::string &name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
    }
};

uint32_t u32_at(const std::vector<uint8_t> &b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

uint16_t u16_at(const std::vector<uint8_t> &b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

TEST_F(WavFile, HeaderAndSamplesOf16BitMono) {
    WavWriter wav;
    FILE *file = std::fopen((dir / "a.wav").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(wav_writer_start(&wav, file, 44100), 0);
    std::vector<int16_t> samples(1500);
    for (size_t i = 0; i < samples.size(); i++) samples[i] = int16_t(int(i) * 41 - 30000);
    wav_writer_write(&wav, samples.data(), 1000);
    // Brought up to date while it grows: the sizes of what is written so far.
    wav_writer_update_header(&wav);
    auto bytes = read("a.wav");
    ASSERT_EQ(bytes.size(), 44u + 2000);
    EXPECT_EQ(u32_at(bytes, 4), 36u + 2000);
    EXPECT_EQ(u32_at(bytes, 40), 2000u);
    wav_writer_write(&wav, samples.data() + 1000, 500);
    ASSERT_EQ(wav_writer_finish(&wav), 0);
    bytes = read("a.wav");
    ASSERT_EQ(bytes.size(), 44u + 3000);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32_at(bytes, 4), 36u + 3000);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32_at(bytes, 16), 16u);
    EXPECT_EQ(u16_at(bytes, 20), 1); // PCM
    EXPECT_EQ(u16_at(bytes, 22), 1); // mono
    EXPECT_EQ(u32_at(bytes, 24), 44100u);
    EXPECT_EQ(u32_at(bytes, 28), 88200u);
    EXPECT_EQ(u16_at(bytes, 32), 2);
    EXPECT_EQ(u16_at(bytes, 34), 16);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(u32_at(bytes, 40), 3000u);
    for (size_t i = 0; i < samples.size(); i++)
        ASSERT_EQ(int16_t(u16_at(bytes, 44 + 2 * i)), samples[i]) << i;
}

TEST_F(WavFile, AFileThatCannotBeWrittenFails) {
    // A file open for reading only takes no header.
    std::ofstream(dir / "ro.wav") << "x";
    FILE *file = std::fopen((dir / "ro.wav").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    WavWriter wav;
    EXPECT_NE(wav_writer_start(&wav, file, 44100), 0);
    const int16_t one = 5;
    wav_writer_write(&wav, &one, 1);
    EXPECT_NE(wav_writer_finish(&wav), 0);
}

} // namespace
