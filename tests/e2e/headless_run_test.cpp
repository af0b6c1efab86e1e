// The real tarn binary run headless, as a script would: no display, no sound
// device, exit statuses, and the results written at the end.
#include "shell/framebuffer.h"
#include "shell/rom_check.h"
#include "tests/e2e/e2e_screen.h"
#include "tests/e2e/e2e_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zip.h>

namespace {

using Clock = std::chrono::steady_clock;

// A scratch folder holding a system ROM, where tarn runs.
class HeadlessRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tarn-headless-run-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(dir);
    }

    void write(const std::string &name, const std::vector<uint8_t> &bytes) {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string read(const std::string &name) const {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string &name) const { return std::filesystem::exists(dir + "/" + name); }
    void use_test_rom() { write("vzrom.v20", e2e_read_file(TARN_E2E_TEST_ROM)); }
    bool use_free_rom() {
#ifdef TARN_ROM_IMAGE
        write("vzrom.v20", e2e_read_file(TARN_ROM_IMAGE));
        return true;
#else
        return false;
#endif
    }

    // Starts tarn with no display and sound drivers that cannot work: any
    // attempt to open a window or a sound device would print its failure.
    void start(const std::vector<std::string> &args) {
        pid = fork();
        if (pid != 0) return;
        int out = open((dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        unsetenv("DISPLAY");
        // Without a ROM in the folder tarn runs as installed: its settings
        // go into the scratch folder's home, never the user's.
        setenv("HOME", (dir + "/.home").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        setenv("TMPDIR", dir.c_str(), 1); // files taken from archives stay in here
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        std::vector<char *> argv = {const_cast<char *>(TARN_BINARY),
                                    const_cast<char *>("--headless")};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(TARN_BINARY, argv.data());
        _exit(127);
    }

    // The exit status (128 + n after signal n), -1 if still running after
    // timeout_ms (generous: the sanitizer build is slow).
    int wait(int timeout_ms = 60000) {
        auto begin = Clock::now();
        for (;;) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (Clock::now() - begin > std::chrono::milliseconds(timeout_ms)) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    int run(const std::vector<std::string> &args) {
        start(args);
        return wait();
    }

    std::string log() const {
        return "--- stdout\n" + read("stdout.txt") + "--- stderr\n" + read("stderr.txt");
    }

    std::string dir;
    pid_t pid = -1;
};

// A PNG file back into palette indices; false unless it is 320 x 240 and
// every pixel is exactly one of the palette's colours.
bool screen_from_png(const std::string &path, E2eScreen *screen) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    if (image.width != 320 || image.height != 240) return false;
    screen->width = 320;
    screen->height = 240;
    screen->pixels.assign(320 * 240, 0);
    screen->rgb.assign(320 * 240, 0);
    for (int i = 0; i < 320 * 240; i++) {
        const uint32_t colour =
            uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        int index = 0;
        while (index < PALETTE_SIZE && (palette[index] & 0xFFFFFF) != colour) index++;
        if (index == PALETTE_SIZE) return false;
        screen->rgb[i] = colour;
        screen->pixels[i] = uint8_t(index == COLOUR_BLACK_2 ? COLOUR_BLACK : index);
    }
    return true;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string padded(const std::string &s) {
    return s + std::string(32 - s.size(), ' ');
}

// A ".VZ" machine-code snapshot that starts at 0x8000.
std::vector<uint8_t> machine_code_snapshot(const std::vector<uint8_t> &code) {
    std::vector<uint8_t> f = {'V', 'Z', 'F', '0'};
    for (int i = 0; i < 17; i++) f.push_back(i < 4 ? uint8_t("CODE"[i]) : 0);
    f.push_back(0xF1);
    f.push_back(0x00);
    f.push_back(0x80);
    f.insert(f.end(), code.begin(), code.end());
    return f;
}

TEST_F(HeadlessRun, ExitStatuses) {
    use_test_rom();
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        // Found long before the frames run out (they would take hours).
        {{"--until-text", "TARN TEST ROM", "--frames", "1000000000"}, 0},
        {{"--until-text", "tarn test", "--frames", "1000000000"}, 0},
        {{"--until-text", "NOT ON SCREEN", "--frames", "30"}, 3},
        {{"--frames", "30"}, 0},
        {{"--frames", "0", "--until-text", "TARN"}, 3},
        {{"--frames", "0"}, 0},
    };
    for (const Case &c : cases) {
        std::string name;
        for (const std::string &a : c.args) name += a + " ";
        EXPECT_EQ(run(c.args), c.status) << name << log();
        // Neither a window nor a sound device was asked for.
        EXPECT_EQ(read("stdout.txt"), "") << name;
        EXPECT_EQ(read("stderr.txt"), "") << name;
    }
}

// A disk image that cannot be opened is named, and a headless run, which
// would run without it, fails.
TEST_F(HeadlessRun, ADiskImageThatCannotBeOpenedIsNamedAndFails) {
    use_test_rom();
    std::filesystem::create_directory(dir + "/folder");
    write("locked.dsk", std::vector<uint8_t>(2480, 0));
    chmod((dir + "/locked.dsk").c_str(), 0);
    std::vector<std::string> images = {"folder", "no-folder/disk.dsk"};
    if (geteuid() != 0) images.push_back("locked.dsk"); // root reads it all the same
    for (const std::string &image : images) {
        EXPECT_EQ(run({"-d", image, "--frames", "5"}), 1) << image << log();
        EXPECT_NE(read("stderr.txt").find("cannot open the disk image \"" + image + "\""),
                  std::string::npos)
            << log();
    }
    EXPECT_FALSE(exists("no-folder"));
}

// An empty ROM file is no ROM; a short one is named with its size and run.
TEST_F(HeadlessRun, AnEmptyRomFailsAndAShortOneIsNamedButRun) {
    write("vzrom.v20", {});
    EXPECT_EQ(run({"--frames", "5"}), 1) << log();
    EXPECT_NE(read("stderr.txt").find("nothing in the system ROM \"vzrom.v20\""), std::string::npos)
        << log();

    std::vector<uint8_t> rom = e2e_read_file(TARN_E2E_TEST_ROM);
    ASSERT_EQ(rom.size(), 16384u);
    rom.resize(8000);
    write("vzrom.v20", rom);
    EXPECT_EQ(run({"--until-text", "TARN TEST ROM", "--frames", "500"}), 0) << log();
    EXPECT_EQ(read("stderr.txt"),
              "tarn: the system ROM \"vzrom.v20\" holds 8000 bytes, less than 16384; the rest "
              "reads as 0xFF\n");
}

TEST_F(HeadlessRun, ScreenTextAndScreenshotAtReady) {
    if (!use_free_rom()) GTEST_SKIP() << "the free ROM is not built (sdcc missing)";
    ASSERT_EQ(run({"--until-text", "READY", "--frames", "5000", "--screenshot", "shot.png",
                   "--screen-text", "screen.txt"}),
              0)
        << log();
    std::string expected = padded("TARN FREE ROM") + "\n" +
                           padded("FREE SOFTWARE, NOT THE ORIGINAL") + "\n" + padded("READY") +
                           "\n";
    for (int r = 3; r < 16; r++) expected += padded("") + "\n";
    EXPECT_EQ(read("screen.txt"), expected);

    // The picture is the rendered screen: its cells decode against the glyph
    // table into the same lines, in the text colours, inside a black border.
    E2eScreen picture;
    ASSERT_TRUE(screen_from_png(dir + "/shot.png", &picture));
    E2eText text = e2e_text_from_screen(picture);
    std::vector<std::string> lines = lines_of(read("screen.txt"));
    ASSERT_EQ(lines.size(), 16u);
    for (int r = 0; r < 16; r++) EXPECT_EQ(text.row(r), lines[size_t(r)]) << text.dump();
    EXPECT_EQ(picture.at(0, 0), COLOUR_BLACK);
    EXPECT_EQ(picture.at(319, 239), COLOUR_BLACK);
    EXPECT_EQ(picture.at(32 + 8 * 20, 25 + 12 * 10), COLOUR_DARK_GREEN);
    EXPECT_EQ(picture.at(32 + 4, 25 + 3), COLOUR_GREEN); // the top bar of "T"
}

TEST_F(HeadlessRun, PrinterCapturesIntoTheFileAsNamed) {
    use_test_rom();
    // LD HL,msg; loop: LD A,(HL); OR A; JR Z,$; OUT (0x0E),A; INC HL; JR loop
    const std::vector<uint8_t> code = {0x21, 0x0D, 0x80, 0x7E, 0xB7, 0x28, 0xFE, 0xD3, 0x0E,
                                       0x23, 0x18, 0xF7, 0x00, 'H',  'I',  '\r', 0x00};
    write("print.vz", machine_code_snapshot(code));
    ASSERT_EQ(run({"-f", "print.vz", "--printer", "capture", "--frames", "5"}), 0) << log();
    EXPECT_EQ(read("capture"), "HI\r");
    EXPECT_FALSE(exists("capture.txt"));

    // A capture that cannot be made is a result that cannot be written.
    ASSERT_EQ(run({"--printer", "no/such/folder/p.txt", "--frames", "1"}), 1) << log();
    EXPECT_NE(read("stderr.txt").find("no/such/folder/p.txt"), std::string::npos) << log();
}

TEST_F(HeadlessRun, TypedLprintReachesThePrinterFile) {
    if (!use_free_rom()) GTEST_SKIP() << "the free ROM is not built (sdcc missing)";
    // The typed line, then READY at the start of the next row: the screen
    // read as one line finds both together.
    const std::string done = padded("LPRINT \"HI\"") + "READY";
    ASSERT_EQ(run({"--type", "LPRINT \"HI\"\\n", "--printer", "printed.txt", "--until-text", done,
                   "--frames", "3000", "--screen-text", "screen.txt"}),
              0)
        << log() << read("screen.txt");
    EXPECT_EQ(read("printed.txt").substr(0, 3), "HI\r") << read("screen.txt");
}

// Machine code loaded into the running machine starts with interrupts on,
// as when run from BASIC: a program that hooks the frame interrupt at
// 0x787D and waits for ten calls gets them.
TEST_F(HeadlessRun, LoadedMachineCodeGetsTheFrameInterrupt) {
    if (!use_free_rom()) GTEST_SKIP() << "the free ROM is not built (sdcc missing)";
    // org 8000h: ld hl,handler; ld (787Eh),hl; ld a,0C3h; ld (787Dh),a
    // wait: ld a,(count); cp 10; jr c,wait; ld a,'O'; ld (7000h),a
    // ld a,'K'; ld (7001h),a; jr $
    // handler: ld hl,count; inc (hl); ret     count: db 0
    const std::vector<uint8_t> code = {0x21, 0x1e, 0x80, 0x22, 0x7e, 0x78, 0x3e, 0xc3, 0x32,
                                       0x7d, 0x78, 0x3a, 0x23, 0x80, 0xfe, 0x0a, 0x38, 0xf9,
                                       0x3e, 0x4f, 0x32, 0x00, 0x70, 0x3e, 0x4b, 0x32, 0x01,
                                       0x70, 0x18, 0xfe, 0x21, 0x23, 0x80, 0x34, 0xc9, 0x00};
    write("hook.vz", machine_code_snapshot(code));
    ASSERT_EQ(run({"--load", "hook.vz", "--frames", "600", "--screen-text", "screen.txt"}), 0)
        << log();
    EXPECT_EQ(read("screen.txt").substr(0, 2), "OK") << read("screen.txt");
}

TEST_F(HeadlessRun, LoadedListingRunsToItsText) {
    if (!use_free_rom()) GTEST_SKIP() << "the free ROM is not built (sdcc missing)";
    const std::string listing = "10 FOR I=1 TO 3\n"
                                "20 PRINT \"LINE\";I*7\n"
                                "30 NEXT\n"
                                "40 PRINT \"DONE\"\n"
                                "50 GOTO 50\n";
    write("prog.bas", std::vector<uint8_t>(listing.begin(), listing.end()));
    ASSERT_EQ(run({"--load", "prog.bas", "--run", "--until-text", "DONE", "--frames", "3000",
                   "--screen-text", "screen.txt"}),
              0)
        << log();
    std::string expected;
    for (const char *line : {"TARN FREE ROM", "FREE SOFTWARE, NOT THE ORIGINAL", "READY", "RUN",
                             "LINE 7", "LINE 14", "LINE 21", "DONE"})
        expected += padded(line) + "\n";
    for (int r = 8; r < 16; r++) expected += padded("") + "\n";
    EXPECT_EQ(read("screen.txt"), expected);

    // Too few frames for the program to get there.
    EXPECT_EQ(run({"--load", "prog.bas", "--run", "--until-text", "DONE", "--frames", "20"}), 3)
        << log();
}

// Programs of the kinds written for the machine itself, on the free ROM:
// a BASIC listing with the forms its BASIC takes, a machine-code program
// that takes over the frame interrupt and leaves through 0x2ED5, and a
// loader that relinks and runs a BASIC program (both assembled by pasmo
// from tests/rom/software).
#ifdef TARN_ROM_SOFTWARE
TEST_F(HeadlessRun, ProgramsWrittenForTheMachineRunOnTheFreeRom) {
    if (!use_free_rom()) GTEST_SKIP() << "the free ROM is not built (sdcc missing)";
    struct Program {
        std::string file, until;
        std::vector<std::string> rows; // the screen's first rows
    };
    const Program programs[] = {
        {TARN_ROM_SOFTWARE_SOURCE "/forms.bas", "FORMS OK 8", {"FORMS OK 8"}}, // after CLS0
        {TARN_ROM_SOFTWARE "/hook_draw.vz", "**********", {"HOOK THROUGH 2ED5", "**********"}},
        {TARN_ROM_SOFTWARE "/loader.vz", " 1  2  3", {}},
    };
    for (const Program &p : programs) {
        const std::string name = p.file.substr(p.file.rfind('/') + 1);
        write(name, e2e_read_file(p.file));
        std::vector<std::string> args = {"--load",   name,   "--until-text",  p.until,
                                         "--frames", "2000", "--screen-text", "screen.txt"};
        if (name == "forms.bas") args.push_back("--run");
        ASSERT_EQ(run(args), 0) << name << "\n" << log() << read("screen.txt");
        const std::string screen = read("screen.txt");
        for (size_t r = 0; r < p.rows.size(); r++)
            EXPECT_EQ(screen.substr(r * 33, 33), padded(p.rows[r]) + "\n") << name << "\n"
                                                                           << screen;
        if (name == "loader.vz") {
            // the loader's program ran from its first line
            EXPECT_NE(screen.find(padded("LOADED AND RUN") + "\n" + padded(" 1  2  3") + "\n"),
                      std::string::npos)
                << screen;
        }
        EXPECT_EQ(screen.find("BAD"), std::string::npos) << name << "\n" << screen;
        EXPECT_EQ(screen.find("LOST"), std::string::npos) << name << "\n" << screen;
    }
}
#endif

#ifdef TARN_ROM_SOFTWARE
// --rom-check names each jump or call from a program into the free ROM
// between its fixed entry points, once per address with its caller; a
// program that keeps to the entry points (by CALL, RST, JP (HL), a call
// not taken, the frame interrupt breaking into its loop) gives nothing.
TEST_F(HeadlessRun, RomCheckNamesCallsBetweenTheFreeRomsEntryPoints) {
    if (!use_free_rom()) GTEST_SKIP() << "the free ROM is not built (sdcc missing)";
    struct Case {
        const char *program;
        std::string reported;
    };
    const Case cases[] = {
        {"rom_check_calls.vz",
         "tarn: program at 8003 called 0061: not an entry point of the free ROM\n"
         "tarn: program at 8017 jumped to 0062: not an entry point of the free ROM\n"},
        {"rom_check_entries.vz", ""},
    };
    for (const Case &c : cases) {
        write(c.program, e2e_read_file(std::string(TARN_ROM_SOFTWARE "/") + c.program));
        ASSERT_EQ(
            run({"--rom-check", "--load", c.program, "--until-text", "DONE", "--frames", "2000"}),
            0)
            << c.program << "\n"
            << log();
        EXPECT_EQ(read("stderr.txt"), c.reported) << c.program;
        // Without the option the same run says nothing.
        ASSERT_EQ(run({"--load", c.program, "--until-text", "DONE", "--frames", "2000"}), 0);
        EXPECT_EQ(read("stderr.txt"), "") << c.program;
    }
}
#endif

// The entry points --rom-check knows are those the free ROM is built with.
TEST(RomCheckEntries, AreTheFreeRomsFixedAddresses) {
    std::ifstream crt0(TARN_SOURCE_DIR "/rom/crt0.s");
    ASSERT_TRUE(crt0) << "rom/crt0.s not found";
    std::vector<uint16_t> built;
    std::string line;
    while (std::getline(crt0, line)) {
        const size_t org = line.find(".org");
        if (org == std::string::npos || line.find(';') < org) continue;
        built.push_back(uint16_t(std::stoul(line.substr(org + 4), nullptr, 16)));
    }
    const std::vector<uint16_t> known(std::begin(ROM_CHECK_ENTRIES), std::end(ROM_CHECK_ENTRIES));
    EXPECT_EQ(known, built);
}

// With another system ROM there is nothing to check against: said once.
TEST_F(HeadlessRun, RomCheckWithAnotherRomSaysSoOnce) {
    use_test_rom();
    EXPECT_EQ(run({"--rom-check", "--frames", "5"}), 0) << log();
    EXPECT_EQ(read("stderr.txt"), "tarn: --rom-check looks only at programs run on the free ROM; "
                                  "the system ROM in use is another\n");
}

TEST_F(HeadlessRun, ResultsThatCannotBeWrittenFailTheRun) {
    use_test_rom();
    EXPECT_EQ(run({"--frames", "3", "--screenshot", "no/such/folder/a.png"}), 1) << log();
    EXPECT_EQ(run({"--frames", "3", "--screen-text", "no/such/folder/a.txt"}), 1) << log();
    // The printer capture too, with one line at the start.
    EXPECT_EQ(run({"--frames", "3", "--printer", "no/such/folder/p.txt"}), 1) << log();
    EXPECT_EQ(read("stderr.txt"),
              "tarn: cannot write the printer capture \"no/such/folder/p.txt\"\n");
}

// A mistyped option or a bad value would run a different run than asked
// for, perhaps for ever: status 2 and one line, before anything starts.
TEST_F(HeadlessRun, BadOptionsEndTheRunBeforeItStarts) {
    use_test_rom();
    const std::vector<std::string> bad[] = {
        {"--frames", "abc"},
        {"--frames", "-1"},
        {"--frames="},
        {"--frames", "1000000000001"},
        {"--frame", "50"},
        {"--scale", "99"},
        {"--until-text", ""},
        {"--joystick", "foo"},
        {"--monitor-port", "0"},
        {"--audio="},
        {"--sym", "missing.sym"},
        {"--break", "nowhere"},
        {"--load", "missing.vz"}, // last: its message is looked at below
    };
    for (const std::vector<std::string> &args : bad) {
        EXPECT_EQ(run(args), 2) << args[0] << log();
        const std::string err = read("stderr.txt");
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind("tarn: ", 0), 0u) << err;
    }
    EXPECT_NE(read("stderr.txt").find("missing.vz"), std::string::npos);
    run({"--frame", "50"});
    EXPECT_EQ(read("stderr.txt"), "tarn: unknown option --frame (did you mean --frames?)\n");
    // Refused before the settings file was even made.
    std::filesystem::remove(dir + "/tarn.cfg");
    EXPECT_EQ(run({"--frames", "x"}), 2);
    EXPECT_FALSE(exists("tarn.cfg"));
}

TEST_F(HeadlessRun, MissingSystemRomIsNamedAndFailsTheRun) {
    // A folder with its own ROM, whose settings name another one.
    use_test_rom();
    std::vector<uint8_t> settings(1068, 0);
    std::memcpy(&settings[43], "other.rom", 10);
    write("tarn.cfg", settings);
    EXPECT_EQ(run({"--frames", "1000000000"}), 1) << log();
    EXPECT_EQ(read("stderr.txt"), "tarn: cannot open the system ROM \"other.rom\" (named in "
                                  "tarn.cfg)\n");
    // A folder without one: the build's tarn has no free ROM installed
    // beside it, and the user's data folder holds none.
    std::filesystem::remove(dir + "/vzrom.v20");
    std::filesystem::remove(dir + "/tarn.cfg");
    EXPECT_EQ(run({"--frames", "1000000000"}), 1) << log();
    EXPECT_EQ(read("stderr.txt"), "tarn: no system ROM: \"vzrom.v20\" is not in " + dir +
                                      "/.home/.local/share/tarn and no free ROM is installed "
                                      "(tarn --where shows where TARN looks)\n");
    EXPECT_FALSE(exists("tarn.cfg"));
    EXPECT_TRUE(exists(".home/.config/tarn/tarn.cfg"));
}

// The value after a long option is no operand of -d: no disk named
// "--frames" is made.
TEST_F(HeadlessRun, LongOptionValuesAreNoOldOptions) {
    use_test_rom();
    EXPECT_EQ(run({"--until-text", "-d", "--frames", "5"}), 3) << log();
    EXPECT_FALSE(exists("--frames"));
}

// The typed line's own echo holds the text: the run ends only once the
// typed input is in and the program has answered.
TEST_F(HeadlessRun, UntilTextWaitsForTheTypedInputToBeEntered) {
    if (!use_free_rom()) GTEST_SKIP() << "the free ROM is not built (sdcc missing)";
    ASSERT_EQ(run({"--type", "PRINT \"DONE\"\\n", "--until-text", "DONE", "--frames", "5000",
                   "--screen-text", "screen.txt"}),
              0)
        << log();
    const std::vector<std::string> lines = lines_of(read("screen.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), padded("DONE")), lines.end())
        << read("screen.txt");
}

// --load reads its file once: a pipe (here standard input) loads.
TEST_F(HeadlessRun, LoadFromStandardInput) {
    if (!use_free_rom()) GTEST_SKIP() << "the free ROM is not built (sdcc missing)";
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0); // tarn gets only the reading end
    // tarn's standard input is the pipe's reading end.
    const int saved = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    start({"--load", "/dev/stdin", "--run", "--until-text", " 42", "--frames", "5000"});
    dup2(saved, 0);
    close(saved);
    const std::string text = "10 PRINT 6*7\n";
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    close(fds[1]);
    EXPECT_EQ(wait(), 0) << log();
}

TEST_F(HeadlessRun, InterruptOrTerminationEndsTheRunWithItsResults) {
    use_test_rom();
    // SIGHUP is a closed terminal, SIGQUIT Ctrl-\, SIGPIPE a reader gone:
    // the same way out.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        std::filesystem::remove(dir + "/screen.txt");
        start({"--screen-text", "screen.txt"});
        // Running on with no end of its own.
        EXPECT_EQ(wait(1500), -1);
        kill(pid, signal_number);
        EXPECT_EQ(wait(), 128 + signal_number) << log();
        EXPECT_EQ(read("screen.txt").substr(0, 33), padded("TARN TEST ROM") + "\n")
            << signal_number;
    }
}

TEST_F(HeadlessRun, RealtimePacesFiftyFramesASecond) {
    use_test_rom();
    const auto begin = Clock::now();
    ASSERT_EQ(run({"--realtime", "--frames", "50"}), 0) << log();
    // A lower bound only: paced frames cannot end sooner than 20 ms each.
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(900));
}

} // namespace

