#include "z80/cpu_cb.h"

void cpu_exec_cb(CpuState *state) {
    CpuRun cpu{state, state->pc};
    cpu_cb_step(cpu);
    cpu_pc_store(cpu);
}
