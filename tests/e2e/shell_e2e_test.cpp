// The real tarn binary under Xvfb: window, keyboard, sound, ending the process.
// The test ROM (test_rom.asm) shows the eight keyboard rows as hex on text
// rows 2-9 and plays a square wave of about 1000 Hz on the speaker.
#include "shell/framebuffer.h"
#include "tests/e2e/e2e_session.h"
#include "tests/support/wav_bytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

E2eOptions rom_options() {
    E2eOptions options;
    options.files = {{"vzrom.v20", e2e_read_file(TARN_E2E_TEST_ROM)}};
    return options;
}

// "R0 3F" ... for the eight rows, bits 0-5 (0 = held).
std::string row_line(int row, uint8_t bits) {
    char s[16]; // room for any int, though rows run 0-7
    snprintf(s, sizeof s, "R%d %02X", row, bits & 0x3F);
    return s;
}

bool rows_show(const E2eText &text, const uint8_t (&rows)[8]) {
    for (int r = 0; r < 8; r++)
        if (text.row(2 + r).compare(0, 5, row_line(r, rows[r])) != 0) return false;
    return true;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The sound device's stream (16-bit mono, 44,100 Hz) as samples.
std::vector<int16_t> device_stream(const std::vector<uint8_t> &audio) {
    std::vector<int16_t> samples(audio.size() / 2);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = int16_t(audio[2 * i] | audio[2 * i + 1] << 8);
    return samples;
}

// Level changes per second over `seconds` of the sound stream, ending 0.1 s
// before its end: how often the (band-limited, DC-blocked) speaker wave
// swings from clearly below the middle to clearly above it or back; -1 if
// the stream is shorter.
double level_changes_per_second(const std::vector<uint8_t> &audio, double seconds) {
    const std::vector<int16_t> stream = device_stream(audio);
    const size_t rate = 44100, span = size_t(seconds * rate), tail = rate / 10;
    if (stream.size() < span + tail) return -1;
    const size_t begin = stream.size() - tail - span;
    const int threshold = 3000;
    int changes = 0, side = 0;
    for (size_t i = begin; i < begin + span; i++) {
        const int now = stream[i] > threshold ? 1 : stream[i] < -threshold ? -1 : side;
        if (side != 0 && now != side) changes++;
        side = now;
    }
    return changes / seconds;
}

// An 8-bit mono 22050 Hz WAV file of a square wave, 10 s long.
std::vector<uint8_t> square_wave_wav(uint32_t half_period_samples) {
    std::vector<uint8_t> samples(10 * 22050);
    for (uint32_t i = 0; i < samples.size(); i++)
        samples[i] = (i / half_period_samples) % 2 ? 200 : 56;
    return wav_bytes(samples);
}

// A machine-code snapshot at 0x8000 that toggles the cassette output (latch
// bit 1) every 450 cycles or so, with interrupts off: a steady stream of
// short wave shapes while F2 records.
std::vector<uint8_t> cassette_toggle_snapshot() {
    std::vector<uint8_t> file(24, 0);
    file[21] = 0xF1;
    file[23] = 0x80;
    const std::vector<uint8_t> code = {
        0xF3,             // 8000 di
        0x3E, 0x02,       // 8001 ld a, 2
        0x32, 0x00, 0x68, // 8003 ld (0x6800), a
        0x06, 0x20,       // 8006 ld b, 32
        0x10, 0xFE,       // 8008 djnz 8008
        0xAF,             // 800A xor a
        0x32, 0x00, 0x68, // 800B ld (0x6800), a
        0x06, 0x20,       // 800E ld b, 32
        0x10, 0xFE,       // 8010 djnz 8010
        0x18, 0xED,       // 8012 jr 8001
    };
    file.insert(file.end(), code.begin(), code.end());
    return file;
}

} // namespace

