/*
 * Runs one ED instruction on a loaded copy, then stores it back.
 */
#include "z80/cpu_ed.h"

void cpu_exec_ed(CpuState *state) {
    CpuRun cpu = cpu_run_begin(state);
    cpu_ed_step(cpu);
    cpu_run_store(cpu);
}
