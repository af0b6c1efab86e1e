// Game controllers and the cursor keys as the two joysticks: SDL virtual
// controllers (SDL's dummy video driver) through the real frame step, the
// processor core and a Z80 program that reads the ports as games do; the
// free ROM's BASIC on top.
#include "config/config.h"
#include "joystick/joystick_host.h"
#include "joystick/joystick_ports.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "shell/frame_loop.h"
#include "shell/host.h"
#include "shell/keyboard_scan.h"
#include "shell/launch.h"
#include "shell/launch_options.h"
#include "shell/shell_state.h"
#include "shell/typist.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

// One virtual controller with every button and axis of SDL's layout.
struct VirtualPad {
    // Null while nothing is attached. The button, axis and release methods hand it to SDL
    // unchecked, so attach has to come first.
    SDL_Joystick *joystick = nullptr;

    bool attach() {
        // A position in SDL's current device list, negative on failure; it is used at once to open
        // the device and not kept.
        const int index =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index < 0) return false;
        joystick = SDL_JoystickOpen(index);
        return joystick != nullptr;
    }
    // Does nothing on a pad that is not attached, so TearDown can call it for all three even after
    // a test has unplugged some itself.
    void detach() {
        if (!joystick) return;
        // Device indices shift as controllers come and go but the instance ID does not, so the
        // index to detach is looked up from the ID, which has to be read before the handle is
        // closed.
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); i++)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    // Changes only the virtual device; SDL passes the press on at its next joystick update, so a
    // test must run a frame before it can show.
    void button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    }
    // SDL's vertical axes grow downwards: -32768 is fully up and 32767 fully down.
    void axis(SDL_GameControllerAxis a, int16_t value) {
        SDL_JoystickSetVirtualAxis(joystick, a, value);
    }
    void release() {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++)
            SDL_JoystickSetVirtualButton(joystick, b, 0);
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++)
            SDL_JoystickSetVirtualAxis(joystick, a, 0);
    }
};

// Gives the text the case tables use: 11 characters and the terminator, which fit the 16 bytes.
std::string hex4(const uint8_t *bytes) {
    char b[16];
    snprintf(b, sizeof b, "%02X %02X %02X %02X", bytes[0], bytes[1], bytes[2], bytes[3]);
    return b;
}

// Video and the joystick side start once for the suite, while the pads belong to one test. A test
// boots a ROM, changes a pad and calls program_reads, which carries the state through frame_step
// to the Z80 program and returns what that stored. Machine, settings and launch state are globals,
// so boot and TearDown reset what the next test would inherit.
class JoystickHost : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // SDL looks these up when it starts, so they are set before host_video_open.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL drops controller presses while no window has the keyboard
        // focus, and the dummy driver's window never gets it.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        ASSERT_EQ(host_video_open(), 0) << SDL_GetError();
        // Default options name no joystick mode, so joystick_start does not override the one in
        // config.
        launch_options = LaunchOptions{};
        joystick_start();
    }
    static void TearDownTestSuite() {
        joystick_stop();
        host_shutdown();
    }

    // New for each test, so all three start detached. The third plays a controller that arrives
    // after another has gone.
    VirtualPad pads[3];

    void TearDown() override {
        // Virtual devices live in SDL, which stays up for the whole suite; one left behind could
        // take a joystick before the next test's own pads.
        for (VirtualPad &pad : pads) pad.detach();
        typist_stop();
        launch_state = LaunchState{};
    }

    // Power on with the ROM image at `path` and the joystick byte `mode`.
    static void boot(const char *path, uint8_t mode) {
        // Also wipes the program's results, so bytes stored under an earlier boot cannot pass for
        // new reads.
        std::memset(main_memory.bytes, 0, sizeof main_memory.bytes);
        std::memset(&config, 0, sizeof config);
        // The settings follow the memset, which would erase them, and precede machine_reset, so
        // that the machine starts with them.
        memory_setting_set(&MachineConfig::memory_top, 0x8FFF);
        // With 1 here a disabled interface answers 0x80, which a test can tell from the idle 0x3F.
        config.ports_20_enabled = 1;
        config.joystick_mode = mode;
        // Strictly less, to leave room for strcpy's terminator. A failed ASSERT returns from boot
        // only; the calling test goes on.
        ASSERT_LT(std::strlen(path), sizeof config.rom_file);
        std::strcpy(config.rom_file, path);
        machine_reset();
        launch_state = LaunchState{};
    }

    // Two frames: the scan after the first, the program's reads in the second.
    static std::string program_reads() {
        frame_step();
        // Sampled between the frames, so a change proves that the program ran in the second one.
        // The check is for inequality because a byte counter wraps.
        const uint8_t passes = main_memory.bytes[0x7804];
        frame_step();
        EXPECT_NE(main_memory.bytes[0x7804], passes) << "the program is not running";
        return hex4(&main_memory.bytes[0x7800]);
    }
};

