// The cost of states and rewind on the machine's largest memory (64 KB and
// the 4 MB expansion, every slot filled): a program that writes memory every
// frame is run with and without rewind, and the keyframes and state files
// are timed on their own. Prints:
// - rewind's share of one host core at normal speed (50 frames a second),
// - a keyframe's time when few pages changed, and when every page did the
//   worst frame end (the keyframe's frame or one copying expansion slots),
// - a state file's time (packed) and size.
//
//   state_bench [seconds of emulated time, default 60]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "machine/scanline_clock.h"
#include "state/rewind.h"
#include "state/state_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// As in the state tests: the frame interrupt counts, the main loop writes the
// count to the screen and the latch.
const uint8_t program[] = {0xF3, 0x31, 0x00, 0x90, 0xED, 0x56, 0xFB, 0x3A, 0x00, 0x88, 0x21, 0x00,
                           0x70, 0x77, 0x2C, 0x77, 0xEE, 0x21, 0x32, 0x00, 0x68, 0x18, 0xF0};
const uint8_t handler[] = {0xF5, 0x3A, 0x00, 0x88, 0x3C, 0x32, 0x00, 0x88, 0xF1, 0xFB, 0xED, 0x4D};

void machine_start() {
    std::memset(&config, 0, sizeof config);
    memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
    machine_reset();
    std::memcpy(main_memory.bytes, program, sizeof program);
    std::memcpy(main_memory.bytes + 0x38, handler, sizeof handler);
    uint32_t seed = 12345;
    for (auto &slot : bank_store.slots)
        for (uint8_t &b : slot) b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
}

// The run's time; *in_rewind gets the part spent in rewind's frame ends,
// which the host's noise in the processor's own time does not blur.
double run_seconds(long frames, bool rewind, double *in_rewind) {
    machine_start();
    rewind_clear();
    rewind_configure(rewind ? REWIND_DEFAULT_SECONDS : 0, REWIND_DEFAULT_BUDGET);
    *in_rewind = 0;
    const auto t0 = Clock::now();
    for (long f = 0; f < frames; f++) {
        cpu_run_frame(&cpu);
        const auto r0 = Clock::now();
        rewind_frame_end();
        *in_rewind += std::chrono::duration<double>(Clock::now() - r0).count();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

} // namespace

int main(int argc, char **argv) {
    const long seconds = argc > 1 ? std::max(1L, std::atol(argv[1])) : 60;
    const long frames = seconds * 50;

    // Alternated, best of three each, so that the host's noise counts less.
    double plain = 1e9, with_rewind = 1e9, in_rewind = 1e9, unused;
    for (int round = 0; round < 3; round++) {
        plain = std::min(plain, run_seconds(frames, false, &unused));
        double spent;
        with_rewind = std::min(with_rewind, run_seconds(frames, true, &spent));
        in_rewind = std::min(in_rewind, spent);
    }
    const double per_second = in_rewind / double(seconds);
    std::printf("%ld s of emulated time: %.3f s plain, %.3f s with rewind (best of 3)\n", seconds,
                plain, with_rewind);
    std::printf("rewind at normal speed: %.3f%% of one core (%.3f ms a second in its frame "
                "ends)\n",
                100.0 * per_second, 1000.0 * per_second);
    const RewindFigures f = rewind_figures();
    std::printf("history: %d keyframes, %.1f MB of %.0f MB\n", f.keyframes, f.bytes / 1048576.0,
                f.budget / 1048576.0);

    // A keyframe when a second of the program changed a few pages, and when
    // every page of the 64 KB and the 4 MB changed.
    double few_max = 0, few_total = 0;
    constexpr int KEYFRAMES = 20;
    for (int i = 0; i < KEYFRAMES; i++) {
        for (int f2 = 0; f2 < 50; f2++) cpu_run_frame(&cpu);
        auto t0 = Clock::now();
        rewind_take_keyframe();
        const double few = ms_since(t0);
        few_max = std::max(few_max, few);
        few_total += few;
    }
    rewind_configure(REWIND_DEFAULT_SECONDS, size_t(1) << 40); // keep them all
    // Every page changed: the keyframe's frame takes the 64 KB, the frames
    // after it the expansion's slots. Each frame end of the second is timed
    // on its own, so that the worst shows what a single frame pays.
    while (rewind_figures().frame_now % REWIND_FRAMES_PER_KEYFRAME !=
           REWIND_FRAMES_PER_KEYFRAME - 1) {
        cpu_run_frame(&cpu);
        rewind_frame_end();
    }
    double key_max = 0, key_total = 0, after_max = 0, second_total = 0;
    for (int i = 0; i < KEYFRAMES; i++) {
        for (int a = 0x7800; a < 0x10000; a += 64) main_memory.bytes[a] ^= 1;
        for (auto &slot : bank_store.slots)
            for (size_t a = 0; a < sizeof slot; a += 1024) slot[a] ^= 1;
        std::memset(bank_slots_written, 1, sizeof bank_slots_written); // as paging does
        for (int f2 = 0; f2 < REWIND_FRAMES_PER_KEYFRAME; f2++) {
            cpu_run_frame(&cpu);
            auto t0 = Clock::now();
            rewind_frame_end();
            const double ms = ms_since(t0);
            second_total += ms;
            if (f2 == 0) {
                key_max = std::max(key_max, ms);
                key_total += ms;
            } else {
                after_max = std::max(after_max, ms);
            }
        }
    }
    std::printf("keyframe, few pages changed: %.3f ms mean, %.3f ms worst\n", few_total / KEYFRAMES,
                few_max);
    std::printf("keyframe, every page changed (64 KB + 4 MB): its frame %.3f ms mean, %.3f ms "
                "worst; the frames copying the slots after it %.3f ms worst; %.3f ms a second "
                "in all\n",
                key_total / KEYFRAMES, key_max, after_max, second_total / KEYFRAMES);
    std::printf("worst frame end: %.3f ms\n", std::max(key_max, after_max));
    rewind_clear();

    // Paging, which tests each slot it pages out for a copy rewind still
    // owes: a call copies 16 KB out and 16 KB in.
    double select_best = 1e9;
    constexpr int SELECTS = 20000;
    for (int round = 0; round < 5; round++) {
        auto t0 = Clock::now();
        for (int i = 0; i < SELECTS; i++) memory_bank_select(uint8_t(1 + (i & 63)));
        select_best = std::min(select_best, ms_since(t0));
    }
    std::printf("bank select: %.3f us a call (best of 5)\n", 1000.0 * select_best / SELECTS);

    std::vector<uint8_t> file;
    auto t0 = Clock::now();
    state_encode(&file);
    std::printf("state file (4 MB expansion filled): %.2f ms, %zu bytes\n", ms_since(t0),
                file.size());
    std::memset(&bank_store, 0, sizeof bank_store);
    t0 = Clock::now();
    state_encode(&file);
    std::printf("state file (expansion empty): %.2f ms, %zu bytes\n", ms_since(t0), file.size());
    return 0;
}
