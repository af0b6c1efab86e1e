/*
 * Checks cassette naming, playback and recording by calling the cassette functions directly, with
 * no Z80 program running. Playback time is advanced with cassette_tick and seen in cassette_level;
 * recording time is advanced by lowering cpu.cycles_left between calls of cassette_record_edge. A
 * test names its file with cassette_set_file, plays or records, then reads the file back from the
 * scratch folder. The playback clock and the time of the last recorded edge survive from one test
 * to the next, so helpers clear the first and prime the second.
 */
#include "machine/latch_ports.h"
#include "machine/reset.h"
#include "media/cassette.h"
#include "shell/keyboard_matrix.h"
#include "tests/media/scratch_dir.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Samples are copied as raw bytes, so a 16-bit mono sample takes two entries. The size fields
// count bytes: three samples give 39 at offset 4 and 3 at offset 40.
std::vector<uint8_t> wav_file(uint32_t rate, uint16_t bits, uint16_t channels,
                              const std::vector<uint8_t> &samples) {
    std::vector<uint8_t> b(44, 0);
    // Both writers store the low byte first: 22050 is 0x5622 and becomes 0x22, 0x56. They index
    // into the 44 bytes already allocated, so they must not be used past the header.
    auto u16 = [&](int at, uint16_t v) { b[at] = v & 0xFF, b[at + 1] = v >> 8; };
    auto u32 = [&](int at, uint32_t v) { u16(at, v & 0xFFFF), u16(at + 2, v >> 16); };
    // The four x bytes only hold the place of the RIFF size, so this copy has to come before the
    // write at offset 4.
    std::memcpy(&b[0], "RIFFxxxxWAVEfmt ", 16);
    u32(4, 36 + samples.size());
    u32(16, 16);
    u16(20, 1);
    u16(22, channels);
    u32(24, rate);
    u32(28, rate * channels * bits / 8);
    u16(32, channels * bits / 8);
    u16(34, bits);
    std::memcpy(&b[36], "data", 4);
    u32(40, samples.size());
    for (uint8_t x : samples) b.push_back(x);
    return b;
}