TEST(ShellEndToEnd, WindowIsTitledTarnAndShowsTheRom) {
    E2eSession s;
    ASSERT_TRUE(s.start(rom_options())) << s.log();
    std::vector<uint8_t> name;
    ASSERT_EQ(s.run({"xdotool", "getwindowname", s.window()}, &name), 0);
    EXPECT_EQ(std::string(name.begin(), name.end()), "TARN\n");
    const uint8_t idle[8] = {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};
    ASSERT_TRUE(s.wait_for([&](const E2eScreen &, const E2eText &t) {
        return t.row(0).rfind("TARN TEST ROM", 0) == 0 && rows_show(t, idle);
    })) << s.last_text().dump()
        << s.log();
    // Text mode: black border, dark green background behind the text.
    EXPECT_EQ(s.last_screen().width, 320);
    EXPECT_EQ(s.last_screen().height, 240);
    EXPECT_EQ(s.last_screen().at(0, 0), COLOUR_BLACK);
    EXPECT_EQ(s.last_screen().at(319, 239), COLOUR_BLACK);
    EXPECT_EQ(s.last_screen().at(32 + 8 * 20, 25), COLOUR_DARK_GREEN);
}

TEST(ShellEndToEnd, HeldKeysReachTheMatrix) {
    struct Case {
        std::vector<std::string> keys;
        uint8_t rows[8];
    };
    const Case cases[] = {
        {{"a"}, {0x3F, 0x2F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
        {{"Shift_L", "q"}, {0x2F, 0x3F, 0x3B, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
        {{"Control_L"}, {0x3F, 0x3B, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
        {{"Left"}, {0x3F, 0x3B, 0x3F, 0x3F, 0x1F, 0x3F, 0x3F, 0x3F}},
        {{"BackSpace"}, {0x3F, 0x3B, 0x3F, 0x3F, 0x1F, 0x3F, 0x3F, 0x3F}},
        {{"Down"}, {0x3F, 0x3B, 0x3F, 0x3F, 0x2F, 0x3F, 0x3F, 0x3F}},
        {{"Delete"}, {0x3F, 0x3B, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x2F}},
        {{"Return", "1", "0"}, {0x3F, 0x3F, 0x3F, 0x2F, 0x3F, 0x2F, 0x3B, 0x3F}},
        {{"Shift_L", "h", "Up"}, {0x3F, 0x3B, 0x3B, 0x3F, 0x3D, 0x3F, 0x3F, 0x3E}},
    };
    const uint8_t idle[8] = {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};

    E2eSession s;
    ASSERT_TRUE(s.start(rom_options())) << s.log();
    ASSERT_TRUE(s.wait_for([&](const E2eScreen &, const E2eText &t) { return rows_show(t, idle); }))
        << s.last_text().dump() << s.log();
    for (const Case &c : cases) {
        std::string name;
        for (const std::string &k : c.keys) name += k + " ";
        for (const std::string &k : c.keys) ASSERT_TRUE(s.key_down(k)) << name;
        bool shown =
            s.wait_for([&](const E2eScreen &, const E2eText &t) { return rows_show(t, c.rows); });
        for (auto k = c.keys.rbegin(); k != c.keys.rend(); ++k) ASSERT_TRUE(s.key_up(*k)) << name;
        EXPECT_TRUE(shown) << name << "\n" << s.last_text().dump();
        ASSERT_TRUE(s.wait_for([&](const E2eScreen &, const E2eText &t) {
            return rows_show(t, idle);
        })) << "after "
            << name << "\n"
            << s.last_text().dump();
    }
}

TEST(ShellEndToEnd, ResizedWindowScalesThePictureWithLinearFiltering) {
    E2eSession s;
    ASSERT_TRUE(s.start(rom_options())) << s.log();
    ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.last_text().dump() << s.log();
    struct Case {
        int width, height, left, top; // window size; where the doubled picture starts
    };
    for (const Case c : {Case{640, 480, 0, 0}, Case{800, 480, 80, 0}}) {
        ASSERT_EQ(s.run({"xdotool", "windowsize", s.window(), std::to_string(c.width),
                         std::to_string(c.height)}),
                  0);
        // The picture is presented when the emulated screen changes.
        bool scaled = false;
        for (int attempt = 0; attempt < 5 && !scaled; attempt++) {
            s.key_press("a");
            scaled = s.wait_for(
                [&](const E2eScreen &p, const E2eText &) {
                    if (p.width != c.width || p.height != c.height) return false;
                    // The top bar of the title's "T" (row 28, x 34-38), doubled;
                    // the border; the background right of the title.
                    return p.at(c.left + 2 * 36, c.top + 2 * 28 + 1) == COLOUR_GREEN &&
                           p.at(c.left + 2 * 36 + 1, c.top + 2 * 28 + 1) == COLOUR_GREEN &&
                           p.at(c.left + 2 * 10, c.top + 2 * 10) == COLOUR_BLACK &&
                           p.at(c.left + 2 * 200, c.top + 2 * 30) == COLOUR_DARK_GREEN &&
                           p.at(c.left + 2 * 300, c.top + 2 * 200) == COLOUR_BLACK;
                },
                3000);
        }
        ASSERT_TRUE(scaled) << c.width << "x" << c.height;
        // Linear filtering blends the edges of the text: colours between
        // the palette's appear (nearest-pixel scaling would give none).
        const E2eScreen &p = s.last_screen();
        int blended = 0;
        for (int y = c.top + 2 * 25; y < c.top + 2 * 37; y++)
            for (int x = c.left + 2 * 32; x < c.left + 2 * 140; x++) {
                uint32_t colour = p.rgb_at(x, y);
                blended += colour != 0x00FF00 && colour != 0x004000;
            }
        EXPECT_GT(blended, 20) << c.width << "x" << c.height;
    }
}

TEST(ShellEndToEnd, ClosingTheWindowEndsWithStatusZero) {
    E2eSession s;
    ASSERT_TRUE(s.start(rom_options())) << s.log();
    ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.last_text().dump() << s.log();
    ASSERT_TRUE(s.close_window());
    EXPECT_EQ(s.wait_exit(), 0) << s.log();
}

TEST(ShellEndToEnd, InterruptFromTheTerminalEndsAtOnce) {
    E2eSession s;
    ASSERT_TRUE(s.start(rom_options())) << s.log();
    ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.last_text().dump() << s.log();
    ASSERT_TRUE(s.send_signal(SIGINT));
    EXPECT_EQ(s.wait_exit(), 128 + SIGINT) << s.log();
}

TEST(ShellEndToEnd, MissingSnapshotEndsWithStatusOne) {
    E2eOptions options = rom_options();
    options.args = {"-f", "missing.vz"};
    options.wait_for_window = false;
    E2eSession s;
    ASSERT_TRUE(s.start(options)) << s.log();
    EXPECT_EQ(s.wait_exit(), 1) << s.log();
}

TEST(ShellEndToEnd, F1PlaysTheCassetteFileOfTheCommandLineAndF3StopsIt) {
    E2eOptions options = rom_options();
    options.files.push_back({"tape.wav", square_wave_wav(44)}); // 250 Hz at 22050 Hz
    // In real time: tape warp would play it silently and at once.
    options.args = {"-c", "tape", "--no-tape-warp"};
    options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "audio.raw"}};
    E2eSession s;
    ASSERT_TRUE(s.start(options)) << s.log();
    ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.last_text().dump() << s.log();
    sleep_ms(1500);
    double rom_tone = level_changes_per_second(s.read("audio.raw"), 1.0);
    EXPECT_GT(rom_tone, 1800);

    // The cassette is heard instead of the ROM's tone. It is read at 145
    // processor cycles a byte, so 250 Hz in the file plays at about 280 Hz:
    // some 560 level changes a second.
    ASSERT_TRUE(s.key_press("F1"));
    sleep_ms(2000);
    double tape = level_changes_per_second(s.read("audio.raw"), 1.5);
    EXPECT_GT(tape, 480);
    EXPECT_LT(tape, 650);

    ASSERT_TRUE(s.key_press("F3"));
    sleep_ms(2000);
    double after = level_changes_per_second(s.read("audio.raw"), 1.5);
    EXPECT_GT(after, 1800);
    EXPECT_LT(after, 2100);
    ASSERT_TRUE(s.close_window());
    EXPECT_EQ(s.wait_exit(), 0) << s.log();
}

TEST(ShellEndToEnd, WithTapeWarpTheTapeIsSilentAndOverAtOnce) {
    E2eOptions options = rom_options();
    options.files.push_back({"tape.wav", square_wave_wav(44)}); // 10 s
    options.args = {"-c", "tape"};
    options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "audio.raw"}};
    E2eSession s;
    ASSERT_TRUE(s.start(options)) << s.log();
    ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.last_text().dump() << s.log();
    sleep_ms(1500);
    const size_t before = s.read("audio.raw").size() / 2;
    ASSERT_TRUE(s.key_press("F1"));
    // Long before the tape's 10 s, it has run out and the ROM's tone is back.
    sleep_ms(3000);
    const std::vector<uint8_t> audio = s.read("audio.raw");
    EXPECT_GT(level_changes_per_second(audio, 1.0), 1800);
    // Meanwhile the device played silence, not the tape.
    const std::vector<int16_t> stream = device_stream(audio);
    int silent = 0;
    for (size_t i = before; i < stream.size(); i++) silent += stream[i] == 0;
    EXPECT_GT(silent, 0);
    ASSERT_TRUE(s.close_window());
    EXPECT_EQ(s.wait_exit(), 0) << s.log();
}

TEST(ShellEndToEnd, SpeakerToneReachesTheSoundDevice) {
    E2eOptions options = rom_options();
    options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "audio.raw"}};
    E2eSession s;
    ASSERT_TRUE(s.start(options)) << s.log();
    ASSERT_TRUE(s.wait_for_text(0, "TARN TEST ROM")) << s.last_text().dump() << s.log();
    sleep_ms(3000);
    ASSERT_TRUE(s.close_window());
    ASSERT_EQ(s.wait_exit(), 0) << s.log();

    // The last 2 s of the stream: about 1000 Hz, two level changes per
    // period. The frame interrupt's work slows the ROM's loop by a few percent.
    double per_second = level_changes_per_second(s.read("audio.raw"), 2.0);
    EXPECT_GT(per_second, 1800);
    EXPECT_LT(per_second, 2100);
}

