/*
 * Runs one CP/M program on the Z80 core with a flat 64 KB array as its memory. cpm_run loads the
 * program, plants trap opcodes at 0x0000 and behind the BDOS jump at 0x0005, then runs frames
 * until the exit trap or the frame limit. cpu_trap_hook tells the two traps apart by pc and
 * reports into the active CpmRun through `current`. Memory, processor and counters are shared
 * file-level state, so runs must not overlap.
 */
#include "cpm_machine.h"

#include <cstdio>

#include "z80/bus.h"
#include "z80/cpu.h"

namespace {

uint8_t memory[0x10000];
CpuState cpu;
CpmRun *current = nullptr;
int32_t exit_cycles_left = 0; // the counter when the program exited
uint64_t hook_calls = 0;      // a plain counter keeps the step loop tight

constexpr uint16_t BDOS_ENTRY = 0xFE00;
// pc values after the trap opcode at the exit and BDOS entries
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
bool cpu_budget_quick(int32_t) {
    ++hook_calls;
    return true; // nothing is ever due
}
void cpu_budget_hook(CpuState *) {}

void cpu_trap_hook(CpuState *state) {
    if (state->pc == EXIT_TRAP_PC) {
        current->finished = true;
        // Save the counter before -1 overwrites it, or the last frame's T-states would be wrong.
        exit_cycles_left = state->cycles_left;
        state->cycles_left = -1; // end the frame run
    } else if (state->pc == BDOS_TRAP_PC) {
        if (state->c == 2) {
            current->output += static_cast<char>(state->e);
        } else if (state->c == 9) {
            // The size cap ends a string that has no '$', since the 16-bit address wraps round for
            // ever.
            for (uint16_t a = state->de; memory[a] != '$' && current->output.size() < 1000000; ++a)
                current->output += static_cast<char>(memory[a]);
        }
    }
}

CpmRun cpm_run(const std::string &path, int32_t cycles_per_frame, uint64_t max_frames) {
    CpmRun run;
    current = &run;
    for (auto &byte : memory) byte = 0;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) return run;
    // At most 0xFD00 bytes, so the program ends at 0xFDFF, just below BDOS_ENTRY.
    size_t size = std::fread(memory + 0x100, 1, sizeof memory - 0x100 - 0x200, file);
    std::fclose(file);
    run.loaded = size > 0;
    if (!run.loaded) return run;

    const uint8_t exit_code[] = {0xED, 0xFE};                  // trap
    const uint8_t bdos_jump[] = {0xC3, 0x00, BDOS_ENTRY >> 8}; // JP BDOS_ENTRY
    const uint8_t bdos_code[] = {0xED, 0xFE, 0xC9};            // trap; RET
    for (unsigned i = 0; i < sizeof exit_code; ++i) memory[i] = exit_code[i];
    for (unsigned i = 0; i < sizeof bdos_jump; ++i) memory[5 + i] = bdos_jump[i];
    for (unsigned i = 0; i < sizeof bdos_code; ++i) memory[BDOS_ENTRY + i] = bdos_code[i];

    // Set first, because cpu_reset fills cycles_left from it.
    cpu.cycles_per_frame = cycles_per_frame;
    cpu_reset(&cpu);
    hook_calls = 0;
    cpu.pc = 0x0100;
    while (!run.finished && run.frames < max_frames) {
        int32_t before = cpu.cycles_left;
        cpu_run_frame(&cpu);
        // cpu_run_frame has already added the next frame's budget, so take it off again: from 1000
        // to -2 is 1002 charged, though the counter reads 998.
        int32_t after = run.finished ? exit_cycles_left : cpu.cycles_left - cycles_per_frame;
        run.t_states += static_cast<uint64_t>(int64_t(before) - after);
        ++run.frames;
    }
    run.steps = hook_calls;
    current = nullptr;
    return run;
}
