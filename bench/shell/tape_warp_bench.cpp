// Tape warp figures with the free ROM, in-process on SDL's dummy drivers at
// frame rate NORMAL: a BASIC program of about 10 KB is saved with CSAVE,
// then loaded back with CLOAD, once with tape warp and once without; the
// wall-clock time of each load (and of the save, with warp) is printed.
// Usage: tape_warp_bench [program_bytes]
#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "media/basic_text.h"
#include "media/cassette.h"
#include "shell/frame_loop.h"
#include "shell/host.h"
#include "shell/launch_options.h"
#include "shell/typist.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string screen() {
    std::string s;
    for (int i = 0; i < 512; i++) {
        uint8_t v = main_memory.bytes[0x7000 + i] & 0x7F;
        if (v >= 0x40) v -= 0x40;
        s += v < 0x20 ? char(v + 0x40) : char(v);
        if (i % 32 == 31) s += '\n';
    }
    return s;
}

long frames_run;

// Frames until cond holds; false after max_frames.
bool run_until(const std::function<bool()> &cond, long max_frames) {
    for (long i = 0; i < max_frames; i++) {
        if (cond()) return true;
        frame_step();
        frames_run++;
    }
    return cond();
}

void type(const char *text) {
    typist_append(text, strlen(text));
    run_until([] { return !typist_busy(); }, 100000);
}

// The screen shows `after` and, below it, READY.
bool ready_after(const char *after) {
    const std::string s = screen();
    const size_t at = s.rfind(after);
    return at != std::string::npos && s.find("READY", at) != std::string::npos;
}

} // namespace

int main(int argc, char **argv) {
    const size_t bytes = argc > 1 ? size_t(atol(argv[1])) : 10240;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host_video_open();
    memset(&config, 0, sizeof config);
    memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
    config.frame_rate_normal = 1;
    snprintf(config.rom_file, sizeof config.rom_file, "%s", TARN_ROM_IMAGE);
    machine_reset();
    run_until([] { return screen().find("READY") != std::string::npos; }, 500);

    // Lines of 60 characters that are stored much as they are typed.
    std::string listing;
    for (int number = 10; listing.size() < bytes; number += 10)
        listing +=
            std::to_string(number) + " PRINT \"" + std::string(48, 'A' + number / 10 % 26) + "\"\n";
    { std::ofstream("tape_warp_bench.bas") << listing; }
    if (basic_text_load_file("tape_warp_bench.bas") != 0) return 1;
    const uint16_t end = uint16_t(main_memory.bytes[0x78F9] | main_memory.bytes[0x78FA] << 8);
    printf("program: %u bytes in memory\n", unsigned(end - 0x7AE9));

    cassette_set_file("tape_warp_bench.wav");
    cassette_record();
    auto t0 = Clock::now();
    frames_run = 0;
    type("CSAVE \"W\"\n");
    if (!run_until([] { return ready_after("CSAVE \"W\""); }, 500000)) return 2;
    cassette_stop();
    printf("CSAVE with tape warp: %.1f s (%.1f s of emulated time)\n", seconds_since(t0),
           frames_run / 50.0);

    for (int warp = 1; warp >= 0; warp--) {
        launch_options.tape_warp = uint8_t(warp);
        type("NEW\n");
        type("CLS\n");
        type("CLOAD\n");
        t0 = Clock::now();
        frames_run = 0;
        cassette_play();
        if (!run_until([] { return ready_after("FOUND W"); }, 500000)) return 3;
        printf("CLOAD %s tape warp: %.1f s (%.1f s of emulated time)\n", warp ? "with" : "without",
               seconds_since(t0), frames_run / 50.0);
        cassette_stop();
    }
    remove("tape_warp_bench.bas");
    remove("tape_warp_bench.wav");
    host_shutdown();
    return 0;
}
