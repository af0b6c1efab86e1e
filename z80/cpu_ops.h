// Building blocks shared by the executors: operand fetches, stack, ALU and
// rotates. Everything is forced inline so that each opcode handler compiles
// to straight-line code around the bus calls.
#pragma once
#include "z80/bus.h"
#include "z80/cpu.h"

#define CPU_INLINE inline __attribute__((always_inline))

// The processor as the step loops work on it: the state, with the PC, A, F
// and HL held apart in locals of the loop. The chains that run from one
// instruction into the next (PC, opcode, jump; A and F through the
// arithmetic; HL through the pointer steps) then stay in registers; through
// the state they would go through memory on every instruction, since the
// calls and byte stores in the loop keep the compiler from holding any field
// of the state in a register. Every other register is reached through ->.
//
// The state's copies are brought up to date where something out of line may
// look: the PC before the budget hook, which may accept an interrupt and so
// move it (cpu_pc_load takes it back); all of them before the trap hook,
// which may change anything, and when a run or step returns. The budget hook
// and the bus callbacks look at no other register.
struct CpuRun {
    CpuState *state;
    uint32_t pc; // wraps at 16 bits where it is used
    uint8_t a, f;
    uint16_t hl;
    CpuState *operator->() const { return state; }
};

CPU_INLINE CpuRun cpu_run_begin(CpuState *state) {
    return CpuRun{state, state->pc, state->a, state->f, state->hl};
}

CPU_INLINE void cpu_pc_store(CpuRun &cpu) {
    cpu.state->pc = static_cast<uint16_t>(cpu.pc);
}

CPU_INLINE void cpu_run_store(CpuRun &cpu) {
    cpu.state->pc = static_cast<uint16_t>(cpu.pc);
    cpu.state->a = cpu.a;
    cpu.state->f = cpu.f;
    cpu.state->hl = cpu.hl;
}

// After the budget hook, which may move the PC (an accepted interrupt) but
// leaves the other registers alone.
CPU_INLINE void cpu_pc_load(CpuRun &cpu) {
    cpu.pc = cpu.state->pc;
}

// After the trap hook, which may change anything.
CPU_INLINE void cpu_run_load(CpuRun &cpu) {
    cpu.pc = cpu.state->pc;
    cpu.a = cpu.state->a;
    cpu.f = cpu.state->f;
    cpu.hl = cpu.state->hl;
}

CPU_INLINE uint8_t cpu_h(const CpuRun &cpu) {
    return static_cast<uint8_t>(cpu.hl >> 8);
}

CPU_INLINE uint8_t cpu_l(const CpuRun &cpu) {
    return static_cast<uint8_t>(cpu.hl);
}

CPU_INLINE void cpu_set_h(CpuRun &cpu, uint8_t h) {
    cpu.hl = static_cast<uint16_t>(h << 8 | (cpu.hl & 0xFF));
}

CPU_INLINE void cpu_set_l(CpuRun &cpu, uint8_t l) {
    cpu.hl = static_cast<uint16_t>((cpu.hl & 0xFF00) | l);
}

CPU_INLINE uint16_t cpu_af(const CpuRun &cpu) {
    return static_cast<uint16_t>(cpu.a << 8 | cpu.f);
}

CPU_INLINE void cpu_set_af(CpuRun &cpu, uint16_t af) {
    cpu.a = static_cast<uint8_t>(af >> 8);
    cpu.f = static_cast<uint8_t>(af);
}

// Flags that the masked instructions (rotates of A, ADD rr, BIT, ...) keep.
constexpr uint8_t CPU_KEEP_SZP53 = FLAG_S | FLAG_Z | FLAG_PV | FLAG_5 | FLAG_3;

CPU_INLINE uint8_t cpu_fetch8(CpuRun &cpu) {
    return mem_read(cpu.pc++);
}

CPU_INLINE uint16_t cpu_fetch16(CpuRun &cpu) {
    uint8_t low = mem_read(cpu.pc++);
    uint8_t high = mem_read(cpu.pc++);
    return static_cast<uint16_t>(high << 8 | low);
}

CPU_INLINE uint16_t cpu_read16(uint16_t address) {
    uint8_t low = mem_read(address);
    uint8_t high = mem_read(static_cast<uint16_t>(address + 1));
    return static_cast<uint16_t>(high << 8 | low);
}