// The top byte is cast before the shift because a value of 0x80 or more, promoted to int, would
// not fit after moving up 24 bits. The caller must make sure that at + 3 is inside the vector.
uint32_t u32_at(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Plays a file without samples to its end: the playback clock then starts
// from zero, so each test sees samples at exact cycle counts.
void playback_clock_clear() {
    file_write("clock.wav", wav_file(22050, 8, 1, {}));
    cassette_set_file("clock.wav");
    ASSERT_EQ(cassette_play(), 0);
    // A sample falls due when more than 145 cycles have gathered. The first tick finds the end of
    // the data and the second switches playback off. A failed ASSERT leaves this helper alone, and
    // the calling test goes on.
    cassette_tick(146);
    cassette_tick(146);
    ASSERT_FALSE(cassette_playing);
}

class Cassette : public ScratchDir {
  protected:
    // The cassette, CPU and key rows are globals, so each test begins by stopping the tape and
    // setting the frame counters that the recorder measures with.
    void SetUp() override {
        ScratchDir::SetUp();
        cassette_stop();
        cpu.cycles_per_frame = 71590;
        cpu.cycles_left = 71590;
        std::memset(key_matrix.rows, 0xFF, sizeof key_matrix.rows);
    }
    // A test may end with a recording still running, so the tape is stopped before the base class
    // tears down.
    void TearDown() override {
        cassette_stop();
        ScratchDir::TearDown();
    }
};

TEST_F(Cassette, FileNameGetsWavOnlyWithoutAnyDot) {
    struct Case {
        std::string given, stored;
    };
    const std::string long_base(507, 'a'); // + ".wav" + NUL = 512 bytes
    // The limit is 512 bytes with the terminating NUL. 507 + 4 + 1 just fits, 508 + 4 + 1 does
    // not; a name that already has a dot gets no suffix, so 511 characters fit. The dot may stand
    // anywhere, even in a leading "./".
    const Case cases[] = {
        {"tape", "tape.wav"},
        {"tape.cas", "tape.cas"},
        {"./games/tape", "./games/tape"},
        {"noext.", "noext."},
        {long_base, long_base + ".wav"},
        {long_base + "b", ""}, // one more would not fit with ".wav": refused
        {std::string(510, 'c') + ".", std::string(510, 'c') + "."},
        {std::string(511, 'c') + ".", ""},
    };
    for (const Case &c : cases) {
        // An old name is put in first, so that a refusal which merely left the buffer alone would
        // be noticed.
        std::strcpy(cassette_file_name, "previous.wav");
        cassette_set_file(c.given.c_str());
        EXPECT_EQ(std::string(cassette_file_name), c.stored) << c.given.size();
    }
}

// The two names looked for at the end are what cutting the 600 characters to the buffer size would
// give, with and without room for the suffix.
TEST_F(Cassette, RefusedNameTouchesNoFile) {
    std::string name(600, 'x');
    cassette_set_file(name.c_str());
    EXPECT_EQ(cassette_play(), -1);
    cassette_record();
    EXPECT_FALSE(cassette_recording);
    EXPECT_FALSE(file_exists(std::string(507, 'x') + ".wav"));
    EXPECT_FALSE(file_exists(std::string(511, 'x')));
}

// Results are 0 for playing, -1 for no file name, -2 for a file that cannot be read as one, and -3
// for a header that is too short or has the wrong rate, width or channel count.
TEST_F(Cassette, PlayResults) {
    std::vector<uint8_t> good = wav_file(22050, 8, 1, {1, 2, 3});
    ASSERT_EQ(mkdir("folder.wav", 0700), 0);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes; // written unless empty and `absent`
        bool absent;
        int result;
    };
    std::vector<Case> cases = {
        {"valid", good, false, 0},
        {"16-bit", wav_file(22050, 16, 1, {0, 0}), false, -3},
        {"44.1 kHz", wav_file(44100, 8, 1, {0}), false, -3},
        {"stereo", wav_file(22050, 8, 2, {0, 0}), false, -3},
        {"43 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 43), false, -3},
        {"empty", {}, false, -3},
        {"missing", {}, true, -2},
    };
    // Only the three fields decide: tags and format code are not examined.
    std::vector<uint8_t> odd = good;
    std::memcpy(&odd[0], "JUNK", 4);
    odd[20] = 7;
    cases.push_back({"odd tags", odd, false, 0});
    for (const Case &c : cases) {
        if (!c.absent) file_write("t.wav", c.bytes);
        cassette_set_file(c.absent ? "nothing.wav" : "t.wav");
        EXPECT_EQ(cassette_play(), c.result) << c.what;
        EXPECT_EQ(cassette_playing, c.result == 0 ? 1 : 0) << c.what;
        cassette_stop();
    }
    cassette_file_name[0] = '\0';
    EXPECT_EQ(cassette_play(), -1);
    cassette_set_file("folder.wav");
    EXPECT_EQ(cassette_play(), -2) << "a directory holds no samples";
}

TEST_F(Cassette, PlaybackDeliversEachSampleEvery145CyclesThenEnds) {
    playback_clock_clear();
    std::vector<uint8_t> samples(290);
    // Neighbouring samples differ by 7 modulo 256, so a sample delivered early, late or twice
    // changes the level seen.
    for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<uint8_t>(i * 7 + 1);
    file_write("tone.wav", wav_file(22050, 8, 1, samples));
    cassette_set_file("tone.wav");
    cassette_level = 0x33;
    ASSERT_EQ(cassette_play(), 0);
    EXPECT_EQ(cassette_level, 0x33) << "level kept until the first sample";
    cassette_tick(145);
    EXPECT_EQ(cassette_level, 0x33) << "145 cycles do not exceed 145";
    cassette_tick(1);
    EXPECT_EQ(cassette_level, samples[0]);
    // The first sample came at cycle 146 and left one cycle over, so 144 more only reach 145 and
    // the next single cycle delivers. The period is therefore exactly 145.
    for (size_t i = 1; i < samples.size(); i++) {
        cassette_tick(144);
        EXPECT_EQ(cassette_level, samples[i - 1]);
        cassette_tick(1);
        ASSERT_EQ(cassette_level, samples[i]) << i;
    }
    cassette_tick(145); // finds the end: level unchanged
    EXPECT_TRUE(cassette_playing);
    EXPECT_EQ(cassette_level, samples.back());
    // The end takes two periods: one in which the last level is held, and this one, which drops it
    // to 0. The last sample is 2024 & 0xFF = 232, so the drop is visible.
    cassette_tick(145);
    EXPECT_FALSE(cassette_playing);
    EXPECT_EQ(cassette_level, 0);
    cassette_tick(10000);
    EXPECT_EQ(cassette_level, 0);
}

TEST_F(Cassette, LargeTickConsumesSeveralSamples) {
    playback_clock_clear();
    file_write("t.wav", wav_file(22050, 8, 1, {10, 20, 30, 40}));
    cassette_set_file("t.wav");
    ASSERT_EQ(cassette_play(), 0);
    // Samples fall due past 145, 290 and 435 cycles. 436 cycles deliver 10, 20 and 30 in one call,
    // and 40 stays unread.
    cassette_tick(3 * 145 + 1);
    EXPECT_EQ(cassette_level, 30);
}

TEST_F(Cassette, StopDuringPlaybackLeavesMidLevelAndF1Restarts) {
    file_write("t.wav", wav_file(22050, 8, 1, {200, 201, 202}));
    cassette_set_file("t.wav");
    ASSERT_EQ(cassette_play(), 0);
    cassette_tick(400);
    // Stopping by hand leaves the level at 0x80, whereas running off the end leaves it at 0.
    cassette_stop();
    EXPECT_FALSE(cassette_playing);
    EXPECT_EQ(cassette_level, 0x80);
    cassette_stop(); // idle: nothing changes
    EXPECT_EQ(cassette_level, 0x80);
    playback_clock_clear();
    cassette_set_file("t.wav");
    ASSERT_EQ(cassette_play(), 0);
    cassette_tick(146);
    EXPECT_EQ(cassette_level, 200) << "play again starts from the first sample";
}

// The bit is inverted: a level up to 181 reads as 1, and 182 or more reads as 0.
TEST_F(Cassette, InputBitFollowsLevelAbove181) {
    struct Case {
        uint8_t level;
        uint8_t bit6;
    };
    const Case cases[] = {{0, 0x40}, {128, 0x40}, {181, 0x40}, {182, 0x00}, {255, 0x00}};
    for (const Case &c : cases) {
        cassette_level = c.level;
        EXPECT_EQ(keyboard_area_read(0x68FE) & 0x40, c.bit6) << int(c.level);
    }
    // Stopping an idle tape does not change the level, so it is put back by hand for the next
    // test.
    cassette_level = 0;
}

TEST_F(Cassette, RecordThenStopGivesEmptyWaveFile) {
    cassette_set_file("rec");
    cassette_record();
    EXPECT_TRUE(cassette_recording);
    cassette_stop();
    EXPECT_FALSE(cassette_recording);
    std::vector<uint8_t> b = file_read("rec.wav");
    ASSERT_EQ(b.size(), 44u);
    std::vector<uint8_t> want = wav_file(22050, 8, 1, {});
    EXPECT_EQ(b, want);
    EXPECT_EQ(u32_at(b, 4), 36u);
    EXPECT_EQ(u32_at(b, 40), 0u);
}

// The sizes are filled in when recording stops. Old contents left in place would read as
// 0x11111111 instead of 0.
TEST_F(Cassette, RecordTruncatesAndNeverStoppedRecordingKeepsZeroSizes) {
    file_write("old.wav", std::vector<uint8_t>(5000, 0x11));
    cassette_set_file("old.wav");
    cassette_record();
    ASSERT_TRUE(cassette_recording);
    std::vector<uint8_t> b = file_read("old.wav");
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(u32_at(b, 4), 0u);
    EXPECT_EQ(u32_at(b, 40), 0u);
}

TEST_F(Cassette, RecordIntoDirectoryStaysOff) {
    ASSERT_EQ(mkdir("d.wav", 0700), 0);
    cassette_set_file("d.wav");
    cassette_record();
    EXPECT_FALSE(cassette_recording);
}

// Records one priming edge (its output depends on earlier tests) followed by
// edges at the given cycle intervals; returns the samples after the priming.
std::vector<uint8_t> record_edges(const std::vector<std::pair<int, uint8_t>> &edges) {
    cassette_set_file("edges.wav");
    cassette_record();
    EXPECT_TRUE(cassette_recording);
    cpu.cycles_left = 60000;
    cassette_record_edge(0x80); // nothing or silence
    for (auto [interval, level] : edges) {
        // cycles_left counts down, so passing time is subtracted, and one frame is added when it
        // falls below zero: 60000 - 70000 + 71590 = 61590. One reload is all this handles, so an
        // interval must stay below a frame.
        cpu.cycles_left -= interval;
        if (cpu.cycles_left < 0) cpu.cycles_left += cpu.cycles_per_frame;
        cassette_record_edge(level);
    }
    cassette_stop();
    std::vector<uint8_t> b = file_read("edges.wav");
    EXPECT_GE(b.size(), 44u);
    // ASSERT macros need a void function, so the short file is turned away here before the size
    // fields are read.
    if (b.size() < 44) return {};
    EXPECT_EQ(u32_at(b, 40), b.size() - 44);
    EXPECT_EQ(u32_at(b, 4), b.size() - 8);
    return std::vector<uint8_t>(b.begin() + 44, b.end());
}

// Long shapes have 13 samples; a short low of 7 and a short high of 6 add up to 13 as well.
const std::vector<uint8_t> LOW_LONG = {89, 72, 62, 60, 59, 59, 60, 61, 62, 63, 65, 66, 118};
const std::vector<uint8_t> HIGH_LONG = {139, 170, 183, 188, 190, 190, 189,
                                        188, 187, 187, 184, 186, 141};
const std::vector<uint8_t> LOW_SHORT = {112, 84, 73, 67, 67, 65, 109};
const std::vector<uint8_t> HIGH_SHORT = {157, 177, 188, 189, 193, 172};
const std::vector<uint8_t> SILENCE(39, 128);
const std::vector<uint8_t> NOTHING;

TEST_F(Cassette, RecorderShapeChosenByIntervalAndLevel) {
    struct Case {
        int interval;
        uint8_t level;
        const std::vector<uint8_t> &shape;
    };
    // Below 700 cycles the shape is short, between 700 and 1700 it is long, and above 1700 it is
    // silence whatever the level. Exactly 700 or 1700 writes nothing, and neither does a level
    // other than 0x00 or 0xFF within the two shape ranges.
    const Case cases[] = {
        {1000, 0x00, LOW_LONG},  {1000, 0xFF, HIGH_LONG}, {1000, 0x80, NOTHING},
        {701, 0x00, LOW_LONG},   {1699, 0xFF, HIGH_LONG}, {600, 0x00, LOW_SHORT},
        {600, 0xFF, HIGH_SHORT}, {699, 0xFF, HIGH_SHORT}, {0, 0x00, LOW_SHORT},
        {600, 0x01, NOTHING},    {700, 0x00, NOTHING},    {1700, 0xFF, NOTHING},
        {1701, 0x00, SILENCE},   {2000, 0xFF, SILENCE},   {2000, 0x42, SILENCE},
        {70000, 0x00, SILENCE},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> got = record_edges({{c.interval, c.level}});
        // The priming edge left nothing or one silence shape in front.
        ASSERT_TRUE(got.size() == c.shape.size() || got.size() == c.shape.size() + 39)
            << c.interval << " level " << int(c.level) << " got " << got.size();
        EXPECT_EQ(std::vector<uint8_t>(got.end() - c.shape.size(), got.end()), c.shape)
            << c.interval << " level " << int(c.level);
    }
}

TEST_F(Cassette, SilentIntervalStillMovesEdgeTimeAndFrameWrapIsMeasured) {
    // 700 writes nothing, yet the next edge 600 later is short, not 1300.
    std::vector<uint8_t> got = record_edges({{700, 0x00}, {600, 0x00}, {1000, 0xFF}});
    std::vector<uint8_t> want = LOW_SHORT;
    want.insert(want.end(), HIGH_LONG.begin(), HIGH_LONG.end());
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<uint8_t>(got.end() - want.size(), got.end()), want);

    // 500 cycles left, then 1000 more: the counter was reloaded in between,
    // and the interval is still 1000 (the long shape).
    got = record_edges({{59500, 0x00}, {1000, 0x00}});
    ASSERT_GE(got.size(), LOW_LONG.size());
    EXPECT_EQ(std::vector<uint8_t>(got.end() - LOW_LONG.size(), got.end()), LOW_LONG);
}

