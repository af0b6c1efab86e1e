// The SDL window, renderer, texture and sound device.
#include "shell/host.h"

#include "shell/framebuffer.h"
#include "shell/launch_options.h"
#include "shell/sound_ring.h"
#include "sound/sound_output.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

namespace {

SDL_Window *window;
SDL_Renderer *renderer;
SDL_Texture *texture;
SDL_AudioDeviceID audio_device;

// Kept between calls: the picture is converted often (every frame that
// changes, and every pass of the menus), so it is not allocated each time.
uint32_t pixels[FRAMEBUFFER_WIDTH * FRAMEBUFFER_SHOWN_ROWS];

// The shown rows as last presented, and whether the window has lost them
// since (nothing presented yet counts as lost).
uint8_t presented[FRAMEBUFFER_WIDTH * FRAMEBUFFER_SHOWN_ROWS];
bool window_damaged = true;

// The palette widened to every byte value, so that a stray index draws black
// instead of reading past the palette.
uint32_t colour_of_index[256];

// Before any SDL_Init: SDL must not turn SIGINT/SIGTERM into a quit event,
// which the frame loop drops; the shell catches them itself (shell/quit.h).
void host_set_hints() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// Event kinds that nothing reads would otherwise queue up in front of the
// window-close event, which the keyboard scan takes one event per frame.
void host_ignore_unread_events() {
    static const Uint32 unread[] = {
        SDL_MOUSEMOTION,
        SDL_MOUSEBUTTONDOWN,
        SDL_MOUSEBUTTONUP,
        SDL_MOUSEWHEEL,
        SDL_TEXTINPUT,
        SDL_TEXTEDITING,
        SDL_TEXTEDITING_EXT,
        SDL_KEYMAPCHANGED,
        SDL_FINGERDOWN,
        SDL_FINGERUP,
        SDL_FINGERMOTION,
        SDL_MULTIGESTURE,
        SDL_DOLLARGESTURE,
        SDL_DOLLARRECORD,
        SDL_JOYAXISMOTION,
        SDL_JOYBALLMOTION,
        SDL_JOYHATMOTION,
        SDL_JOYBUTTONDOWN,
        SDL_JOYBUTTONUP,
        SDL_JOYDEVICEADDED,
        SDL_JOYDEVICEREMOVED,
        SDL_CONTROLLERAXISMOTION,
        SDL_CONTROLLERBUTTONDOWN,
        SDL_CONTROLLERBUTTONUP,
        SDL_CONTROLLERDEVICEADDED,
        SDL_CONTROLLERDEVICEREMOVED,
        SDL_CONTROLLERDEVICEREMAPPED,
        SDL_CONTROLLERTOUCHPADDOWN,
        SDL_CONTROLLERTOUCHPADMOTION,
        SDL_CONTROLLERTOUCHPADUP,
        SDL_CONTROLLERSENSORUPDATE,
        SDL_AUDIODEVICEADDED,
        SDL_AUDIODEVICEREMOVED,
        SDL_SENSORUPDATE,
        SDL_CLIPBOARDUPDATE,
        SDL_DROPTEXT,
        SDL_DROPBEGIN,
        SDL_DROPCOMPLETE,
        SDL_DISPLAYEVENT,
        SDL_RENDER_TARGETS_RESET,
        SDL_RENDER_DEVICE_RESET,
    };
    for (Uint32 type : unread) SDL_EventState(type, SDL_IGNORE);
}

} // namespace

namespace {

// The callback's own state (its thread only): the last sample handed out,
// and whether it waits for the ring to fill before playing again.
int16_t callback_last_sample;
bool callback_priming = true;

// Where the ring has nothing: the last sample fades to silence, without the
// click of a jump to 0.
void callback_fade(int16_t *out, int32_t count) {
    int32_t level = callback_last_sample;
    for (int32_t i = 0; i < count; i++) {
        level -= level / 32 + (level > 0) - (level < 0);
        out[i] = int16_t(level);
    }
    callback_last_sample = int16_t(level);
}

} // namespace