struct PadCase {
    const char *name;
    int pad; // which virtual controller (0 or 1)
    // Leaves its buttons or axes held; the test releases the pad after the read.
    std::function<void(VirtualPad &)> act;
    const char *pad_mode;  // ports 0x2E 0x2D 0x2B 0x27, JOYSTICKS ENABLED
    const char *keys_mode; // the same in CURSOR KEYS
};

// A held input clears one bit of 0x3F: up bit 0, down bit 1, left bit 2, right bit 3, fire or arm
// bit 4. The first two bytes are stick 1 (directions with fire, then arm), the last two stick 2.
// In CURSOR KEYS mode the keys own stick 1, so the first pad's "3E 3F 3F 3F" becomes "3F 3F 3E
// 3F"; the second pad is stick 2 either way.
const PadCase pad_cases[] = {
    {"nothing", 0, [](VirtualPad &) {}, "3F 3F 3F 3F", "3F 3F 3F 3F"},
    {"d-pad up", 0, [](VirtualPad &p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); },
     "3E 3F 3F 3F", "3F 3F 3E 3F"},
    {"d-pad right", 0, [](VirtualPad &p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); },
     "37 3F 3F 3F", "3F 3F 37 3F"},
    {"south button", 0, [](VirtualPad &p) { p.button(SDL_CONTROLLER_BUTTON_A, true); },
     "2F 3F 3F 3F", "3F 3F 2F 3F"},
    {"east button", 0, [](VirtualPad &p) { p.button(SDL_CONTROLLER_BUTTON_B, true); },
     "3F 2F 3F 3F", "3F 3F 3F 2F"},
    {"other buttons", 0,
     [](VirtualPad &p) {
         p.button(SDL_CONTROLLER_BUTTON_X, true);
         p.button(SDL_CONTROLLER_BUTTON_Y, true);
         p.button(SDL_CONTROLLER_BUTTON_START, true);
     },
     "3F 3F 3F 3F", "3F 3F 3F 3F"},
    {"stick up", 0, [](VirtualPad &p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, -20000); }, "3E 3F 3F 3F",
     "3F 3F 3E 3F"},
    {"stick up, inside the dead zone", 0,
     [](VirtualPad &p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, -JOYSTICK_DEAD_ZONE); }, "3F 3F 3F 3F",
     "3F 3F 3F 3F"},
    {"right stick", 0, [](VirtualPad &p) { p.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767); },
     "3F 3F 3F 3F", "3F 3F 3F 3F"},
    {"second: d-pad left", 1,
     [](VirtualPad &p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); }, "3F 3F 3B 3F",
     "3F 3F 3B 3F"},
    {"second: east button", 1, [](VirtualPad &p) { p.button(SDL_CONTROLLER_BUTTON_B, true); },
     "3F 3F 3F 2F", "3F 3F 3F 2F"},
    {"second: stick down and left, fire", 1,
     [](VirtualPad &p) {
         // Left, down and fire clear bits 2, 1 and 4: 0x3F - 0x04 - 0x02 - 0x10 = 0x29.
         p.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
         p.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
         p.button(SDL_CONTROLLER_BUTTON_A, true);
     },
     "3F 3F 29 3F", "3F 3F 29 3F"},
};

