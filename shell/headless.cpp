#include "shell/headless.h"

#include "machine/scanline_clock.h"
#include "media/printer.h"
#include "shell/framebuffer.h"
#include "shell/launch.h"
#include "shell/launch_options.h"
#include "shell/picture_png.h"
#include "shell/quit.h"
#include "shell/screen_text.h"
#include "shell/shell_state.h"
#include "sound/sound_recording.h"
#include "video/renderer.h"

#include <cstdio>

HeadlessRun headless_run;

namespace {

uint8_t printer_open_failed;

void headless_stop(int status) {
    emulator_running = 0;
    headless_run.exit_status = status;
}

// The renderer draws each row as the beam passes it, so what the program
// wrote behind the beam in the last frame shows only in the next one. The
// results are to show the screen as it is at the end, as the screen text
// does: a whole frame's lines are drawn again from video memory (only rows
// whose content changed are redrawn).
void headless_picture_catch_up() {
    const int saved = scanline;
    for (int line = 0; line < video_timing.lines_per_frame; line++) {
        scanline = line;
        video_render_line();
    }
    scanline = saved;
    clock_resync();
}

} // namespace

void headless_start() {
    const LaunchOptions &o = launch_options;
    headless_run.frames_done = 0;
    headless_run.exit_status = HEADLESS_STATUS_DONE;
    headless_run.audio_failed = 0;
    printer_open_failed = 0;
    printer_write_failed = 0;
    if (o.printer_path != nullptr && printer_open_path(o.printer_path) != 0) {
        fprintf(stderr, "tarn: cannot write the printer capture \"%s\"\n", o.printer_path);
        printer_open_failed = 1; // a result that cannot be written, as the others
    }
    if (o.audio_path != nullptr && sound_recording_start(o.audio_path) != 0)
        headless_run.audio_failed = 1;
    // No frame at all: nothing can have been shown.
    if (o.frames == 0)
        headless_stop(o.until_text ? HEADLESS_STATUS_NOT_FOUND : HEADLESS_STATUS_DONE);
}

void headless_frame_end() {
    const LaunchOptions &o = launch_options;
    headless_run.frames_done++;
    // An interrupt or a termination (caught by the way-out handler) ends the
    // run after the current frame, with the results written.
    if (quit_signal != 0) {
        headless_stop(128 + quit_signal);
        return;
    }
    // Not before the typed or loaded input is in: the typed text's own echo
    // is no answer from the program.
    if (o.until_text != nullptr && launch_input_entered()) {
        ScreenText screen;
        screen_text_read(&screen);
        if (screen_text_shows(&screen, o.until_text)) {
            headless_stop(HEADLESS_STATUS_DONE);
            return;
        }
    }
    if (o.frames >= 0 && headless_run.frames_done >= o.frames)
        headless_stop(o.until_text ? HEADLESS_STATUS_NOT_FOUND : HEADLESS_STATUS_DONE);
}

uint8_t headless_paced(uint8_t frame_rate_normal) {
    return launch_options.headless ? launch_options.realtime : frame_rate_normal;
}

int headless_finish() {
    const LaunchOptions &o = launch_options;
    int status = headless_run.exit_status;
    if (printer_open_failed || printer_write_failed) status = HEADLESS_STATUS_FAILED;
    if (o.screenshot_path != nullptr) headless_picture_catch_up();
    if (o.screenshot_path != nullptr && picture_png_save(o.screenshot_path, framebuffer.pixels)) {
        fprintf(stderr, "tarn: cannot write the picture \"%s\"\n", o.screenshot_path);
        status = HEADLESS_STATUS_FAILED;
    }
    if (headless_run.audio_failed || quit_recording_failed) status = HEADLESS_STATUS_FAILED;
    if (o.screen_text_path != nullptr) {
        ScreenText screen;
        screen_text_read(&screen);
        if (screen_text_save(&screen, o.screen_text_path)) {
            fprintf(stderr, "tarn: cannot write the screen text \"%s\"\n", o.screen_text_path);
            status = HEADLESS_STATUS_FAILED;
        }
    }
    return status;
}