TEST_F(Cassette, SecondRecordFinishesFirstAndStartsAfresh) {
    cassette_set_file("twice.wav");
    cassette_record();
    cpu.cycles_left = 50000;
    for (int i = 0; i < 10; i++) {
        cpu.cycles_left -= 3000;
        cassette_record_edge(0);
    }
    // Starting again truncates the file but keeps the time of the last edge. The next edge at the
    // same count thus has interval 0 and writes a short shape, and the silence from the loop is
    // gone.
    cassette_record(); // F2 held for another frame
    cassette_record_edge(0);
    cpu.cycles_left -= 500;
    cassette_record_edge(0);
    cassette_stop();
    std::vector<uint8_t> b = file_read("twice.wav");
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(u32_at(b, 40), b.size() - 44);
    EXPECT_EQ(u32_at(b, 4), b.size() - 8);
    std::vector<uint8_t> want = LOW_SHORT; // interval 0, then 500
    want.insert(want.end(), LOW_SHORT.begin(), LOW_SHORT.end());
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 44, b.end()), want);
}

TEST_F(Cassette, PlayDuringRecordingFinishesTheRecordingFirst) {
    cassette_set_file("both.wav");
    cassette_record();
    cpu.cycles_left = 50000;
    cassette_record_edge(0);
    cpu.cycles_left -= 600;
    cassette_record_edge(0xFF);
    // Playing the file being recorded works only if its header and sizes are complete before it is
    // opened for reading.
    ASSERT_EQ(cassette_play(), 0);
    EXPECT_FALSE(cassette_recording);
    EXPECT_TRUE(cassette_playing);
    std::vector<uint8_t> b = file_read("both.wav");
    ASSERT_GE(b.size(), 44u + HIGH_SHORT.size());
    EXPECT_EQ(u32_at(b, 40), b.size() - 44);
}

} // namespace
