// The host keyboard into the matrix, the window-close event and the
// emulator keys (SDL's dummy video driver for the event queue).
#include "media/cassette.h"
#include "shell/host.h"
#include "shell/keyboard_matrix.h"
#include "shell/keyboard_scan.h"
#include "shell/shell_state.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Stands in for SDL's keyboard state, one byte per scancode, with all keys up except those listed.
// The braced list lets the case tables write a held set directly, and {} holds nothing. The
// constructor does not check the index, so each scancode must be below KEYBOARD_SCANCODES.
struct Held {
    uint8_t keys[KEYBOARD_SCANCODES] = {};
    Held(std::initializer_list<SDL_Scancode> scancodes) {
        for (SDL_Scancode s : scancodes) keys[s] = 1;
    }
};

struct Rows {
    uint8_t bytes[8];
};

// The matrix is active low, so the rows start at 0xFF, nothing pressed. Any 0 bit in the result
// was therefore cleared by keyboard_enter_keys.
Rows enter(const Held &held) {
    Rows rows;
    for (uint8_t &b : rows.bytes) b = 0xFF;
    keyboard_enter_keys(held.keys, rows.bytes);
    return rows;
}

// Rows has no comparison of its own. As text, two of them can be compared and a mismatch prints
// all eight bytes. Each piece takes two digits, a space and the terminator, the 4 bytes of b.
std::string hex(const Rows &rows) {
    std::string s;
    char b[4];
    for (uint8_t v : rows.bytes) {
        snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    return s;
}

TEST(KeyboardEnterKeys, HeldHostKeysClearTheirMatrixBits) {
    struct Case {
        const char *name;
        Held held;
        Rows expected;
    };
    // Expected bytes are rows 0 to 7. A is row 1, bit 4: 0xFF less 0x10 is 0xEF. Space, Comma and
    // Period share row 4 at bits 4, 3 and 1, so together they leave 0xE5. An arrow key clears two
    // bits: left gives 0xFB in row 1 for Ctrl and 0xDF in row 4 for M.
    const Case cases[] = {
        {"none", {}, {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {"A", {SDL_SCANCODE_A}, {{0xFF, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {"left Shift + Q",
         {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_Q},
         {{0xEF, 0xFF, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {"left Ctrl", {SDL_SCANCODE_LCTRL}, {{0xFF, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {"right Ctrl, right Shift",
         {SDL_SCANCODE_RCTRL, SDL_SCANCODE_RSHIFT},
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        {"T 5 N 6 Y H (bit 0)",
         {SDL_SCANCODE_T, SDL_SCANCODE_5, SDL_SCANCODE_N, SDL_SCANCODE_6, SDL_SCANCODE_Y,
          SDL_SCANCODE_H},
         {{0xFE, 0xFF, 0xFF, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE}}},
        {"Minus Return Apostrophe (bit 2)",
         {SDL_SCANCODE_MINUS, SDL_SCANCODE_RETURN, SDL_SCANCODE_APOSTROPHE},
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0xFB, 0xFB}}},
        {"Space Comma Period",
         {SDL_SCANCODE_SPACE, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD},
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xE5, 0xFF, 0xFF, 0xFF}}},
        {"left arrow = Ctrl + M",
         {SDL_SCANCODE_LEFT},
         {{0xFF, 0xFB, 0xFF, 0xFF, 0xDF, 0xFF, 0xFF, 0xFF}}},
        {"Backspace = Ctrl + M",
         {SDL_SCANCODE_BACKSPACE},
         {{0xFF, 0xFB, 0xFF, 0xFF, 0xDF, 0xFF, 0xFF, 0xFF}}},
        {"right arrow = Ctrl + Comma",
         {SDL_SCANCODE_RIGHT},
         {{0xFF, 0xFB, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF}}},
        {"up arrow = Ctrl + Period",
         {SDL_SCANCODE_UP},
         {{0xFF, 0xFB, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF}}},
        {"down arrow = Ctrl + Space",
         {SDL_SCANCODE_DOWN},
         {{0xFF, 0xFB, 0xFF, 0xFF, 0xEF, 0xFF, 0xFF, 0xFF}}},
        {"Insert = Ctrl + L",
         {SDL_SCANCODE_INSERT},
         {{0xFF, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}}},
        {"Delete = Ctrl + Semicolon",
         {SDL_SCANCODE_DELETE},
         {{0xFF, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF}}},
        {"End = Ctrl + Apostrophe",
         {SDL_SCANCODE_END},
         {{0xFF, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB}}},
        {"emulator keys only",
         {SDL_SCANCODE_TAB, SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3},
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
    };
    for (const Case &c : cases) {
        Rows rows = enter(c.held);
        EXPECT_EQ(hex(rows), hex(c.expected)) << c.name;
    }
}

TEST(KeyboardEnterKeys, EveryMatrixKeyHasAHostKey) {
    // With every host key down, a matrix key that none of them reaches would leave its bit at 1. A
    // full row of six keys reads 0xC0, and one without a key at bit 2 reads 0xC4.
    Held all({});
    for (int s = 0; s < KEYBOARD_SCANCODES; s++) all.keys[s] = 1;
    Rows rows = enter(all);
    // Bits 6 and 7 are never keys; rows 0, 3 and 4 have none at bit 2.
    EXPECT_EQ(hex(rows), hex({{0xC4, 0xC0, 0xC0, 0xC4, 0xC4, 0xC0, 0xC0, 0xC0}}));
}

TEST(KeyboardEmulatorKeys, TabOpensTheMenuAndIsNeverUndoneHere) {
    menu_active = 0;
    keyboard_emulator_keys(Held({SDL_SCANCODE_A}).keys);
    EXPECT_EQ(menu_active, 0);
    keyboard_emulator_keys(Held({SDL_SCANCODE_TAB}).keys);
    EXPECT_EQ(menu_active, 1);
    // Letting go of Tab must not close the menu, so the flag is put back by hand below for the
    // tests that follow.
    keyboard_emulator_keys(Held({}).keys);
    EXPECT_EQ(menu_active, 1);
    menu_active = 0;
}

TEST(KeyboardEmulatorKeys, FunctionKeysDriveTheCassetteOnEveryFrameHeld) {
    char dir[] = "/tmp/tarn-keys-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string wav = std::string(dir) + "/tape.wav";
    // 44-byte header, 22050 Hz, 8-bit, mono, then 1000 samples.
    const uint8_t header[44] = {'R', 'I', 'F',  'F',  0x0C, 0x04, 0,    0,    'W',  'A', 'V',
                                'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,   0,
                                1,   0,   0x22, 0x56, 0,    0,    0x22, 0x56, 0,    0,   1,
                                0,   8,   0,    'd',  'a',  't',  'a',  0xE8, 0x03, 0,   0};
    // The header's sizes are little-endian and must match the samples written below: 0x03E8 is
    // 1000 data bytes, and 0x040C is 1036, those plus the 36 header bytes after the RIFF size
    // field.
    FILE *f = fopen(wav.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(header, 1, sizeof header, f);
    // A square wave around the 8-bit midpoint of 128: 128 samples at 56, then 128 at 200.
    for (int i = 0; i < 1000; i++) fputc(i & 0x80 ? 200 : 56, f);
    // Closed before the cassette is given the path, so that no samples are still in the stdio
    // buffer.
    fclose(f);
    cassette_set_file(wav.c_str());

    keyboard_emulator_keys(Held({SDL_SCANCODE_F1}).keys);
    EXPECT_EQ(cassette_playing, 1);
    keyboard_emulator_keys(Held({SDL_SCANCODE_F3}).keys);
    EXPECT_EQ(cassette_playing, 0);
    // Play and stop in the same frame, in that order.
    keyboard_emulator_keys(Held({SDL_SCANCODE_F1, SDL_SCANCODE_F3}).keys);
    // Were stop handled before play, the tape would be left running here.
    EXPECT_EQ(cassette_playing, 0);

    std::string out = std::string(dir) + "/out.wav";
    cassette_set_file(out.c_str());
    keyboard_emulator_keys(Held({SDL_SCANCODE_F2}).keys);
    EXPECT_EQ(cassette_recording, 1);
    keyboard_emulator_keys(Held({SDL_SCANCODE_F3}).keys);
    EXPECT_EQ(cassette_recording, 0);
    // rmdir removes only an empty directory, so both files go first.
    unlink(wav.c_str());
    unlink(out.c_str());
    rmdir(dir);
}

class KeyboardEvents : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // SDL picks its driver when video is initialised, so the variable has to be set before the
        // window is opened.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(host_video_open(), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { host_shutdown(); }
    void SetUp() override {
        // Pumping first brings window events still pending into the queue, where the flush can
        // drop them. One left over would be taken ahead of a test's own events and upset its count
        // of calls.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        emulator_running = 1;
    }
    // True only if the event was queued: SDL_PushEvent gives 0 for a filtered event and a negative
    // value on error. SDL copies the event, so the local may go out of scope.
    static bool push(Uint32 type, Uint8 window_event = 0) {
        SDL_Event event = {};
        event.type = type;
        event.window.event = window_event;
        return SDL_PushEvent(&event) == 1;
    }
};

TEST_F(KeyboardEvents, OnlyTheWindowCloseEventEndsTheLoop) {
    ASSERT_TRUE(push(SDL_QUIT));
    ASSERT_TRUE(push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESIZED));
    ASSERT_TRUE(push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE));
    // Each call takes one event, oldest first. The resize has the same type as the close, so only
    // the window event code tells them apart.
    keyboard_take_event();
    EXPECT_EQ(emulator_running, 1);
    keyboard_take_event();
    EXPECT_EQ(emulator_running, 1);
    keyboard_take_event();
    EXPECT_EQ(emulator_running, 0);
}

TEST_F(KeyboardEvents, OneEventPerScanAndTheKeysStillCount) {
    for (int i = 0; i < 3; i++) ASSERT_TRUE(push(SDL_USEREVENT));
    ASSERT_TRUE(push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE));
    // Three user events stand before the close, one for each frame. A scan that emptied the queue
    // would already stop the loop on frame 0.
    for (int frame = 0; frame < 3; frame++) {
        for (uint8_t &row : key_matrix.rows) row = 0xFF;
        keyboard_scan(key_matrix.rows);
        EXPECT_EQ(emulator_running, 1) << "frame " << frame;
    }
    // The scan that takes the close event still enters the held keys.
    uint8_t *state = const_cast<uint8_t *>(SDL_GetKeyboardState(nullptr));
    // SDL hands out its own live array, and a pushed key event would not change it, so the key is
    // held by writing there. It is released straight after the scan because the array outlasts
    // this test.
    state[SDL_SCANCODE_A] = 1;
    for (uint8_t &row : key_matrix.rows) row = 0xFF;
    keyboard_scan(key_matrix.rows);
    state[SDL_SCANCODE_A] = 0;
    EXPECT_EQ(emulator_running, 0);
    EXPECT_EQ(key_matrix.rows[1], 0xEF);
}

TEST_F(KeyboardEvents, UnreadEventKindsDoNotQueueInFrontOfTheClose) {
    const Uint32 unread[] = {SDL_MOUSEMOTION,  SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,
                             SDL_MOUSEWHEEL,   SDL_TEXTINPUT,       SDL_TEXTEDITING,
                             SDL_FINGERMOTION, SDL_FINGERDOWN,      SDL_FINGERUP};
    // SDL_QUERY reads the setting without changing it.
    for (Uint32 type : unread) EXPECT_EQ(SDL_EventState(type, SDL_QUERY), SDL_IGNORE) << type;
    // A real pointer movement, made by the library's own mouse code.
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(1), 10, 10);
    // The second warp goes to another position because SDL reports no motion when the pointer has
    // not moved.
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(1), 20, 30);
    ASSERT_TRUE(push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE));
    keyboard_take_event();
    EXPECT_EQ(emulator_running, 0);
    // Without the switch-off the movement would have come first.
    SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
    SDL_WarpMouseInWindow(SDL_GetWindowFromID(1), 40, 50);
    ASSERT_TRUE(push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE));
    // The first half ended with the loop stopped, so the flag is raised again before the next
    // take.
    emulator_running = 1;
    keyboard_take_event();
    // Event states hold for the whole process, so motion is ignored again before the check. The
    // close event is still queued at this point.
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    EXPECT_EQ(emulator_running, 1);
}

} // namespace
