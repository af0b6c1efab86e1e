// Getting programs in: the start-up rule, --load of each kind, --type,
// --run, dropped files and the paste key, on the real machine and frame
// step with SDL's dummy drivers.
#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "media/cassette.h"
#include "media/disk.h"
#include "shell/file_drop.h"
#include "shell/frame_loop.h"
#include "shell/host.h"
#include "shell/keyboard_matrix.h"
#include "shell/keyboard_scan.h"
#include "shell/launch.h"
#include "shell/launch_options.h"
#include "shell/shell_state.h"
#include "shell/typist.h"
#include "tests/support/wav_bytes.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(LaunchReadyRule, WaitsForSeveralFramesOfKeyboardPollingOrTheLimit) {
    struct Case {
        const char *name;
        std::vector<uint32_t> reads; // keyboard reads, frame by frame
        int ready_at;                // frame (from 1) that counts as started; 0: none yet
    };
    const uint32_t poll = LAUNCH_READY_READS;
    const Case cases[] = {
        {"polling from the first frame", {poll, poll, poll, poll}, 3},
        {"after a quiet start", {0, 0, 0, poll, 5000, poll, poll}, 6},
        {"a break in the polling starts the count again", {poll, poll, 0, poll, poll, poll}, 6},
        {"a few reads are no polling", {poll - 1, poll - 1, poll - 1, poll - 1}, 0},
        {"one busy frame is no polling", {0, 9999, 0, 0, 9999, 0}, 0},
    };
    for (const Case &c : cases) {
        launch_state = LaunchState{};
        launch_state.pending = 1;
        int ready_at = 0;
        for (size_t i = 0; i < c.reads.size(); i++)
            if (launch_ready_frame(c.reads[i])) {
                EXPECT_EQ(ready_at, 0) << c.name << ": ready twice";
                ready_at = int(i) + 1;
            }
        EXPECT_EQ(ready_at, c.ready_at) << c.name;
    }
    // A ROM that never polls: the limit.
    launch_state = LaunchState{};
    launch_state.pending = 1;
    int ready_at = 0;
    for (int frame = 1; frame <= 2 * LAUNCH_READY_LIMIT_FRAMES; frame++)
        if (launch_ready_frame(3)) ready_at = ready_at ? -1 : frame;
    EXPECT_EQ(ready_at, LAUNCH_READY_LIMIT_FRAMES);
    // Nothing to wait for: never.
    launch_state = LaunchState{};
    EXPECT_FALSE(launch_ready_frame(poll));
}

// Test ROMs, by hand.
// Counts down about 2.9 emulated seconds, clears the start of the BASIC
// program area (as a ROM's start does), then polls keyboard row 0 forever
// and shows it at the top left of the screen.
const std::vector<uint8_t> slow_rom = {
    0xF3,             // DI
    0x31, 0x00, 0x80, // LD SP,8000h
    0x16, 0x06,       // LD D,6
    0x01, 0x00, 0x00, // outer: LD BC,0
    0x0B,             // inner: DEC BC
    0x78,             // LD A,B
    0xB1,             // OR C
    0x20, 0xFB,       // JR NZ,inner
    0x15,             // DEC D
    0x20, 0xF5,       // JR NZ,outer
    0xAF,             // XOR A
    0x32, 0xE9, 0x7A, // LD (7AE9h),A
    0x32, 0xEA, 0x7A, // LD (7AEAh),A
    0x3A, 0xFE, 0x68, // poll: LD A,(68FEh)
    0x32, 0x00, 0x70, // LD (7000h),A
    0x18, 0xF8,       // JR poll
};
// Reads the keyboard once, then loops without reading it.
const std::vector<uint8_t> never_polling_rom = {0xF3, 0x3A, 0xFE, 0x68, 0x18, 0xFE};

// LD A,21h; LD (71FFh),A; JR $ - a "!" in the last cell of the screen.
const std::vector<uint8_t> marker_code = {0x3E, 0x21, 0x32, 0xFF, 0x71, 0x18, 0xFE};

std::vector<uint8_t> snapshot(uint8_t type, uint16_t start, const std::vector<uint8_t> &body) {
    std::vector<uint8_t> bytes(24 + body.size(), 0);
    std::memcpy(bytes.data(), "VZF0TEST", 8); // the magic, then the name
    bytes[21] = type;
    bytes[22] = uint8_t(start);
    bytes[23] = uint8_t(start >> 8);
    for (size_t i = 0; i < body.size(); i++) bytes[24 + i] = body[i];
    return bytes;
}

