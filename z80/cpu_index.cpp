/*
 * Runs one indexed instruction, plain or CB, on a loaded copy of the state, picks the IX or IY
 * template instance at run time, and stores the copy back.
 */
#include "z80/cpu_index.h"

void cpu_exec_index(CpuState *state, CpuIndexRegister index) {
    CpuRun cpu = cpu_run_begin(state);
    if (index == CpuIndexRegister::iy)
        cpu_index_step<true>(cpu);
    else
        cpu_index_step<false>(cpu);
    cpu_run_store(cpu);
}

void cpu_exec_index_cb(CpuState *state, CpuIndexRegister index) {
    CpuRun cpu = cpu_run_begin(state);
    if (index == CpuIndexRegister::iy)
        cpu_index_cb_step<true>(cpu);
    else
        cpu_index_cb_step<false>(cpu);
    cpu_run_store(cpu);
}
