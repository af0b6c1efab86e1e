#include "z80/cpu_cb.h"

void cpu_exec_cb(CpuState *cpu) {
    cpu_cb_step(cpu);
}