// An 8-bit mono 22050 Hz WAV file of `samples` samples of silence.
std::vector<uint8_t> wav(uint32_t samples) {
    return wav_bytes(std::vector<uint8_t>(samples, 128));
}

class Launch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(host_video_open(), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { host_shutdown(); }

    fs::path dir;
    fs::path old_dir;

    void SetUp() override {
        char tmpl[] = "/tmp/tarn-launch-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old_dir = fs::current_path();
        fs::current_path(dir);
        launch_options = LaunchOptions{};
        launch_state = LaunchState{};
        typist_stop();
        cassette_stop();
        cassette_file_name[0] = '\0';
    }
    void TearDown() override {
        typist_stop();
        cassette_stop();
        disk_unmount(0);
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }

    void write(const std::string &name, const std::vector<uint8_t> &bytes) {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    void write(const std::string &name, const std::string &text) {
        write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // Power on with the ROM image at `rom` (empty memory, so that nothing is
    // kept over the reset), then start-up as main does it.
    void boot(const std::string &rom) {
        std::memset(main_memory.bytes, 0, sizeof main_memory.bytes);
        std::memset(&config, 0, sizeof config);
        memory_setting_set(&MachineConfig::memory_top, 0x8FFF);
        config.frame_rate_normal = 0;
        ASSERT_LT(rom.size(), sizeof config.rom_file);
        std::strcpy(config.rom_file, rom.c_str());
        machine_reset();
        launch_begin();
    }
    void boot_bytes(const std::vector<uint8_t> &rom) {
        std::vector<uint8_t> image = rom;
        image.resize(0x4000, 0);
        write("rom.bin", image);
        boot((dir / "rom.bin").string());
    }

    // Runs frames until cond holds; the frames run, or -1.
    static int run_until(const std::function<bool()> &cond, int max_frames = 3000) {
        for (int frame = 0; frame < max_frames; frame++) {
            if (cond()) return frame;
            frame_step();
        }
        return cond() ? max_frames : -1;
    }

    static std::string screen() {
        std::string s;
        for (int r = 0; r < 16; r++) {
            std::string row;
            for (int c = 0; c < 32; c++) {
                uint8_t v = main_memory.bytes[0x7000 + r * 32 + c] & 0x7F;
                if (v >= 0x40) v -= 0x40;
                row += v < 0x20 ? char(v + 0x40) : char(v);
            }
            while (!row.empty() && row.back() == ' ') row.pop_back();
            s += row + "\n";
        }
        return s;
    }
    static bool shows(const std::string &text) { return screen().find(text) != std::string::npos; }
};

#ifdef TARN_ROM_IMAGE

TEST_F(Launch, BasicListingIsLoadedOnceTheRomWaitsForAKeyAndRuns) {
    write("prog.bas", "10 PRINT \"HELLO\"\n20 PRINT 6*7\n");
    launch_options.load_path = "prog.bas";
    launch_options.run = 1;
    boot(TARN_ROM_IMAGE);
    // Before the ROM has started the program is not there yet.
    frame_step();
    EXPECT_EQ(launch_state.pending, 1);
    ASSERT_GE(run_until([] { return !launch_state.pending; }), 0);
    EXPECT_TRUE(shows("READY")) << screen();
    ASSERT_GE(run_until([] { return shows("HELLO\n 42"); }), 0) << screen();
}

TEST_F(Launch, TypedTextGoesInAfterTheStartAndRunFollowsIt) {
    write("lines.txt", "10 PRINT \"TYPED\"\n");
    launch_options.type_text = "20 PRINT \"TOO\"\\n";
    launch_options.type_file = "lines.txt";
    launch_options.run = 1;
    boot(TARN_ROM_IMAGE);
    ASSERT_GE(run_until([] { return shows("TYPED\nTOO"); }), 0) << screen();
    // The --type text came before the file's.
    EXPECT_LT(screen().find("20 PRINT \"TOO\""), screen().find("10 PRINT \"TYPED\"")) << screen();
}

TEST_F(Launch, MachineCodeSnapshotStartsAfterTheRomHasStarted) {
    write("code.vz", snapshot(0xF1, 0x8000, marker_code));
    launch_options.load_path = "code.vz";
    launch_options.run = 1; // not a BASIC program: nothing is typed
    boot(TARN_ROM_IMAGE);
    ASSERT_GE(run_until([] { return main_memory.bytes[0x71FF] == 0x21; }), 0) << screen();
    EXPECT_TRUE(shows("READY")) << screen();
    EXPECT_EQ(cpu.pc, 0x8005);
    EXPECT_FALSE(typist_busy());
}

TEST_F(Launch, BasicSnapshotWithRunIsRun) {
    // The listing as loaded, saved as a BASIC snapshot.
    write("prog.bas", "10 PRINT 7*6\n");
    launch_options.load_path = "prog.bas";
    boot(TARN_ROM_IMAGE);
    ASSERT_GE(run_until([] { return !launch_state.pending; }), 0);
    const uint16_t end = uint16_t(main_memory.bytes[0x78F9] | main_memory.bytes[0x78FA] << 8);
    ASSERT_GT(end, 0x7AE9);
    std::vector<uint8_t> body(main_memory.bytes + 0x7AE9, main_memory.bytes + end);
    write("prog.vz", snapshot(0xF0, 0x7AE9, body));

    launch_options.load_path = "prog.vz";
    launch_options.run = 1;
    boot(TARN_ROM_IMAGE);
    ASSERT_GE(run_until([] { return shows("RUN\n 42"); }), 0) << screen();
}

// A program loaded while BASIC runs is left as CLOAD leaves one: the old
// program's variables are gone, so the first assignment cannot move the new
// program's lines about.
TEST_F(Launch, LoadedProgramKeepsItsLinesWhenAVariableIsSet) {
    // The ROM's start left the variables right after its empty program,
    // which is inside the loaded one.
    write("small.bas", "10 PRINT \"SMALL\"\n20 REM SOME MORE TEXT\n");
    launch_options.load_path = "small.bas";
    launch_options.type_text = "A=7:PRINT A;\\nLIST\\n";
    boot(TARN_ROM_IMAGE);
    ASSERT_GE(run_until([] { return !launch_state.pending && !typist_busy(); }), 0) << screen();
    EXPECT_TRUE(shows(" 7\n")) << screen();
    EXPECT_TRUE(shows("LIST\n10 PRINT \"SMALL\"\n20 REM SOME MORE TEXT\nREADY")) << screen();
}

#endif // TARN_ROM_IMAGE

// A tape given to --load or dropped was chosen to be played: F2 records into
// a new file beside it, never over it. -c keeps its rule.
TEST_F(Launch, RecordingAfterALoadedTapeGoesBesideIt) {
    const std::vector<uint8_t> tape = wav(22050);
    write("tape.wav", tape);
    write("tape-1.wav", "taken");
    boot_bytes(never_polling_rom);
    bool basic = false;
    ASSERT_EQ(launch_load_file("tape.wav", &basic), 0);
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; frame++) cassette_record(); // F2 held for three frames
    cassette_stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarn: recording into tape-2.wav (tape.wav, loaded to be played, is kept)\n");
    std::ifstream kept(dir / "tape.wav", std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(kept), {}), tape);
    EXPECT_EQ(fs::file_size(dir / "tape-1.wav"), 5u);
    EXPECT_EQ(fs::file_size(dir / "tape-2.wav"), 44u);
    // A name without an extension gets the deck's.
    char free_name[CASSETTE_NAME_SIZE];
    ASSERT_TRUE(cassette_free_name_beside("./dir.x/tape", free_name));
    EXPECT_STREQ(free_name, "./dir.x/tape-1.wav");
    // The file the user named with -c is the one F2 records into.
    cassette_set_file("tape.wav");
    testing::internal::CaptureStderr();
    cassette_record();
    cassette_stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fs::file_size(dir / "tape.wav"), 44u);
}