namespace {

// Draws a 256 x 192 two-colour picture on the Australian board: mode 7
// through port 0x20, bank 0 (rows 0-63) every eighth dot lit, banks 1 and
// 2 dark, then the 6847 to graphics.
const std::vector<uint8_t> extended_picture_code = {
    0xF3,                                                 // DI
    0x3E, 0x1C, 0xD3, 0x20,                               // mode 7, bank 0
    0x3E, 0x80, 0xCD, 0x21, 0x80,                         // fill with 0x80
    0x3E, 0x1D, 0xD3, 0x20, 0xAF, 0xCD, 0x21, 0x80,       // bank 1: 0
    0x3E, 0x1E, 0xD3, 0x20, 0xAF, 0xCD, 0x21, 0x80,       // bank 2: 0
    0x3E, 0x08, 0x32, 0x00, 0x68,                         // graphics
    0x18, 0xFE,                                           // JR $
    0x21, 0x00, 0x70, 0x11, 0x01, 0x70, 0x01, 0xFF, 0x07, // fill: 0x7000-0x77FF
    0x77, 0xED, 0xB0, 0xC9};

// One recording of a tape byte image.
std::vector<uint8_t> tape_bytes_of(const std::vector<uint8_t> &code) {
    std::vector<uint8_t> b(255, 0x80);
    b.insert(b.end(), 5, 0xFE);
    b.push_back(0xF1);
    for (char c : std::string("PICTURE")) b.push_back(uint8_t(c));
    b.push_back(0);
    const uint16_t start = 0x8000, end = uint16_t(start + code.size());
    std::vector<uint8_t> block = {uint8_t(start), uint8_t(start >> 8), uint8_t(end),
                                  uint8_t(end >> 8)};
    block.insert(block.end(), code.begin(), code.end());
    unsigned sum = 0;
    for (uint8_t x : block) sum += x;
    block.push_back(uint8_t(sum));
    block.push_back(uint8_t(sum >> 8));
    b.insert(b.end(), block.begin(), block.end());
    b.insert(b.end(), 20, 0);
    return b;
}

} // namespace

