// Run loop, interrupt acceptance and reset of the processor core.
#include "z80/cpu.h"
#include "z80/bus.h"
#include "z80/cpu_index.h"

namespace {

// One step: fetch, charge, execute. The caller calls the hook.
CPU_INLINE void cpu_step(CpuState *cpu) {
    uint8_t op = mem_read(cpu->pc++);
    cpu->cycles_left -= cycles_base[op];
    cpu_exec_base<false>(cpu, op);
}

} // namespace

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

uint16_t cpu_execute(CpuState *cpu) {
    cpu_step(cpu);
    cpu_budget_hook(cpu);
    return cpu->pc;
}

uint16_t cpu_run_frame(CpuState *cpu) {
    while (cpu->cycles_left >= 0) {
        cpu_step(cpu);
        cpu_budget_hook(cpu);
    }
    cpu->cycles_left += cpu->cycles_per_frame;
    return cpu->pc;
}

uint16_t cpu_run_frame_recorded(CpuState *cpu, CpuHistoryEntry *ring, uint32_t ring_mask,
                                uint32_t *count) {
    uint32_t n = *count;
    while (cpu->cycles_left >= 0) {
        cpu_history_record(cpu, &ring[n++ & ring_mask]);
        cpu_step(cpu);
        cpu_budget_hook(cpu);
    }
    *count = n;
    cpu->cycles_left += cpu->cycles_per_frame;
    return cpu->pc;
}

void cpu_interrupt(CpuState *cpu, uint16_t vector) {
    bool nmi = vector == CPU_NMI_VECTOR;
    if (!nmi && !(cpu->run_state & CPU_IFF1)) return; // dropped, not remembered
    uint8_t state = cpu->run_state & static_cast<uint8_t>(~(CPU_IFF1 | CPU_IFF2));
    if (cpu->run_state & CPU_IFF1) state |= CPU_IFF2;
    if (state & CPU_HALTED) {
        cpu->pc++;
        state &= static_cast<uint8_t>(~CPU_HALTED);
    }
    cpu->run_state = state;
    cpu_push(cpu, cpu->pc);
    if (nmi)
        cpu->pc = 0x0066;
    else if (state & CPU_IM2)
        cpu->pc = cpu_read16(static_cast<uint16_t>(cpu->i << 8 | (vector & 0xFF)));
    else if (state & CPU_IM1)
        cpu->pc = 0x0038;
    else
        cpu->pc = vector;
}
