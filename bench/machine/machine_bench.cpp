// Speed of the whole machine: the processor core with the machine's own
// memory map, ports, budget hook and renderer, running the ZEXDOC
// instruction exerciser headless, frame run after frame run. Prints the
// exerciser's output so far, frames per host second and emulated MHz.
//
//   machine_bench [frames (0 = to the end)] [file.com] [off|monitor|points]
//
// The third argument runs the frames as the frame loop does with the
// monitor: "off" (the default) as without it, "monitor" in use with nothing
// set (history kept), "points" with five breakpoints and one watchpoint set
// where the exerciser never goes.
//
// The exerciser's BDOS calls go to a small Z80 routine that appends the text
// to a buffer in RAM, so no machine function is replaced.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "machine/scanline_clock.h"
#include "monitor/monitor.h"
#include "monitor/monitor_state.h"
#include "shell/shell_state.h"

namespace {

constexpr uint16_t BDOS_ENTRY = 0xFF00;
constexpr uint16_t PUT_CHAR = 0xFF20;
constexpr uint16_t OUTPUT_POINTER = 0xFE00;
constexpr uint16_t OUTPUT_START = 0xC000;
constexpr uint16_t EXIT_HALT = 0x0001;

void put(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) main_memory.bytes[address++] = b;
}

void cpm_set_up() {
    put(0x0000, {0xF3, 0x76});       // warm boot: DI; HALT
    put(0x0005, {0xC3, 0x00, 0xFF}); // JP BDOS_ENTRY
    // The exerciser enables interrupts in its harness: the frame interrupt
    // (mode 1) returns at once, leaving every register as it was.
    put(0x0038, {0xFB, 0xED, 0x4D});             // EI; RETI
    put(BDOS_ENTRY, {0x79,                       // LD A,C
                     0xFE, 0x02, 0x20, 0x04,     // CP 2; JR NZ,+4
                     0x7B, 0xC3, 0x20, 0xFF,     // LD A,E; JP PUT_CHAR
                     0xFE, 0x09, 0xC0,           // CP 9; RET NZ
                     0x1A, 0xFE, 0x24, 0xC8,     // loop: LD A,(DE); CP '$'; RET Z
                     0xCD, 0x20, 0xFF,           // CALL PUT_CHAR
                     0x13, 0x18, 0xF6});         // INC DE; JR loop
    put(PUT_CHAR, {0xE5, 0x2A, 0x00, 0xFE,       // PUSH HL; LD HL,(OUTPUT_POINTER)
                   0x77, 0x23, 0x22, 0x00, 0xFE, // LD (HL),A; INC HL; LD (ptr),HL
                   0xE1, 0xC9});                 // POP HL; RET
    put(OUTPUT_POINTER, {OUTPUT_START & 0xFF, OUTPUT_START >> 8});
}

} // namespace

int main(int argc, char **argv) {
    long frames = argc > 1 ? std::atol(argv[1]) : 20000;
    std::string path = argc > 2 ? argv[2] : TARN_TESTDATA_DIR "/zex/zexdoc.com";
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::printf("skipped: %s not found\n", path.c_str());
        return 0;
    }

    // Default settings, but the exerciser lives in the ROM area and writes
    // its own data there.
    memory_setting_set(&MachineConfig::extended_gfx, 1);
    config.dos_rom_enabled = 0;
    config.ports_20_enabled = 1;
    memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
    memory_setting_set(&MachineConfig::write_to_rom, 1);
    config.cassette_audio = 1;
    config.frame_rate_normal = 0;
    config.rom_file[0] = '\0';
    machine_reset();

    size_t size = std::fread(main_memory.bytes + 0x100, 1, 0xBF00, file);
    std::fclose(file);
    if (size == 0) {
        std::printf("skipped: %s is empty\n", path.c_str());
        return 0;
    }
    cpm_set_up();
    cpu.pc = 0x0100;
    cpu.run_state |= CPU_IM1;

    const std::string mode = argc > 3 ? argv[3] : "off";
    if (mode != "off") {
        monitor_start(MonitorOptions{}, MonitorHost{});
        monitor_on = 1;
        monitor.history_on = true;
    }
    if (mode == "points") {
        for (const char *command :
             {"b f100", "b f200", "b f300", "b f400", "b f500", "w rw f800 f8ff"})
            monitor_command_line(command);
    }
    std::printf("mode: %s\n", mode.c_str());

    long long cycles = 0;
    long run = 0;
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpu_start = std::clock();
    while ((frames == 0 || run < frames) && cpu.pc != EXIT_HALT) {
        int32_t before = cpu.cycles_left;
        frame_sample_count = 0;
        if (monitor_on)
            monitor_run_frame();
        else
            cpu_run_frame(&cpu);
        cycles += before - (cpu.cycles_left - cpu.cycles_per_frame);
        run++;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu_seconds = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;

    uint16_t end = main_memory.bytes[OUTPUT_POINTER] | main_memory.bytes[OUTPUT_POINTER + 1] << 8;
    std::fwrite(main_memory.bytes + OUTPUT_START, 1, end - OUTPUT_START, stdout);
    std::printf("\n%s after %ld frames, %lld T-states in %.3f s\n",
                cpu.pc == EXIT_HALT ? "finished" : "stopped", run, cycles, seconds);
    std::printf("%.0f frames per host second, %.1f emulated MHz\n", run / seconds,
                cycles / seconds / 1e6);
    // Other processes sharing the cores stretch wall time; processor time
    // shows the machine's own cost.
    std::printf("processor time: %.0f frames a second, %.1f emulated MHz (%.3f s)\n",
                run / cpu_seconds, cycles / cpu_seconds / 1e6, cpu_seconds);
    return 0;
}