TEST_F(Launch, SlowStartingRomGetsTheProgramAfterItsOwnStart) {
    write("prog.bas", "10 PRINT 1\n");
    launch_options.load_path = "prog.bas";
    boot_bytes(slow_rom);
    const int frames = run_until([] { return !launch_state.pending; });
    // The count-down alone takes about 143 frames.
    EXPECT_GT(frames, 140);
    EXPECT_LT(frames, LAUNCH_READY_LIMIT_FRAMES);
    // The ROM cleared the program area before; the program is there after.
    EXPECT_EQ(main_memory.bytes[0x7AEB], 10); // the line number
    frame_step();
    EXPECT_EQ(main_memory.bytes[0x7AEB], 10);
    EXPECT_NE(main_memory.bytes[0x7AE9] | main_memory.bytes[0x7AEA], 0);
}

TEST_F(Launch, SlowStartingRomSeesTheTypedKeys) {
    launch_options.type_text = "T";
    boot_bytes(slow_rom);
    ASSERT_GE(run_until([] { return !launch_state.pending; }), 0);
    // T is row 0 bit 0; the ROM shows row 0.
    ASSERT_GE(run_until([] { return (main_memory.bytes[0x7000] & 0x3F) == 0x3E; }, 20), 0);
    ASSERT_GE(run_until([] { return !typist_busy(); }, 50), 0);
    frame_step();
    EXPECT_EQ(main_memory.bytes[0x7000] & 0x3F, 0x3F);
}

