// The frame step headless: SDL's dummy video and audio drivers.
#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "machine/scanline_clock.h"
#include "shell/frame_loop.h"
#include "shell/framebuffer.h"
#include "shell/host.h"
#include "shell/launch_options.h"
#include "shell/shell_state.h"
#include "shell/sound_ring.h"
#include "ui/ui_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class FrameLoop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(host_video_open(), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { host_shutdown(); }

    // The colour of a window pixel as last presented, 0xRRGGBB.
    static uint32_t window_pixel(int x, int y) {
        SDL_Renderer *renderer = SDL_GetRenderer(SDL_GetWindowFromID(1));
        SDL_Rect one = {x, y, 1, 1};
        uint32_t pixel = 0xDEADBEEF;
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        return pixel & 0xFFFFFF;
    }
};

TEST(FrameSound, HeardOnlyAtNormalOrHeadlessAndNeverDuringTapeWarp) {
    struct Case {
        uint8_t headless, normal;
        bool tape_warp, heard;
    };
    const Case cases[] = {
        {0, 1, false, true}, {0, 0, false, false}, {0, 1, true, false},
        {1, 0, false, true}, {1, 1, true, false},
    };
    for (const Case &c : cases) {
        launch_options.headless = c.headless;
        EXPECT_EQ(sound_frame_heard(c.normal, c.tape_warp), c.heard)
            << int(c.headless) << int(c.normal) << c.tape_warp;
    }
    launch_options.headless = 0;
}

