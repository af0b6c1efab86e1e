#include "z80/cpu_ed.h"

void cpu_exec_ed(CpuState *state) {
    CpuRun cpu{state, state->pc};
    cpu_ed_step(cpu);
    cpu_pc_store(cpu);
}
