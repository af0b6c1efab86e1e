#include "z80/cpu_ed.h"

void cpu_exec_ed(CpuState *cpu) {
    cpu_ed_step(cpu);
}