TEST(FramePacing, SleepsOutTheRestOf20msOnlyAtNormal) {
    struct Case {
        uint64_t t0, t1;
        int32_t carry;
        uint8_t normal;
        uint32_t sleep;
    };
    const uint64_t t = 1000000;
    const Case cases[] = {
        {t, t + 5000, 0, 1, 15000},    {t, t + 25000, 0, 1, 0}, // an overrun is not made up for
        {t, t + 20000, 0, 1, 0},       {t, t + 19999, 0, 1, 1},
        {t, t, 0, 1, 20000},           {t, t + 5000, 300, 1, 14700}, // the frames before ended late
        {t, t + 5000, -300, 1, 15300},                               // ... or early
        {t, t + 19000, 2000, 1, 0},    {t, t + 5000, 10000, 1, 5000},
        {t, t + 5000, 0, 0, 0},        {t, t, 0, 0, 0},
        {t, t + 25000, -2000, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frame_pacing_delay(c.t0, c.t1, c.carry, c.normal), c.sleep)
            << c.t1 - c.t0 << " us, carry " << c.carry << ", normal " << int(c.normal);
}

TEST(FramePacing, CarriesTheLatenessOfASleepButNotAnOverrun) {
    struct Case {
        uint64_t duration; // t0 to the end of the sleep
        int32_t carry;
        uint32_t delay;
        int32_t next;
    };
    const Case cases[] = {
        {20400, 0, 15000, 400},   // woke 0.4 ms late: the next frame is shorter
        {19600, 0, 15000, -400},  // the sleep was rounded down: the next is longer
        {19700, 300, 14700, 0},   // made up exactly
        {23000, 0, 15000, 3000},  // a busy host wakes the sleeper late
        {45000, 0, 15000, 10000}, // a long oversleep is bounded
        {4000, 0, 100, -10000},   // so is an early wake-up
        {25000, 0, 0, 0},         // overran: nothing carried
        {21000, 500, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frame_pacing_carry(1000, 1000 + c.duration, c.carry, c.delay), c.next)
            << c.duration << " us, carry " << c.carry;
}

TEST_F(FrameLoop, PresentsTheFrameOfAVideoWriteAndTheNextOnly) {
    menu_active = 0;
    memory_setting_set(&MachineConfig::memory_top, 0x8FFF);
    config.frame_rate_normal = 0;
    machine_reset(); // no ROM file: the processor runs through zeros (NOPs)
    memset(main_memory.bytes + 0x7000, 0x20, 512);
    ASSERT_EQ(redraw_countdown, 2); // the reset's: the first two frames are presented
    frame_step();
    EXPECT_EQ(redraw_countdown, 1);
    EXPECT_EQ(window_pixel(36, 28), 0x004000u); // spaces
    frame_step();
    ASSERT_EQ(redraw_countdown, 0);
    frame_step();
    ASSERT_EQ(redraw_countdown, 0);

    mem_write(0x7000, 0x01); // "A" in the top left cell
    ASSERT_EQ(redraw_countdown, 2);
    frame_step();
    EXPECT_EQ(redraw_countdown, 1);
    EXPECT_EQ(window_pixel(36, 28), 0x00FF00u); // the A's top dot, green
    EXPECT_EQ(window_pixel(44, 28), 0x004000u); // the next cell: a space
    frame_step();
    EXPECT_EQ(redraw_countdown, 0);

    // Changed behind the machine's back (no countdown): drawn, never shown.
    main_memory.bytes[0x7001] = 0x01;
    frame_step();
    EXPECT_EQ(redraw_countdown, 0);
    EXPECT_EQ(framebuffer.pixels[28 * FRAMEBUFFER_WIDTH + 44], COLOUR_GREEN);
    EXPECT_EQ(window_pixel(44, 28), 0x004000u);
}

// Paints the window behind the host's back, so that a later present shows.
void window_paint_red() {
    SDL_Renderer *renderer = SDL_GetRenderer(SDL_GetWindowFromID(1));
    SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
    SDL_RenderClear(renderer);
}

void window_event_push(uint8_t window_event) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = window_event;
    event.window.windowID = 1;
    SDL_PushEvent(&event);
}

// A frame whose picture is the one in the window is not presented again; a
// changed picture is, and so is any picture once the window was exposed or
// resized.
TEST_F(FrameLoop, PresentsOnlyAChangedPictureOrOneTheWindowLost) {
    menu_active = 0;
    memory_setting_set(&MachineConfig::memory_top, 0x8FFF);
    config.frame_rate_normal = 0;
    machine_reset();
    memset(main_memory.bytes + 0x7000, 0x20, 512);
    for (int i = 0; i < 3; i++) frame_step();
    ASSERT_EQ(redraw_countdown, 0);
    ASSERT_EQ(window_pixel(36, 28), 0x004000u);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    window_paint_red();
    mem_write(0x7000, 0x20); // the same space again: the picture stays
    frame_step();
    frame_step();
    EXPECT_EQ(redraw_countdown, 0);
    EXPECT_EQ(window_pixel(36, 28), 0xFF0000u);

    for (uint8_t window_event : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
        window_paint_red();
        window_event_push(window_event);
        frame_step();
        EXPECT_EQ(window_pixel(36, 28), 0x004000u) << int(window_event);
        window_paint_red();
        frame_step(); // shown once: the next frame leaves the window alone
        EXPECT_EQ(window_pixel(36, 28), 0xFF0000u) << int(window_event);
    }

    mem_write(0x7000, 0x01); // "A": a changed picture
    frame_step();
    EXPECT_EQ(window_pixel(36, 28), 0x00FF00u);
}

// A menu that sees nothing held on its first pass and Escape on the next.
int menu_passes;
bool escape_on_second_pass(int scancode) {
    return scancode == UI_KEY_ESCAPE && menu_passes >= 2;
}
UiEvent count_menu_pass() {
    menu_passes++;
    return UI_EVENT_NONE;
}
const UiInputSource escape_source = {escape_on_second_pass, count_menu_pass};

// After the menu the countdown is 2, the frame presents and leaves 1, so the
// next frame (the emulated screen again) is presented too, and the one
// after it is not.
TEST_F(FrameLoop, AfterTheMenuThisFrameAndTheNextArePresented) {
    memory_setting_set(&MachineConfig::memory_top, 0x8FFF);
    config.frame_rate_normal = 0;
    machine_reset();
    memset(main_memory.bytes + 0x7000, 0x20, 512);
    for (int i = 0; i < 3; i++) frame_step();
    ASSERT_EQ(redraw_countdown, 0);
    ASSERT_EQ(window_pixel(0, 0), 0x000000u); // the black border

    menu_passes = 0;
    ui_input_set_source(&escape_source);
    menu_active = 1;
    frame_step();
    ui_input_set_source(nullptr);
    EXPECT_EQ(menu_passes, 2);
    EXPECT_EQ(menu_active, 0);
    EXPECT_EQ(redraw_countdown, 1);
    EXPECT_EQ(window_pixel(0, 0), 0x004000u); // the menu's cleared screen

    frame_step();
    EXPECT_EQ(redraw_countdown, 0);
    EXPECT_EQ(window_pixel(0, 0), 0x000000u); // the emulated screen again
    window_paint_red();
    frame_step();
    EXPECT_EQ(window_pixel(0, 0), 0xFF0000u); // not presented
}

TEST_F(FrameLoop, PresentConvertsRowsThroughThePalette) {
    memset(framebuffer.pixels, COLOUR_DARK_GREEN, sizeof framebuffer.pixels);
    memset(framebuffer.pixels + 240 * FRAMEBUFFER_WIDTH, COLOUR_RED, 3 * FRAMEBUFFER_WIDTH);
    framebuffer.pixels[5 * FRAMEBUFFER_WIDTH + 7] = COLOUR_BRIGHT_ORANGE;
    framebuffer.pixels[6 * FRAMEBUFFER_WIDTH + 7] = 200; // no such colour: black
    host_present(framebuffer.pixels);
    EXPECT_EQ(window_pixel(0, 0), 0x004000u);
    EXPECT_EQ(window_pixel(319, 239), 0x004000u);
    EXPECT_EQ(window_pixel(7, 5), 0xFFC418u);
    EXPECT_EQ(window_pixel(7, 6), 0x000000u);
    EXPECT_EQ(window_pixel(8, 6), 0x004000u);
}

// The callback's state back to the start: a muted call drops what waits and
// waits for the ring to fill again.
void callback_restart() {
    int16_t stream[8];
    sound_muted = 1;
    audio_callback(nullptr, reinterpret_cast<uint8_t *>(stream), sizeof stream);
    sound_muted = 0;
}

std::vector<int16_t> callback_take(int count) {
    std::vector<int16_t> out(size_t(count), 0x5555);
    audio_callback(nullptr, reinterpret_cast<uint8_t *>(out.data()), count * 2);
    return out;
}

TEST(AudioCallback, PlaysEverySampleOnceInOrder) {
    callback_restart();
    std::vector<int16_t> made(5000);
    for (size_t i = 0; i < made.size(); i++) made[i] = int16_t(i * 7 - 10000);
    std::vector<int16_t> played;
    size_t appended = 0;
    // Frames of 882 against requests of 441 and odd sizes, wrapping the ring.
    for (int round = 0; round < 40; round++) {
        for (int frame = 0; frame < 2; frame++) {
            const size_t n = std::min<size_t>(882, made.size() - appended);
            sound_ring_append(made.data() + appended, int32_t(n));
            appended += n;
            if (appended == made.size()) appended = 0; // the same again, as a loop
        }
        for (int request : {441, 441, 441, 300, 141, 441})
            if (sound_ring_waiting() >= request) {
                auto got = callback_take(request);
                played.insert(played.end(), got.begin(), got.end());
            }
    }
    ASSERT_GT(played.size(), 20000u);
    for (size_t i = 0; i < played.size(); i++)
        ASSERT_EQ(played[i], made[i % made.size()]) << "sample " << i;
    callback_restart();
}

TEST(AudioCallback, WaitsForTheRingToFillThenFadesWhenItRunsDry) {
    callback_restart();
    const std::vector<int16_t> loud(882, 20000);
    sound_ring_append(loud.data(), 882);
    // Not enough waiting yet for the target and a request: silence, nothing
    // taken.
    auto first = callback_take(441);
    EXPECT_EQ(first, std::vector<int16_t>(441, 0));
    EXPECT_EQ(sound_ring_waiting(), 882);
    sound_ring_append(loud.data(), 882);
    auto second = callback_take(441);
    EXPECT_EQ(second, std::vector<int16_t>(441, 20000));
    // The ring runs dry within a request: the rest fades from the last
    // sample, without a jump, down to silence.
    callback_take(1000);
    auto dry = callback_take(441);
    EXPECT_EQ(dry[0], 20000);
    EXPECT_LT(dry[440], 20000);
    for (int i = 1; i < 441; i++) ASSERT_LE(dry[i], dry[i - 1]);
    auto later = callback_take(441);
    EXPECT_EQ(later.back(), 0);
    callback_restart();
}

TEST(AudioCallback, EmptyOrNegativeRequestWritesNothing) {
    uint8_t stream[16];
    memset(stream, 0xAA, sizeof stream);
    audio_callback(nullptr, stream, 0);
    audio_callback(nullptr, stream, -5);
    for (uint8_t b : stream) EXPECT_EQ(b, 0xAA);
}

TEST(AudioCallback, MutedOrSilencedPlaysSilenceAndDropsWhatWaits) {
    for (std::atomic<uint8_t> *flag : {&sound_muted, &sound_silenced}) {
        callback_restart();
        const std::vector<int16_t> loud(3000, -12345);
        sound_ring_append(loud.data(), 3000);
        *flag = 1;
        EXPECT_EQ(callback_take(441), std::vector<int16_t>(441, 0));
        EXPECT_EQ(sound_ring_waiting(), 0); // nothing stale when the sound returns
        *flag = 0;
    }
    callback_restart();
}

} // namespace