CPU_INLINE void cpu_write16(uint16_t address, uint16_t value) {
    mem_write(address, static_cast<uint8_t>(value));
    mem_write(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

CPU_INLINE void cpu_push(CpuRun &cpu, uint16_t value) {
    mem_write(--cpu->sp, static_cast<uint8_t>(value >> 8));
    mem_write(--cpu->sp, static_cast<uint8_t>(value));
}

CPU_INLINE uint16_t cpu_pop(CpuRun &cpu) {
    uint8_t low = mem_read(cpu->sp++);
    uint8_t high = mem_read(cpu->sp++);
    return static_cast<uint16_t>(high << 8 | low);
}

// Register field r (0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A); 6, the memory
// operand, is handled by the callers.
// By value, so that A stays in the loop's local.
CPU_INLINE uint8_t cpu_reg8(const CpuRun &cpu, unsigned r) {
    switch (r & 7) {
    case 0: return cpu->b;
    case 1: return cpu->c;
    case 2: return cpu->d;
    case 3: return cpu->e;
    case 4: return cpu_h(cpu);
    case 5: return cpu_l(cpu);
    default: return cpu.a;
    }
}

CPU_INLINE void cpu_reg8_set(CpuRun &cpu, unsigned r, uint8_t v) {
    switch (r & 7) {
    case 0: cpu->b = v; break;
    case 1: cpu->c = v; break;
    case 2: cpu->d = v; break;
    case 3: cpu->e = v; break;
    case 4: cpu_set_h(cpu, v); break;
    case 5: cpu_set_l(cpu, v); break;
    default: cpu.a = v; break;
    }
}

// Condition field cc: NZ, Z, NC, C, PO, PE, P, M.
CPU_INLINE bool cpu_condition(const CpuRun &cpu, unsigned cc) {
    static constexpr uint8_t mask[4] = {FLAG_Z, FLAG_C, FLAG_PV, FLAG_S};
    bool set = (cpu.f & mask[cc >> 1]) != 0;
    return (cc & 1) ? set : !set;
}

// Relative jump: the displacement byte is at pc.
CPU_INLINE void cpu_jump_relative(CpuRun &cpu) {
    int8_t e = static_cast<int8_t>(mem_read(cpu.pc));
    cpu.pc = static_cast<uint16_t>(cpu.pc + 1 + e);
}

// ---- 8-bit arithmetic and logic; bits 5 and 3 always end up clear ----

CPU_INLINE void cpu_add_a(CpuRun &cpu, uint8_t v, unsigned carry) {
    unsigned a = cpu.a, r = a + v + carry;
    uint8_t res = static_cast<uint8_t>(r);
    cpu.f = static_cast<uint8_t>(flags_sz[res] | ((a ^ v ^ r) & FLAG_H) |
                                 (((a ^ ~v) & (a ^ r) & 0x80) >> 5) | (r >> 8));
    cpu.a = res;
}

// Returns A - v - carry and sets the flags of SUB/SBC/CP.
CPU_INLINE uint8_t cpu_sub_flags(CpuRun &cpu, uint8_t v, unsigned carry) {
    unsigned a = cpu.a, r = a - v - carry;
    uint8_t res = static_cast<uint8_t>(r);
    cpu.f = static_cast<uint8_t>(flags_sz[res] | ((a ^ v ^ r) & FLAG_H) |
                                 (((a ^ v) & (a ^ r) & 0x80) >> 5) | FLAG_N | ((r >> 8) & 1));
    return res;
}

CPU_INLINE void cpu_sub_a(CpuRun &cpu, uint8_t v, unsigned carry) {
    cpu.a = cpu_sub_flags(cpu, v, carry);
}

CPU_INLINE void cpu_and_a(CpuRun &cpu, uint8_t v) {
    cpu.a &= v;
    cpu.f = flags_szp[cpu.a] | FLAG_H;
}

CPU_INLINE void cpu_xor_a(CpuRun &cpu, uint8_t v) {
    cpu.a ^= v;
    cpu.f = flags_szp[cpu.a];
}

CPU_INLINE void cpu_or_a(CpuRun &cpu, uint8_t v) {
    cpu.a |= v;
    cpu.f = flags_szp[cpu.a];
}

CPU_INLINE void cpu_cp_a(CpuRun &cpu, uint8_t v) {
    cpu_sub_flags(cpu, v, 0);
}

// The eight operations of rows 80-BF and of the immediate forms, by bits 5-3.
CPU_INLINE void cpu_alu(CpuRun &cpu, unsigned operation, uint8_t v) {
    switch (operation & 7) {
    case 0: cpu_add_a(cpu, v, 0); break;
    case 1: cpu_add_a(cpu, v, cpu.f & FLAG_C); break;
    case 2: cpu_sub_a(cpu, v, 0); break;
    case 3: cpu_sub_a(cpu, v, cpu.f & FLAG_C); break;
    case 4: cpu_and_a(cpu, v); break;
    case 5: cpu_xor_a(cpu, v); break;
    case 6: cpu_or_a(cpu, v); break;
    default: cpu_cp_a(cpu, v); break;
    }
}

CPU_INLINE uint8_t cpu_inc8(CpuRun &cpu, uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v + 1);
    cpu.f = static_cast<uint8_t>((cpu.f & FLAG_C) | flags_sz[r] | ((r & 0x0F) == 0 ? FLAG_H : 0) |
                                 (r == 0x80 ? FLAG_PV : 0));
    return r;
}

CPU_INLINE uint8_t cpu_dec8(CpuRun &cpu, uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v - 1);
    cpu.f = static_cast<uint8_t>((cpu.f & FLAG_C) | flags_sz[r] | FLAG_N |
                                 ((r & 0x0F) == 0x0F ? FLAG_H : 0) | (r == 0x7F ? FLAG_PV : 0));
    return r;
}

