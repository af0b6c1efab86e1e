// Frame-loop figures, in-process on SDL's dummy drivers:
//  - frame rate MAXIMUM, processor-bound program, still screen: frames a
//    second and real-time factor (50 frames = 1 s of emulated time);
//  - the same with the screen changing every frame (presented every frame),
//    and the share of time spent presenting;
//  - frame rate NORMAL, text screen, 10 s: frames a second and processor use.
// Usage: shell_frame_bench [seconds_per_maximum_run]
#include "config/config.h"
#include "machine/reset.h"
#include "shell/frame_loop.h"
#include "shell/framebuffer.h"
#include "shell/host.h"
#include "shell/keyboard_matrix.h"
#include "shell/keyboard_scan.h"
#include "shell/shell_state.h"
#include "shell/sound_ring.h"
#include "sound/sound_output.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double cpu_seconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void boot(const char *rom, uint8_t frame_rate_normal) {
    std::filesystem::copy_file(rom, "vzrom.v20", std::filesystem::copy_options::overwrite_existing);
    config.frame_rate_normal = frame_rate_normal;
    machine_reset();
    for (int i = 0; i < 5; i++) frame_step(); // settle: first presents, caches
}

struct Run {
    long frames;
    long presents;
    double seconds;
    double cpu;
};

Run run_frames(double seconds, long max_frames) {
    Run run = {0, 0, 0, 0};
    double cpu0 = cpu_seconds();
    auto t0 = Clock::now();
    while ((run.seconds = seconds_since(t0)) < seconds && run.frames < max_frames) {
        if (redraw_countdown > 0) run.presents++;
        frame_step();
        run.frames++;
    }
    run.seconds = seconds_since(t0);
    run.cpu = cpu_seconds() - cpu0;
    return run;
}

} // namespace

int main(int argc, char **argv) {
    double maximum_seconds = argc > 1 ? atof(argv[1]) : 5.0;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char dir[] = "/tmp/tarn-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;

    host_audio_open();
    host_video_open();
    config_load(); // creates the defaults in the scratch directory

    boot(BUSY_ROM, 0);
    Run busy = run_frames(maximum_seconds, 1L << 40);
    printf(
        "MAXIMUM, still screen:    %8.0f frames/s  %6.1fx real time  (%ld frames, %ld presented)\n",
        busy.frames / busy.seconds, busy.frames / busy.seconds / 50.0, busy.frames, busy.presents);

    boot(CHANGING_ROM, 0);
    Run changing = run_frames(maximum_seconds, 1L << 40);
    printf(
        "MAXIMUM, changing screen: %8.0f frames/s  %6.1fx real time  (%ld frames, %ld presented)\n",
        changing.frames / changing.seconds, changing.frames / changing.seconds / 50.0,
        changing.frames, changing.presents);

    // The cost of one present on its own, against the changing run's frame time.
    const int presents = 5000;
    auto t0 = Clock::now();
    for (int i = 0; i < presents; i++) host_present(framebuffer.pixels);
    double present_seconds = seconds_since(t0) / presents;
    printf("host_present: %.1f us each; %.1f%% of the changing run's time\n", present_seconds * 1e6,
           100.0 * present_seconds * changing.presents / changing.seconds);

    // The frame loop's own work around the processor's run and the present:
    // clock, the frame's sound (made and delivered), matrix reset and
    // keyboard scan.
    const int steps = 200000;
    t0 = Clock::now();
    for (int i = 0; i < steps; i++) {
        host_ticks_us();
        frame_sample_count = sound_frame_make(cpu.cycles_per_frame, cpu.cycles_per_frame);
        sound_frame_deliver(true);
        for (uint8_t &row : key_matrix.rows) row = 0xFF;
        keyboard_scan(key_matrix.rows);
    }
    printf("frame loop's own work: %.2f us a frame\n", seconds_since(t0) / steps * 1e6);

    boot(TEXT_ROM, 1);
    Run normal = run_frames(12.0, 500);
    printf("NORMAL, text screen:      %8.2f frames/s  processor %.2f%% of one core  (%ld frames in "
           "%.2f s)\n",
           normal.frames / normal.seconds, 100.0 * normal.cpu / normal.seconds, normal.frames,
           normal.seconds);

    host_shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