TEST_F(Launch, RomThatNeverPollsGetsTheLoadAtTheTimeLimit) {
    write("code.vz", snapshot(0xF1, 0x8000, marker_code));
    launch_options.load_path = "code.vz";
    boot_bytes(never_polling_rom);
    for (int frame = 1; frame < LAUNCH_READY_LIMIT_FRAMES; frame++) frame_step();
    EXPECT_EQ(main_memory.bytes[0x71FF], 0);
    EXPECT_EQ(launch_state.pending, 1);
    frame_step();
    EXPECT_EQ(launch_state.pending, 0);
    frame_step();
    EXPECT_EQ(main_memory.bytes[0x71FF], 0x21);
}

TEST_F(Launch, LoadOfEachKindAndOfBadFiles) {
    write("tape.wav", wav(22050));
    write("tape", wav(22050)); // a recording without a dot in its name
    write("disk.dsk", std::vector<uint8_t>(2480 * 40, 0));
    write("prog.txt", "10 REM\n");
    write("code.vz", snapshot(0xF1, 0x8000, marker_code));
    write("other.xyz", "some words, no program\n");
    write("bad.bas", "10 PRINT\nTHIS LINE HAS NO NUMBER\n");
    write("zero.vz", snapshot(0xF1, 0x0000, marker_code)); // a damaged header
    // A path longer than the deck's 511 characters, in folders (a name alone
    // cannot be that long).
    const std::string folder = std::string(200, 'w');
    fs::create_directories(dir / folder / folder / folder);
    const std::string long_tape = folder + "/" + folder + "/" + folder + "/t.wav";
    write(long_tape, wav(100));
    boot_bytes(never_polling_rom);

    struct Case {
        const char *path;
        int result;
        bool basic;
        const char *message; // a part of the one line on stderr; "" for none
    };
    const Case cases[] = {
        {"tape.wav", 0, false, ""},
        {"tape", 0, false, ""},
        {"disk.dsk", 0, false, ""},
        {"prog.txt", 0, true, ""},
        {"code.vz", 0, false, ""},
        {"missing.vz", 1, false, "cannot open missing.vz"},
        {"other.xyz", 1, false, "other.xyz is not a snapshot"},
        {"bad.bas", 1, false, "bad.bas"},
        {".", 1, false, "cannot open ."},
        {"zero.vz", 1, false, "tarn: zero.vz: its bytes 0x0000-0x0006 would overwrite"},
        {long_tape.c_str(), 1, false, "longer than the 511 characters the cassette deck takes"},
    };
    for (const Case &c : cases) {
        cassette_stop();
        disk_unmount(0);
        testing::internal::CaptureStderr();
        bool basic = !c.basic;
        const int result = launch_load_file(c.path, &basic);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << c.path;
        EXPECT_EQ(basic, c.basic) << c.path;
        if (*c.message) {
            EXPECT_NE(err.find(c.message), std::string::npos) << c.path << ": " << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.path << ": " << err;
        } else {
            EXPECT_EQ(err, "") << c.path;
        }
        if (std::string(c.path).rfind("tape", 0) == 0) {
            EXPECT_EQ(cassette_playing, 1) << c.path;
            EXPECT_EQ(fs::path(cassette_file_name).lexically_normal(), fs::path(c.path)) << c.path;
        }
        if (std::string(c.path) == "disk.dsk") {
            EXPECT_NE(disk_controller.image[0], nullptr);
        }
        if (std::string(c.path) == "code.vz") {
            EXPECT_EQ(cpu.pc, 0x8000);
        }
    }
    // Nothing failed so badly that the run ended.
    EXPECT_EQ(emulator_running, 1);
}