TEST_F(JoystickHost, AProgramReadsTwoControllersInEachMode) {
    ASSERT_TRUE(pads[0].attach()) << SDL_GetError();
    ASSERT_TRUE(pads[1].attach()) << SDL_GetError();
    for (uint8_t mode : {JOYSTICK_MODE_ENABLED, JOYSTICK_MODE_CURSOR_KEYS}) {
        boot(TARN_JOYSTICK_READER, mode);
        for (const PadCase &c : pad_cases) {
            c.act(pads[c.pad]);
            EXPECT_EQ(program_reads(), mode == JOYSTICK_MODE_ENABLED ? c.pad_mode : c.keys_mode)
                << c.name << ", mode " << int(mode);
            // Without this the input would still be held in the next case.
            pads[c.pad].release();
        }
    }
    // Off: the ports answer as without the interface, whatever is held.
    boot(TARN_JOYSTICK_READER, JOYSTICK_MODE_DISABLED);
    pads[0].button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(program_reads(), "80 80 80 80");
}

TEST_F(JoystickHost, ControllersPluggedInAndOutKeepOrFindTheirStick) {
    // Booted with no controller, so even the first one arrives while the machine is running.
    boot(TARN_JOYSTICK_READER, JOYSTICK_MODE_ENABLED);
    EXPECT_EQ(program_reads(), "3F 3F 3F 3F");
    ASSERT_TRUE(pads[0].attach());
    pads[0].button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(program_reads(), "2F 3F 3F 3F") << "the first one connected is joystick 1";
    ASSERT_TRUE(pads[1].attach());
    pads[1].button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(program_reads(), "2F 3F 3E 3F") << "the second is joystick 2";
    // Unplugged with its button still down: the 2F has to return to 3F without a release.
    pads[0].detach();
    EXPECT_EQ(program_reads(), "3F 3F 3E 3F") << "joystick 2 stays joystick 2";
    ASSERT_TRUE(pads[2].attach());
    pads[2].button(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(program_reads(), "3F 2F 3E 3F") << "a new one takes the free joystick 1";
    pads[1].detach();
    pads[2].detach();
    EXPECT_EQ(program_reads(), "3F 3F 3F 3F") << "nothing held once unplugged";
}

TEST_F(JoystickHost, AModeChosenInTheMenuActsFromTheNextRead) {
    ASSERT_TRUE(pads[0].attach());
    boot(TARN_JOYSTICK_READER, JOYSTICK_MODE_ENABLED);
    pads[0].button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    EXPECT_EQ(program_reads(), "3D 3F 3F 3F");
    // The keyword the menu entry passes, between two frames, no scan between.
    config_apply_keyword("CURSOR_KEYS");
    const uint8_t passes = main_memory.bytes[0x7804];
    // One frame only. program_reads would put a scan between the change and the read, and hide
    // whether the mode acts at the read itself.
    frame_step();
    ASSERT_NE(main_memory.bytes[0x7804], passes);
    // The same held direction, bit 1 low, has moved from the first byte to the third.
    EXPECT_EQ(hex4(&main_memory.bytes[0x7800]), "3F 3F 3D 3F");
}

TEST(JoystickHostParts, TheLeftStickHasADeadZone) {
    struct Case {
        int16_t x, y;
        uint8_t bits;
    };
    // The edge belongs to the dead zone: -8000 gives nothing, -8001 gives up. Each axis is judged
    // alone, so a diagonal sets two bits. -32768 is here because its positive counterpart does not
    // fit in int16_t.
    const Case cases[] = {
        {0, 0, 0},
        {0, -8000, 0},
        {0, -8001, JOYSTICK_UP},
        {0, 8001, JOYSTICK_DOWN},
        {-32768, 0, JOYSTICK_LEFT},
        {32767, 0, JOYSTICK_RIGHT},
        {23000, -23000, JOYSTICK_RIGHT | JOYSTICK_UP},
        {-7999, 7999, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(joystick_axis_bits(c.x, c.y), c.bits) << c.x << "," << c.y;
}

struct Held {
    uint8_t keys[KEYBOARD_SCANCODES] = {};
    // Not explicit, so that a braced list in a case table converts to a Held. Scancodes index the
    // array unchecked and must be below KEYBOARD_SCANCODES.
    Held(std::initializer_list<SDL_Scancode> scancodes) {
        for (SDL_Scancode s : scancodes) keys[s] = 1;
    }
};

TEST(JoystickHostParts, CursorKeysAreStickOneAndNoLongerTheCursor) {
    struct Case {
        const char *name;
        Held held;
        uint8_t bits;
        // A pressed key clears its bit and 0xFF is an untouched row. CTRL is bit 2 of row 1
        // (0xFB), M bit 5 of row 4 (0xDF), the semicolon bit 4 of row 7 (0xEF).
        uint8_t ctrl_row, row4, row7; // the matrix in CURSOR KEYS mode
    };
    const Case cases[] = {
        {"left", {SDL_SCANCODE_LEFT}, JOYSTICK_LEFT, 0xFF, 0xFF, 0xFF},
        {"right", {SDL_SCANCODE_RIGHT}, JOYSTICK_RIGHT, 0xFF, 0xFF, 0xFF},
        {"up and down",
         {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN},
         JOYSTICK_UP | JOYSTICK_DOWN,
         0xFF,
         0xFF,
         0xFF},
        {"right Ctrl", {SDL_SCANCODE_RCTRL}, JOYSTICK_FIRE, 0xFF, 0xFF, 0xFF},
        {"right Shift", {SDL_SCANCODE_RSHIFT}, JOYSTICK_ARM, 0xFF, 0xFF, 0xFF},
        {"Backspace is still CTRL + M", {SDL_SCANCODE_BACKSPACE}, 0, 0xFB, 0xDF, 0xFF},
        {"Delete is still CTRL + ;", {SDL_SCANCODE_DELETE}, 0, 0xFB, 0xFF, 0xEF},
        {"left Ctrl is the VZ's CTRL", {SDL_SCANCODE_LCTRL}, 0, 0xFB, 0xFF, 0xFF},
    };
    std::memset(&config, 0, sizeof config);
    for (const Case &c : cases) {
        // The mode is 0 for the first case and 3 for the later ones, left by the loop below; the
        // bits must not depend on it.
        EXPECT_EQ(joystick_key_bits(c.held.keys), c.bits) << c.name;
        config.joystick_mode = JOYSTICK_MODE_CURSOR_KEYS;
        uint8_t rows[8];
        std::memset(rows, 0xFF, sizeof rows);
        keyboard_enter_keys(c.held.keys, rows);
        EXPECT_EQ(rows[1], c.ctrl_row) << c.name;
        EXPECT_EQ(rows[4], c.row4) << c.name;
        EXPECT_EQ(rows[7], c.row7) << c.name;
        // The other modes keep the cursor combinations.
        for (uint8_t mode : {0, 1, 3}) {
            config.joystick_mode = mode;
            std::memset(rows, 0xFF, sizeof rows);
            keyboard_enter_keys(c.held.keys, rows);
            // Down is not listed because the one case that holds it also holds Up.
            const bool arrow = c.held.keys[SDL_SCANCODE_LEFT] || c.held.keys[SDL_SCANCODE_RIGHT] ||
                               c.held.keys[SDL_SCANCODE_UP];
            if (arrow) {
                EXPECT_EQ(rows[1], 0xFB) << c.name << ", mode " << int(mode);
            }
        }
    }
}

TEST(JoystickHostParts, TheCommandLineSetsTheModeForTheRun) {
    struct Case {
        std::vector<const char *> args;
        // -1 means that no valid word was given.
        int8_t joystick;
        int complaints;
    };
    // Words match exactly, so neither "KEYS" nor "2" is taken. A bad word costs one complaint and
    // leaves an earlier good one in force: pad, then mouse, ends as 1.
    const Case cases[] = {
        {{"tarn"}, -1, 0},
        {{"tarn", "--joystick", "off"}, 0, 0},
        {{"tarn", "--joystick", "pad"}, 1, 0},
        {{"tarn", "--joystick=keys"}, 2, 0},
        {{"tarn", "--joystick", "KEYS"}, -1, 1},
        {{"tarn", "--joystick", "2"}, -1, 1},
        {{"tarn", "--joystick"}, -1, 1},
        {{"tarn", "--joystick", "pad", "--joystick", "mouse"}, 1, 1},
    };
    for (const Case &c : cases) {
        launch_options = LaunchOptions{};
        std::vector<char *> argv;
        for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
        FILE *errors = tmpfile();
        ASSERT_NE(errors, nullptr);
        EXPECT_EQ(launch_options_parse(int(argv.size()), argv.data(), errors), c.complaints);
        fclose(errors);
        EXPECT_EQ(launch_options.joystick, c.joystick) << c.args.size();
        // Applied over the loaded settings.
        std::memset(&config, 0, sizeof config);
        // No option word gives 7, so a mode left alone can be told from one set to 0.
        config.joystick_mode = 7;
        launch_options.headless = 1; // no SDL here
        joystick_start();
        EXPECT_EQ(config.joystick_mode, c.joystick < 0 ? 7 : c.joystick);
    }
    // The headless flag set above would otherwise stay on in the global for later tests.
    launch_options = LaunchOptions{};
    // --help names the option, its words and the keys.
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    launch_options_print_help(out);
    // Closing the stream makes buffer and size final. The buffer is malloc'ed, so it is copied and
    // then freed.
    fclose(out);
    const std::string help(buffer, size);
    free(buffer);
    for (const char *word : {"--joystick MODE", "off", "pad", "keys", "right Ctrl", "right Shift"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

#ifdef TARN_ROM_IMAGE

std::string screen_row(int r) {
    std::string row;
    for (int c = 0; c < 32; c++) {
        // Bit 7 is dropped and the rest folded into 0x00 to 0x3F, of which the lower half are the
        // letters: 0x01 and 0x41 both give 'A', 0x60 gives a space, 0x31 stays '1'.
        uint8_t v = main_memory.bytes[0x7000 + r * 32 + c] & 0x7F;
        if (v >= 0x40) v -= 0x40;
        row += v < 0x20 ? char(v + 0x40) : char(v);
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

TEST_F(JoystickHost, BasicReadsEitherStickAsGamesDo) {
    ASSERT_TRUE(pads[0].attach());
    ASSERT_TRUE(pads[1].attach());
    boot(TARN_ROM_IMAGE, JOYSTICK_MODE_ENABLED);
    // Set after boot, which clears launch_state; a frame step resets it once the ROM is up, within
    // 600 frames or the test fails.
    launch_state.pending = 1;
    for (int frame = 0; frame < 600 && launch_state.pending; frame++) frame_step();
    ASSERT_EQ(launch_state.pending, 0) << "the ROM did not start";
    struct Case {
        const char *name;
        int pad;
        std::function<void(VirtualPad &)> act;
        const char *shown;
    };
    const Case cases[] = {
        {"nothing", 0, [](VirtualPad &) {}, " 31"},
        {"up on joystick 1", 0,
         [](VirtualPad &p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); }, " 30"},
        {"down on joystick 2", 1, [](VirtualPad &p) { p.axis(SDL_CONTROLLER_AXIS_LEFTY, 30000); },
         " 29"},
        {"left on joystick 1", 0, [](VirtualPad &p) { p.axis(SDL_CONTROLLER_AXIS_LEFTX, -30000); },
         " 27"},
        {"right on joystick 2", 1,
         [](VirtualPad &p) { p.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); }, " 23"},
        {"fire on joystick 1", 0, [](VirtualPad &p) { p.button(SDL_CONTROLLER_BUTTON_A, true); },
         " 15"},
    };
    for (const Case &c : cases) {
        c.act(pads[c.pad]);
        // Port 43 is 0x2B, stick 2, and port 46 is 0x2E, stick 1. The AND lets either stick clear
        // a bit, and 31 drops bit 5. Right on joystick 2 gives 0x37 AND 0x3F AND 31 = 23, printed
        // with BASIC's leading space.
        const std::string line = "CLS:JK = INP(43) AND INP(46) AND 31:PRINT JK\n";
        typist_append(line.c_str(), line.size());
        int frame = 0;
        // The READY of the case before may still be on row 1 while the line is being typed, so
        // typist_busy has to be done as well.
        for (; frame < 1500 && (typist_busy() || screen_row(1) != "READY"); frame++) frame_step();
        EXPECT_EQ(screen_row(0), c.shown) << c.name << "\n" << screen_row(1);
        pads[c.pad].release();
    }
}

#endif // TARN_ROM_IMAGE

} // namespace