void audio_callback(void *, uint8_t *stream, int length) {
    if (length <= 0) return;
    int16_t *out = reinterpret_cast<int16_t *>(stream);
    const int32_t count = length / 2;
    if (sound_muted.load(std::memory_order_relaxed) ||
        sound_silenced.load(std::memory_order_relaxed)) {
        // Nothing made meanwhile is to be heard later.
        sound_ring_drop_waiting();
        callback_priming = true;
        std::memset(stream, 0, size_t(length));
        callback_last_sample = 0;
        return;
    }
    // After a gap the ring first fills to its target plus this request, so
    // that one late frame does not make another gap at once.
    if (callback_priming && sound_ring_waiting() < SOUND_RING_TARGET + count) {
        callback_fade(out, count);
        return;
    }
    callback_priming = false;
    // The samples in the order they were made; never skipped, never twice.
    const int32_t taken = sound_ring_take(out, count);
    if (taken > 0) callback_last_sample = out[taken - 1];
    if (taken < count) {
        callback_fade(out + taken, count - taken);
        callback_priming = true;
    }
}

int host_audio_open() {
    host_set_hints();
    if (SDL_Init(SDL_INIT_AUDIO) < 0) {
        printf("SDL could not create audio - SDL Error: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec wanted = {};
    SDL_AudioSpec obtained;
    wanted.freq = SOUND_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = SOUND_DEVICE_BUFFER;
    wanted.callback = audio_callback;
    wanted.userdata = nullptr;
    audio_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (audio_device == 0) {
        printf("Failed to open audio: %s\n", SDL_GetError());
        return 1;
    }
    sound_ring_device_open = 1;
    SDL_PauseAudioDevice(audio_device, 0);
    return 0;
}

int host_video_open() {
    for (int i = 0; i < PALETTE_SIZE; i++) colour_of_index[i] = palette[i];
    host_set_hints();
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        printf("SDL could not create a screen - SDL Error: %s\n", SDL_GetError());
        return 1;
    }
    host_ignore_unread_events();
    const int scale = launch_options.scale > 0 ? launch_options.scale : 1;
    SDL_CreateWindowAndRenderer(320 * scale, 240 * scale, SDL_WINDOW_RESIZABLE, &window, &renderer);
    SDL_SetWindowTitle(window, "TARN");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(renderer, 320, 240);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                320, 240);
    return 0;
}

void host_present(const uint8_t *framebuffer_pixels) {
    if (renderer == nullptr) return; // headless, or no window could be made
    std::memcpy(presented, framebuffer_pixels, sizeof presented);
    window_damaged = false;
    for (int i = 0; i < FRAMEBUFFER_WIDTH * FRAMEBUFFER_SHOWN_ROWS; i++)
        pixels[i] = colour_of_index[framebuffer_pixels[i]];
    SDL_UpdateTexture(texture, nullptr, pixels, FRAMEBUFFER_WIDTH * 4);
    // Black bars where the window is not 4:3 (full screen, a resized window).
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

// The comparison costs a small part of a conversion and a present, and
// covers every writer of the Framebuffer without bookkeeping of their own.
bool host_present_changed(const uint8_t *framebuffer_pixels) {
    if (!window_damaged && std::memcmp(presented, framebuffer_pixels, sizeof presented) == 0)
        return false;
    host_present(framebuffer_pixels);
    return true;
}

bool host_present_if_damaged(const uint8_t *framebuffer_pixels) {
    if (!window_damaged) return false;
    host_present(framebuffer_pixels);
    return true;
}

void host_window_damaged() {
    window_damaged = true;
}

uint32_t host_ticks() {
    return SDL_GetTicks();
}

uint64_t host_ticks_us() {
    static const uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t count = SDL_GetPerformanceCounter();
    return count / frequency * 1000000 + count % frequency * 1000000 / frequency;
}

void host_delay(uint32_t milliseconds) {
    SDL_Delay(milliseconds);
}

void host_toggle_full_screen() {
    if (window == nullptr) return;
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void host_shutdown() {
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    if (audio_device != 0) SDL_CloseAudioDevice(audio_device);
    audio_device = 0;
    sound_ring_device_open = 0;
    SDL_Quit();
}
