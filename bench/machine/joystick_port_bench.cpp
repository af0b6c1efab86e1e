// Cost of the joystick ports to a game that polls them flat out: a Z80 loop
// of IN A,(2Eh) and IN A,(2Bh) run frame after frame, with the interface
// disabled (the old fixed answer), enabled, and enabled with the host's
// inputs changing every frame (the table made again). Prints frames per
// host second and port reads per host second for each.
//
//   joystick_port_bench [frames]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "config/config.h"
#include "joystick/joystick_ports.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "shell/shell_state.h"

namespace {

// loop: IN A,(2Eh); IN A,(2Bh); JR loop - 11 + 11 + 12 cycles, two reads.
constexpr uint8_t poll_loop[] = {0xDB, 0x2E, 0xDB, 0x2B, 0x18, 0xFA};
constexpr double READS_PER_CYCLE = 2.0 / 34.0;

void run(const char *name, uint8_t mode, bool inputs_change, long frames) {
    config.joystick_mode = mode;
    machine_reset();
    for (size_t i = 0; i < sizeof poll_loop; i++) main_memory.bytes[i] = poll_loop[i];
    const auto t0 = std::chrono::steady_clock::now();
    for (long f = 0; f < frames; f++) {
        if (inputs_change) {
            joystick_inputs.pads[0] = uint8_t(f & JOYSTICK_UP);
            joystick_inputs_changed();
        }
        cpu_run_frame(&cpu);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cycles = double(frames) * cpu.cycles_per_frame;
    std::printf("%-34s %8.0f frames/s  %6.1f M port reads/s\n", name, frames / seconds,
                cycles * READS_PER_CYCLE / seconds / 1e6);
}

} // namespace

int main(int argc, char **argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 3000;
    memory_setting_set(&MachineConfig::extended_gfx, 1);
    config.dos_rom_enabled = 0;
    config.ports_20_enabled = 1;
    memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
    config.frame_rate_normal = 0;
    config.rom_file[0] = '\0';
    run("disabled (0x80)", JOYSTICK_MODE_DISABLED, false, frames);
    run("enabled", JOYSTICK_MODE_ENABLED, false, frames);
    run("enabled, inputs change each frame", JOYSTICK_MODE_ENABLED, true, frames);
    return 0;
}
