/*
 * Runs one CB instruction on a loaded copy, then stores it back.
 */
#include "z80/cpu_cb.h"

void cpu_exec_cb(CpuState *state) {
    CpuRun cpu = cpu_run_begin(state);
    cpu_cb_step(cpu);
    cpu_run_store(cpu);
}
