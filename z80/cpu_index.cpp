#include "z80/cpu_index.h"

void cpu_exec_index(CpuState *cpu, CpuIndexRegister index) {
    if (index == CpuIndexRegister::iy)
        cpu_index_step<true>(cpu);
    else
        cpu_index_step<false>(cpu);
}

void cpu_exec_index_cb(CpuState *cpu, CpuIndexRegister index) {
    if (index == CpuIndexRegister::iy)
        cpu_index_cb_step<true>(cpu);
    else
        cpu_index_cb_step<false>(cpu);
}
