// Run loop, interrupt acceptance and reset of the processor core.
#include "z80/cpu.h"
#include "z80/bus.h"
#include "z80/cpu_run.h"

// Runs the processor for one instruction or one frame. Each run takes a CpuRun from the state,
// steps it with the hook after every instruction, and stores it back before returning, so the
// state's registers are current only between runs. The cycle budget stays in the state throughout.
// Set cycles_per_frame before a reset, which fills the first budget from it.
void cpu_reset(CpuState *cpu) {
    cpu->af = cpu->bc = cpu->de = cpu->hl = 0;
    cpu->ix = cpu->iy = 0;
    cpu->pc = 0x0000;
    cpu->sp = 0xF000;
    cpu->af_alt = cpu->bc_alt = cpu->de_alt = cpu->hl_alt = 0;
    cpu->run_state = 0;
    cpu->i = 0;
    cpu->cycles_left = cpu->cycles_per_frame;
}

uint16_t cpu_execute(CpuState *state) {
    CpuRun cpu = cpu_run_begin(state);
    cpu_step(cpu);
    cpu_step_hook(cpu);
    cpu_run_store(cpu);
    return cpu.pc;
}

uint16_t cpu_run_frame(CpuState *state) {
    CpuRun cpu = cpu_run_begin(state);
    while (state->cycles_left >= 0) {
        cpu_step(cpu);
        cpu_step_hook(cpu);
    }
    cpu_run_store(cpu);
    // Adding instead of assigning carries the overshoot over: at 1000 cycles a frame, a run that
    // ends at -7 starts the next with 993.
    state->cycles_left += state->cycles_per_frame;
    return cpu.pc;
}

uint16_t cpu_run_frame_recorded(CpuState *state, CpuHistoryEntry *ring, uint32_t ring_mask,
                                uint32_t *count) {
    CpuHistoryCursor history = cpu_history_cursor(ring, ring_mask, *count);
    CpuRun cpu = cpu_run_begin(state);
    while (state->cycles_left >= 0) {
        cpu_step_recorded(cpu, history.entry);
        cpu_history_advance(&history);
        cpu_step_hook(cpu);
    }
    cpu_run_store(cpu);
    *count = cpu_history_count(&history, *count);
    state->cycles_left += state->cycles_per_frame;
    return cpu.pc;
}

void cpu_run_frame_checked(CpuState *cpu, const CpuStops *stops, CpuHistoryEntry *ring,
                           uint32_t ring_mask, uint32_t *count) {
    cpu_run_checked(cpu, stops, ring, ring_mask, count);
}

void cpu_interrupt(CpuState *cpu, uint16_t vector) {
    cpu_accept_interrupt(cpu, vector);
}
