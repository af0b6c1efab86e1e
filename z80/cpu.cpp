// Placeholder: the instruction set is being written.
#include "z80/cpu.h"
#include "z80/bus.h"

void cpu_reset(CpuState *cpu) {
    *cpu = CpuState{};
    cpu->sp = 0xF000;
}
uint16_t cpu_execute(CpuState *cpu) {
    uint8_t opcode = mem_read(cpu->pc++);
    (void)opcode;
    cpu->cycles_left -= 4;
    cpu_budget_hook(cpu);
    return cpu->pc;
}
uint16_t cpu_run_frame(CpuState *cpu) {
    while (cpu->cycles_left >= 0) cpu_execute(cpu);
    cpu->cycles_left += cpu->cycles_per_frame;
    return cpu->pc;
}
void cpu_interrupt(CpuState *, uint16_t) {}