// One recording of a tape byte image, written out as the tape format has it.
std::vector<uint8_t> cvz(uint8_t type, const char *name, uint16_t start,
                         const std::vector<uint8_t> &program, bool bad_sum = false) {
    std::vector<uint8_t> b(255, 0x80);
    b.insert(b.end(), 5, 0xFE);
    b.push_back(type);
    b.insert(b.end(), name, name + std::strlen(name));
    b.push_back(0);
    const uint16_t end = static_cast<uint16_t>(start + program.size());
    std::vector<uint8_t> block = {uint8_t(start), uint8_t(start >> 8), uint8_t(end),
                                  uint8_t(end >> 8)};
    block.insert(block.end(), program.begin(), program.end());
    unsigned sum = bad_sum ? 1 : 0;
    for (uint8_t x : block) sum += x;
    block.push_back(uint8_t(sum));
    block.push_back(uint8_t(sum >> 8));
    b.insert(b.end(), block.begin(), block.end());
    b.insert(b.end(), 20, 0);
    return b;
}

// A tape byte image of one sound program is placed as its snapshot would be;
// several programs, or a damaged one, play into the cassette for the
// machine's own loader.
TEST_F(Launch, TapeByteImagesArePlacedOrPlayed) {
    const std::vector<uint8_t> one = cvz(0xF1, "MARK", 0x8000, marker_code);
    std::vector<uint8_t> two = one;
    const std::vector<uint8_t> second = cvz(0xF1, "MORE", 0x9000, marker_code);
    two.insert(two.end(), second.begin(), second.end());
    write("one.cvz", one);
    write("two.cvz", two);
    write("bad.cvz", cvz(0xF1, "BAD", 0x8000, marker_code, true));
    write("empty.cvz", std::vector<uint8_t>(300, 0x80));
    write("noext", two);
    boot_bytes(never_polling_rom);
    const struct {
        const char *path;
        int result;
        bool placed, playing;
        const char *message;
    } cases[] = {
        {"one.cvz", 0, true, false, ""},
        {"two.cvz", 0, false, true, ""},
        {"bad.cvz", 0, false, true, ""},
        {"empty.cvz", 1, false, false, "no tape recording found"},
        {"noext", 1, false, false, "played from a file named .cvz"},
    };
    for (const auto &c : cases) {
        cassette_stop();
        cpu.pc = 0;
        testing::internal::CaptureStderr();
        bool basic = true;
        EXPECT_EQ(launch_load_file(c.path, &basic), c.result) << c.path;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(basic);
        EXPECT_EQ(cpu.pc == 0x8000, c.placed) << c.path;
        EXPECT_EQ(cassette_playing, c.playing ? 1 : 0) << c.path;
        if (*c.message) {
            EXPECT_NE(err.find(c.message), std::string::npos) << c.path << ": " << err;
        } else {
            EXPECT_EQ(err, "") << c.path;
        }
    }
    // F2 after a played tape byte image records a WAV file beside it.
    cassette_set_file("two.cvz");
    ASSERT_EQ(cassette_play(), 0);
    cassette_keep_file();
    testing::internal::CaptureStderr();
    cassette_record();
    cassette_stop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarn: recording into two-1.wav (two.cvz, loaded to be played, is kept)\n");
    EXPECT_EQ(fs::file_size(dir / "two.cvz"), two.size());
}

TEST_F(Launch, MissingLoadFileDoesNotEndTheRun) {
    launch_options.load_path = "missing.vz";
    boot_bytes(never_polling_rom);
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < LAUNCH_READY_LIMIT_FRAMES + 2; frame++) frame_step();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "tarn: cannot open missing.vz; nothing loaded\n");
    EXPECT_EQ(emulator_running, 1);
}

