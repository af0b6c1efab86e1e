// The run loops and interrupt acceptance, in line, so that each build of the
// processor (the plain one and the monitor's watched one) gets its own copy
// around its own memory accesses.
#pragma once
#include "z80/cpu_index.h"

// One step: fetch, charge, execute. The caller calls the hook.
CPU_INLINE void cpu_step(CpuRun &cpu) {
    uint8_t op = mem_read(cpu.pc++);
    cpu->cycles_left -= cycles_base[op];
    cpu_exec_base<false>(cpu, op);
}

// The same, keeping the registers from before the instruction in *entry.
CPU_INLINE void cpu_step_recorded(CpuRun &cpu, CpuHistoryEntry *entry) {
    const uint16_t pc = cpu.pc;
    uint8_t op = mem_read(pc);
    entry->pc = pc;
    cpu_history_record_registers(cpu.state, entry);
    entry->af = cpu_af(cpu);
    entry->hl = cpu.hl;
    cpu.pc = static_cast<uint16_t>(pc + 1);
    cpu->cycles_left -= cycles_base[op];
    cpu_exec_base<false>(cpu, op);
}

// The budget hook after a step sees the PC and the counter, and may accept
// an interrupt, which moves the PC. Its quick test needs neither; the PC
// is cut to 16 bits there as the hook's round trip through the state would,
// so that the next fetch and the steps after it index memory with it as it
// stands.
CPU_INLINE void cpu_step_hook(CpuRun &cpu) {
    if (__builtin_expect(cpu_budget_quick(cpu->cycles_left), 1)) {
        cpu.pc = static_cast<uint16_t>(cpu.pc);
        return;
    }
    cpu_pc_store(cpu);
    cpu_budget_hook(cpu.state);
    cpu_pc_load(cpu);
}

// Where the next entry of a history ring goes. The count of entries is
// worked out once, at the end, rather than kept instruction by instruction.
struct CpuHistoryCursor {
    CpuHistoryEntry *ring, *last, *entry;
    uint32_t wraps;
};

CPU_INLINE CpuHistoryCursor cpu_history_cursor(CpuHistoryEntry *ring, uint32_t ring_mask,
                                               uint32_t count) {
    return CpuHistoryCursor{ring, &ring[ring_mask], &ring[count & ring_mask], 0};
}

CPU_INLINE void cpu_history_advance(CpuHistoryCursor *c) {
    if (c->entry == c->last) {
        c->entry = c->ring;
        c->wraps++;
    } else {
        c->entry++;
    }
}

// The count after the entries written since `count` (modulo 2^32, as the
// count wraps).
CPU_INLINE uint32_t cpu_history_count(const CpuHistoryCursor *c, uint32_t count) {
    const uint32_t size = uint32_t(c->last - c->ring) + 1;
    const uint32_t start = count & (size - 1);
    return count + c->wraps * size + uint32_t(c->entry - c->ring) - start;
}

CPU_INLINE void cpu_run_checked(CpuState *state, const CpuStops *stops, CpuHistoryEntry *ring,
                                uint32_t ring_mask, uint32_t *count) {
    const uint8_t *before = stops->before;
    CpuHistoryCursor history = cpu_history_cursor(ring, ring_mask, *count);
    CpuRun cpu = cpu_run_begin(state);
    while (state->cycles_left >= 0 && !before[uint16_t(cpu.pc)]) {
        cpu_step_recorded(cpu, history.entry);
        cpu_history_advance(&history);
        cpu_step_hook(cpu);
        if (*stops->after) break;
    }
    cpu_run_store(cpu);
    *count = cpu_history_count(&history, *count);
}

CPU_INLINE void cpu_accept_interrupt(CpuState *state, uint16_t vector) {
    bool nmi = vector == CPU_NMI_VECTOR;
    if (!nmi && !(state->run_state & CPU_IFF1)) return; // dropped, not remembered
    CpuRun cpu = cpu_run_begin(state);
    uint8_t run_state = state->run_state & static_cast<uint8_t>(~(CPU_IFF1 | CPU_IFF2));
    if (state->run_state & CPU_IFF1) run_state |= CPU_IFF2;
    if (run_state & CPU_HALTED) {
        cpu.pc++;
        run_state &= static_cast<uint8_t>(~CPU_HALTED);
    }
    state->run_state = run_state;
    cpu_push(cpu, cpu.pc);
    if (nmi)
        cpu.pc = 0x0066;
    else if (run_state & CPU_IM2)
        cpu.pc = cpu_read16(static_cast<uint16_t>(state->i << 8 | (vector & 0xFF)));
    else if (run_state & CPU_IM1)
        cpu.pc = 0x0038;
    else
        cpu.pc = vector;
    cpu_pc_store(cpu);
}