// However the program ends while F2 records (window closed, QUIT, Ctrl-C,
// SIGTERM), the WAV header holds the true sizes: a standard reader finds
// every sample in the file.
TEST(ShellEndToEnd, EndingWhileRecordingLeavesAWavWithItsTrueLength) {
    struct Case {
        const char *way;
        int status;
    };
    const Case cases[] = {
        {"close", 0}, {"quit", 0}, {"sigint", 128 + SIGINT}, {"sigterm", 128 + SIGTERM}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        E2eOptions options = rom_options();
        options.files.push_back({"prog.vz", cassette_toggle_snapshot()});
        options.args = {"-f", "prog.vz", "-c", "tape"};
        E2eSession s;
        ASSERT_TRUE(s.start(options)) << s.log();
        // A key press can be missed while the window is still coming up on a
        // loaded machine: F2 again until the recording shows in the file.
        for (int attempt = 0; attempt < 5 && s.read("tape.wav").size() <= 44u + 10000u; attempt++) {
            ASSERT_TRUE(s.key_press("F2"));
            sleep_ms(1000);
        }
        const std::string way = c.way;
        if (way == "close") {
            ASSERT_TRUE(s.close_window());
        } else if (way == "quit") {
            // Tab, five times Down to QUIT, Return.
            ASSERT_TRUE(s.key_press("Tab"));
            for (int i = 0; i < 5; i++) ASSERT_TRUE(s.key_press("Down"));
            ASSERT_TRUE(s.key_press("Return"));
        } else {
            ASSERT_TRUE(s.send_signal(way == "sigint" ? SIGINT : SIGTERM));
        }
        ASSERT_EQ(s.wait_exit(), c.status) << s.log();
        const size_t size = s.read("tape.wav").size();
        ASSERT_GT(size, 44u + 10000u); // some 50000 bytes a second
        std::vector<uint8_t> out;
        ASSERT_EQ(s.run({"python3", "-c",
                         "import sys, wave\n"
                         "w = wave.open(sys.argv[1], 'rb')\n"
                         "print(w.getnframes(), w.getframerate(), w.getsampwidth(), "
                         "w.getnchannels())",
                         s.directory() + "/tape.wav"},
                        &out),
                  0);
        EXPECT_EQ(std::string(out.begin(), out.end()), std::to_string(size - 44) + " 22050 1 1\n");
    }
}