TEST_F(Launch, TypeFileThatCannotBeReadTypesNothingAndSaysSo) {
    write("big.txt", std::string(1024 * 1024 + 1, 'A'));
    struct Case {
        const char *path;
        const char *message;
    };
    const Case cases[] = {
        {"missing.txt", "tarn: cannot read missing.txt; nothing typed\n"},
        {".", "tarn: cannot read .; nothing typed\n"},
        {"big.txt", "tarn: big.txt: too large to type (more than 1048576 bytes); ignored\n"},
    };
    for (const Case &c : cases) {
        launch_options = LaunchOptions{};
        launch_options.type_file = c.path;
        launch_options.run = 1;
        testing::internal::CaptureStderr();
        launch_startup_actions();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_FALSE(typist_busy()) << c.path; // not even RUN
    }
}

// Drop events straight into SDL's queue, as the window system's drop makes them.
void push_drop(const char *path) {
    SDL_Event event = {};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void push_close() {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

TEST_F(Launch, DroppedFilesLoadAndACloseBehindThemStillClosesInTheSameFrame) {
    write("code.vz", snapshot(0xF1, 0x8000, marker_code));
    write("tape.wav", wav(22050));
    write("notes.xyz", "nothing\n");
    boot_bytes(never_polling_rom);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    push_drop("code.vz");
    push_drop("notes.xyz");
    push_drop("tape.wav");
    push_close();
    testing::internal::CaptureStderr();
    keyboard_take_event();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(emulator_running, 0);
    EXPECT_EQ(cpu.pc, 0x8000);
    EXPECT_EQ(cassette_playing, 1);
    EXPECT_EQ(err, "tarn: notes.xyz is not a snapshot, BASIC listing, cassette recording, tape "
                   "byte image or disk image; ignored\n");
    // Any other event is still the frame's one event.
    emulator_running = 1;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event user = {};
    user.type = SDL_USEREVENT;
    SDL_PushEvent(&user);
    push_close();
    keyboard_take_event();
    EXPECT_EQ(emulator_running, 1);
    keyboard_take_event();
    EXPECT_EQ(emulator_running, 0);
}

TEST_F(Launch, DroppedBasicListingIsRun) {
    write("prog.bas", "10 PRINT 1\n");
    boot_bytes(never_polling_rom);
    EXPECT_TRUE(file_drop_take([] {
        SDL_Event event = {};
        event.type = SDL_DROPFILE;
        event.drop.file = SDL_strdup("prog.bas");
        return event;
    }()));
    EXPECT_EQ(main_memory.bytes[0x7AEB], 10);
    EXPECT_TRUE(typist_busy());
    SDL_Event other = {};
    other.type = SDL_KEYDOWN;
    EXPECT_FALSE(file_drop_take(other));
}

TEST_F(Launch, PasteKeyTypesTheClipboardAndAgainStops) {
    ASSERT_EQ(SDL_SetClipboardText("PRINT 1\n"), 0) << SDL_GetError();
    launch_paste_key(false);
    launch_paste_key(true);
    EXPECT_TRUE(typist_busy());
    // Held on: one press.
    for (int i = 0; i < 3; i++) launch_paste_key(true);
    EXPECT_TRUE(typist_busy());
    launch_paste_key(false);
    launch_paste_key(true);
    EXPECT_FALSE(typist_busy());
    launch_paste_key(false);
    // And types it, frame by frame: P is row 6 bit 4.
    launch_paste_key(true);
    uint8_t rows[8];
    std::memset(rows, 0xFF, sizeof rows);
    typist_frame(rows);
    EXPECT_EQ(rows[6], 0xEF);
    launch_paste_key(false);
    // In the pause after the last key a press pastes again, after the pause.
    int frames = 0;
    while (typist_typing() && frames++ < 1000) {
        std::memset(rows, 0xFF, sizeof rows);
        typist_frame(rows);
    }
    ASSERT_TRUE(typist_busy());
    ASSERT_EQ(SDL_SetClipboardText("T"), 0);
    launch_paste_key(true);
    launch_paste_key(false);
    EXPECT_TRUE(typist_typing());
    std::vector<uint8_t> row0;
    while (typist_busy() && frames++ < 2000) {
        std::memset(rows, 0xFF, sizeof rows);
        typist_frame(rows);
        row0.push_back(rows[0]);
    }
    // The rest of RETURN's pause, then T (row 0 bit 0).
    ASSERT_GE(row0.size(), size_t(typist_timing.hold_frames + 1));
    EXPECT_EQ(row0[0], 0xFF);
    EXPECT_EQ(std::count(row0.begin(), row0.end(), 0xFE), typist_timing.hold_frames);
}

} // namespace