// A file from an archive that cannot be loaded is named as ARCHIVE:NAME in
// the message, not by the temporary copy that was read.
TEST_F(HeadlessRun, ABadFileFromAnArchiveIsNamedByTheArchive) {
    if (!use_free_rom()) GTEST_SKIP() << "the free ROM is not built (sdcc missing)";
    const std::vector<uint8_t> broken = {'V', 'Z', 'F', '0', 1, 2, 3};
    int error = 0;
    zip_t *z = zip_open((dir + "/broken.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    ASSERT_GE(zip_file_add(z, "GAME.VZ", zip_source_buffer(z, broken.data(), broken.size(), 0), 0),
              0);
    ASSERT_EQ(zip_close(z), 0);
    EXPECT_NE(run({"--load", "broken.zip", "--frames", "1"}), 0) << log();
    const std::string errors = read("stderr.txt");
    EXPECT_NE(errors.find("broken.zip:GAME.VZ"), std::string::npos) << log();
    EXPECT_EQ(errors.find("tarn-zip-"), std::string::npos) << log();
}

// A program from a zip archive, as downloads come (a tape byte image in it),
// placed at once; --extended-graphics gives the machine the board its picture
// needs for this run, and a bad value names the good ones.
TEST_F(HeadlessRun, ExtendedGraphicsPictureFromAZippedTape) {
    if (!use_free_rom()) GTEST_SKIP() << "the free ROM is not built (sdcc missing)";
    const std::vector<uint8_t> tape = tape_bytes_of(extended_picture_code);
    int error = 0;
    zip_t *z = zip_open((dir + "/picture.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    ASSERT_GE(
        zip_file_add(z, "Picture (1984).cvz", zip_source_buffer(z, tape.data(), tape.size(), 0), 0),
        0);
    ASSERT_EQ(zip_close(z), 0);
    ASSERT_EQ(run({"--extended-graphics", "australian", "--load", "picture.zip", "--frames", "400",
                   "--screenshot", "shot.png"}),
              0)
        << log();
    E2eScreen picture;
    ASSERT_TRUE(screen_from_png(dir + "/shot.png", &picture)) << log();
    const int left = 32, top = 25;
    // one pixel per dot: dot 0 of each byte lit, dot 1 not, in the first 64 rows
    for (int y : {0, 30, 63})
        for (int x : {0, 8, 248}) {
            EXPECT_NE(picture.at(left + x, top + y), picture.at(left + x + 1, top + y))
                << x << "," << y;
            EXPECT_EQ(picture.at(left + x, top + y), picture.at(left, top)) << x << "," << y;
        }
    EXPECT_NE(picture.at(left, top + 100), picture.at(left, top)); // bank 1 dark
    EXPECT_EQ(picture.at(left, top + 100), picture.at(left + 1, top));

    EXPECT_EQ(run({"--extended-graphics", "swiss", "--frames", "1"}), 2);
    EXPECT_NE(read("stderr.txt").find("--extended-graphics takes NONE, AUSTRALIAN or GERMAN"),
              std::string::npos)
        << log();
    EXPECT_FALSE(exists("picture-Picture (1984).cvz"));
}
