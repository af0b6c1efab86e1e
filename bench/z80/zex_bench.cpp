// Speed of the bare core: runs a zex instruction exerciser (zexdoc.com by
// default, or the file named on the command line) through cpu_run_frame with
// RAM-only bus functions, prints the exerciser's output and then emulated
// MHz and host nanoseconds per instruction.
//
//   zex_bench [file.com] [max_T-states]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "z80/bus.h"
#include "z80/cpu.h"

namespace {

uint8_t memory[0x10000];
CpuState cpu;
uint64_t hook_calls = 0;
bool finished = false;
int32_t exit_cycles_left = 0; // the counter when the program exited

constexpr uint16_t BDOS_ENTRY = 0xFE00;
constexpr uint16_t EXIT_TRAP_PC = 0x0002;
constexpr uint16_t BDOS_TRAP_PC = BDOS_ENTRY + 2;

} // namespace

uint8_t mem_read(uint16_t address) {
    return memory[address];
}
void mem_write(uint16_t address, uint8_t value) {
    memory[address] = value;
}
uint8_t port_in(uint8_t) {
    return 0xFF;
}
void port_out(uint8_t, uint8_t) {}
void cpu_budget_hook(CpuState *) {
    ++hook_calls;
}

void cpu_trap_hook(CpuState *state) {
    if (state->pc == EXIT_TRAP_PC) {
        finished = true;
        exit_cycles_left = state->cycles_left;
        state->cycles_left = -1; // end the frame run
    } else if (state->pc == BDOS_TRAP_PC) {
        if (state->c == 2) {
            std::putchar(state->e);
        } else if (state->c == 9) {
            for (uint16_t a = state->de; memory[a] != '$'; ++a) std::putchar(memory[a]);
        }
        std::fflush(stdout);
    }
}

int main(int argc, char **argv) {
    std::string path = argc > 1 ? argv[1] : TARN_TESTDATA_DIR "/zex/zexdoc.com";
    double limit = argc > 2 ? std::atof(argv[2]) : 1e12;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::printf("cannot open %s\n", path.c_str());
        return 1;
    }
    size_t size = std::fread(memory + 0x100, 1, sizeof memory - 0x300, file);
    std::fclose(file);
    if (size == 0) return 1;
    memory[0] = 0xED, memory[1] = 0xFE;                       // exit trap
    memory[5] = 0xC3, memory[6] = 0x00, memory[7] = 0xFE;     // JP BDOS_ENTRY
    memory[BDOS_ENTRY] = 0xED, memory[BDOS_ENTRY + 1] = 0xFE; // BDOS trap
    memory[BDOS_ENTRY + 2] = 0xC9;                            // RET

    const int32_t frame = 1'000'000'000;
    cpu.cycles_per_frame = frame;
    cpu_reset(&cpu);
    cpu.pc = 0x0100;
    double t_states = 0;
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpu_start = std::clock();
    while (!finished && t_states < limit) {
        int32_t before = cpu.cycles_left;
        cpu_run_frame(&cpu);
        int32_t after = finished ? exit_cycles_left : cpu.cycles_left - frame;
        t_states += static_cast<double>(before) - after;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu_seconds = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    std::printf("\n%s: %.0f T-states, %llu steps in %.3f s\n", finished ? "finished" : "stopped",
                t_states, static_cast<unsigned long long>(hook_calls), seconds);
    // Wall time suffers when other processes share the cores; processor time
    // is the fairer figure on a busy machine.
    double steps = static_cast<double>(hook_calls);
    std::printf("wall time:      %.1f emulated MHz, %.3f ns per instruction\n",
                t_states / seconds / 1e6, seconds * 1e9 / steps);
    std::printf("processor time: %.1f emulated MHz, %.3f ns per instruction (%.3f s)\n",
                t_states / cpu_seconds / 1e6, cpu_seconds * 1e9 / steps, cpu_seconds);
    return 0;
}
