// Boots the free ROM on the processor core and reports the emulated time
// to the "READY" prompt (goal: within 1 s, 50 frames) and the host time.
#include <chrono>
#include <cstdio>

#include "tests/rom/rom_rig.h"

int main() {
    static RomRig rig;
    if (!rig.boot(TARN_ROM_IMAGE)) {
        std::printf("rom_boot_bench: cannot read %s\n", TARN_ROM_IMAGE);
        return 1;
    }
    auto t0 = std::chrono::steady_clock::now();
    int frames = 0;
    while (frames < 500 && rig.find_row("READY") < 0) {
        rig.run_frames(1);
        frames++;
    }
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf(
        "free ROM: prompt after %d frames (%.2f s emulated, goal 1 s), %.2f ms on the host\n",
        frames, frames / 50.0, ms);
    return frames <= 50 ? 0 : 1;
}