// ---- 16-bit arithmetic ----

CPU_INLINE uint16_t cpu_add16(CpuRun &cpu, uint16_t a, uint16_t v) {
    unsigned r = unsigned{a} + v;
    cpu.f =
        static_cast<uint8_t>((cpu.f & CPU_KEEP_SZP53) | (((a ^ v ^ r) >> 8) & FLAG_H) | (r >> 16));
    return static_cast<uint16_t>(r);
}

CPU_INLINE void cpu_adc_hl(CpuRun &cpu, uint16_t v) {
    unsigned a = cpu.hl, r = a + v + (cpu.f & FLAG_C);
    uint16_t res = static_cast<uint16_t>(r);
    cpu.f = static_cast<uint8_t>(((res >> 8) & FLAG_S) | (res == 0 ? FLAG_Z : 0) |
                                 (((a ^ v ^ r) >> 8) & FLAG_H) |
                                 (((a ^ ~unsigned{v}) & (a ^ r) & 0x8000) >> 13) | (r >> 16));
    cpu.hl = res;
}

CPU_INLINE void cpu_sbc_hl(CpuRun &cpu, uint16_t v) {
    unsigned a = cpu.hl, r = a - v - (cpu.f & FLAG_C);
    uint16_t res = static_cast<uint16_t>(r);
    cpu.f = static_cast<uint8_t>(((res >> 8) & FLAG_S) | (res == 0 ? FLAG_Z : 0) |
                                 (((a ^ v ^ r) >> 8) & FLAG_H) |
                                 (((a ^ v) & (a ^ r) & 0x8000) >> 13) | FLAG_N | ((r >> 16) & 1));
    cpu.hl = res;
}

// ---- rotates and shifts ----

// The CB rotate/shift selected by bits 5-3 of the opcode; F is built anew.
CPU_INLINE uint8_t cpu_rotate(CpuRun &cpu, unsigned operation, uint8_t v) {
    unsigned r, carry;
    switch (operation & 7) {
    case 0: r = (v << 1) | (v >> 7), carry = v >> 7; break;               // RLC
    case 1: r = (v >> 1) | (v << 7), carry = v & 1; break;                // RRC
    case 2: r = (v << 1) | (cpu.f & FLAG_C), carry = v >> 7; break;       // RL
    case 3: r = (v >> 1) | ((cpu.f & FLAG_C) << 7), carry = v & 1; break; // RR
    case 4: r = v << 1, carry = v >> 7; break;                            // SLA
    case 5: r = (v >> 1) | (v & 0x80), carry = v & 1; break;              // SRA
    case 6: r = (v << 1) | 1, carry = v >> 7; break;                      // SLL
    default: r = v >> 1, carry = v & 1; break;                            // SRL
    }
    uint8_t res = static_cast<uint8_t>(r);
    cpu.f = static_cast<uint8_t>(flags_szp[res] | carry);
    return res;
}

// BIT: S, P/V, bits 5 and 3 and C are kept; Z from the bit, H set, N clear.
CPU_INLINE void cpu_bit(CpuRun &cpu, unsigned bit, uint8_t v) {
    cpu.f = static_cast<uint8_t>((cpu.f & (FLAG_S | FLAG_PV | FLAG_5 | FLAG_3 | FLAG_C)) | FLAG_H |
                                 ((v >> bit) & 1 ? 0 : FLAG_Z));
}
