// Speed of the bare core: runs a zex instruction exerciser (zexdoc.com by
// default, or the file named on the command line) through cpu_run_frame with
// the RAM-only CP/M machine of the tests, prints the exerciser's output and
// then emulated MHz and host nanoseconds per instruction.
//
//   zex_bench [file.com] [max_T-states]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "cpm_machine.h"

int main(int argc, char **argv) {
    std::string path = argc > 1 ? argv[1] : TARN_TESTDATA_DIR "/zex/zexdoc.com";
    double limit = argc > 2 ? std::atof(argv[2]) : 1e12;
    const int32_t frame = 1'000'000'000;
    uint64_t max_frames = static_cast<uint64_t>((limit + frame - 1) / frame);

    auto start = std::chrono::steady_clock::now();
    std::clock_t cpu_start = std::clock();
    CpmRun run = cpm_run(path, frame, max_frames);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu_seconds = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    if (!run.loaded) {
        std::printf("cannot open %s\n", path.c_str());
        return 1;
    }

    std::fputs(run.output.c_str(), stdout);
    double t_states = static_cast<double>(run.t_states);
    std::printf("\n%s: %.0f T-states, %llu steps in %.3f s\n",
                run.finished ? "finished" : "stopped", t_states,
                static_cast<unsigned long long>(run.steps), seconds);
    // Wall time suffers when other processes share the cores; processor time
    // is the fairer figure on a busy machine.
    double steps = static_cast<double>(run.steps);
    std::printf("wall time:      %.1f emulated MHz, %.3f ns per instruction\n",
                t_states / seconds / 1e6, seconds * 1e9 / steps);
    std::printf("processor time: %.1f emulated MHz, %.3f ns per instruction (%.3f s)\n",
                t_states / cpu_seconds / 1e6, cpu_seconds * 1e9 / steps, cpu_seconds);
    return 0;
}
