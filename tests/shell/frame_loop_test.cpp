// The frame step headless: SDL's dummy video and audio drivers.
#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "machine/scanline_clock.h"
#include "shell/frame_loop.h"
#include "shell/framebuffer.h"
#include "shell/host.h"
#include "shell/shell_state.h"
#include "shell/sound_ring.h"
#include "ui/ui_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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

TEST(FrameTopUp, FillsTheFrameUpTo441SamplesOfTheSpeakerLevel) {
    struct Case {
        int32_t produced;
        int32_t start;
        int appended;
    };
    const Case cases[] = {
        {439, 4409, 2}, {441, 100, 0}, {440, 0, 1}, {0, 4000, 441}, {600, 7, 0},
    };
    for (const Case &c : cases) {
        memset(sound_ring.samples, 0x55, sizeof sound_ring.samples);
        sound_ring.write_position = c.start;
        frame_sample_count = c.produced;
        speaker_level = 255;
        frame_top_up_sound();
        EXPECT_EQ(sound_ring.write_position.load(), (c.start + c.appended) % SOUND_RING_SIZE)
            << "produced " << c.produced;
        int changed = 0;
        for (uint8_t sample : sound_ring.samples) changed += sample != 0x55;
        EXPECT_EQ(changed, c.appended) << "produced " << c.produced;
        for (int i = 0; i < c.appended; i++)
            EXPECT_EQ(sound_ring.samples[(c.start + i) % SOUND_RING_SIZE], 255);
    }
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
    config.memory_top = 0x8FFF;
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
    config.memory_top = 0x8FFF;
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
    config.memory_top = 0x8FFF;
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

TEST(AudioCallback, HandsOutTheNewestSamplesOldestFirst) {
    for (int i = 0; i < SOUND_RING_SIZE; i++) sound_ring.samples[i] = uint8_t(i * 7 + i / 256);
    sound_muted = 0;
    sound_ring.write_position = 100;
    uint8_t stream[1024];
    audio_callback(nullptr, stream, 1024);
    for (int i = 0; i < 924; i++) ASSERT_EQ(stream[i], sound_ring.samples[3486 + i]) << i;
    for (int i = 924; i < 1024; i++) ASSERT_EQ(stream[i], sound_ring.samples[i - 924]) << i;

    sound_ring.write_position = 2000;
    audio_callback(nullptr, stream, 1024);
    for (int i = 0; i < 1024; i++) ASSERT_EQ(stream[i], sound_ring.samples[976 + i]) << i;
}

TEST(AudioCallback, EmptyOrNegativeRequestWritesNothing) {
    sound_ring.write_position = 10;
    uint8_t stream[16];
    memset(stream, 0xAA, sizeof stream);
    audio_callback(nullptr, stream, 0);
    audio_callback(nullptr, stream, -5);
    for (uint8_t b : stream) EXPECT_EQ(b, 0xAA);
}

TEST(AudioCallback, RequestLongerThanTheRingWrapsRoundIt) {
    for (int i = 0; i < SOUND_RING_SIZE; i++) sound_ring.samples[i] = uint8_t(i % 251);
    sound_ring.write_position = 5;
    static uint8_t stream[10000];
    audio_callback(nullptr, stream, 10000);
    for (int i = 0; i < 10000; i++) {
        int index = ((5 - 10000 + i) % SOUND_RING_SIZE + SOUND_RING_SIZE) % SOUND_RING_SIZE;
        ASSERT_EQ(stream[i], sound_ring.samples[index]) << i;
    }
}

TEST(AudioCallback, MutedPlaysTheMidpoint) {
    memset(sound_ring.samples, 255, sizeof sound_ring.samples);
    sound_muted = 1;
    uint8_t stream[1024];
    audio_callback(nullptr, stream, 1024);
    sound_muted = 0;
    for (uint8_t b : stream) ASSERT_EQ(b, 128);
}

} // namespace
