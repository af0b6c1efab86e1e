// The ED set: I/O on port C, 16-bit arithmetic with carry, the interrupt
// instructions, RRD/RLD and the block instructions. Everything is inline
// so that the run loop keeps its state in registers across it.
#pragma once
#include "z80/cpu_ops.h"

// Per-iteration cost of a repeating block instruction, and what the
// finishing iteration gives back.
constexpr int32_t CPU_BLOCK_ITERATION = 21;
constexpr int32_t CPU_BLOCK_LAST_REFUND = 5;

// Register pair field of the ED 16-bit instructions: BC, DE, HL, SP. By
// value, so that HL stays in the loop's local.
CPU_INLINE uint16_t cpu_pair(const CpuRun &cpu, unsigned p) {
    switch (p & 3) {
    case 0: return cpu->bc;
    case 1: return cpu->de;
    case 2: return cpu.hl;
    default: return cpu->sp;
    }
}

CPU_INLINE void cpu_pair_set(CpuRun &cpu, unsigned p, uint16_t v) {
    switch (p & 3) {
    case 0: cpu->bc = v; break;
    case 1: cpu->de = v; break;
    case 2: cpu.hl = v; break;
    default: cpu->sp = v; break;
    }
}

CPU_INLINE uint8_t cpu_in_c(CpuRun &cpu) {
    uint8_t v = port_in(cpu->c);
    cpu.f = static_cast<uint8_t>((cpu.f & FLAG_C) | flags_szp[v]);
    return v;
}

// One transfer of LDI/LDD (step = +1 or -1); the flags are set by the caller.
CPU_INLINE void cpu_ld_block_once(CpuRun &cpu, int step) {
    uint8_t v = mem_read(cpu.hl);
    cpu.hl = static_cast<uint16_t>(cpu.hl + step);
    mem_write(cpu->de, v);
    cpu->de = static_cast<uint16_t>(cpu->de + step);
    cpu->bc--;
}

// One compare of CPI/CPD; returns A - v and sets S, Z, H, N (P/V clear).
CPU_INLINE uint8_t cpu_cp_block_once(CpuRun &cpu, int step) {
    uint8_t v = mem_read(cpu.hl);
    cpu.hl = static_cast<uint16_t>(cpu.hl + step);
    cpu->bc--;
    uint8_t r = static_cast<uint8_t>(cpu.a - v);
    cpu.f =
        static_cast<uint8_t>((cpu.f & FLAG_C) | flags_sz[r] | ((cpu.a ^ v ^ r) & FLAG_H) | FLAG_N);
    return r;
}

CPU_INLINE void cpu_in_block_once(CpuRun &cpu, int step) {
    uint8_t v = port_in(cpu->c);
    mem_write(cpu.hl, v);
    cpu.hl = static_cast<uint16_t>(cpu.hl + step);
    cpu->b--;
}

CPU_INLINE void cpu_out_block_once(CpuRun &cpu, int step) {
    uint8_t v = mem_read(cpu.hl);
    cpu.hl = static_cast<uint16_t>(cpu.hl + step);
    port_out(cpu->c, v);
    cpu->b--;
}

CPU_INLINE uint8_t cpu_io_block_flags(const CpuRun &cpu) {
    return static_cast<uint8_t>(FLAG_N | (cpu->b == 0 ? FLAG_Z : 0));
}

// The repeating forms run as many iterations as the budget allows. An early
// stop puts pc back on the ED prefix so that the next step carries on.
CPU_INLINE bool cpu_block_continue(CpuRun &cpu) {
    cpu->cycles_left -= CPU_BLOCK_ITERATION;
    return cpu->cycles_left > 0;
}

CPU_INLINE void cpu_ldir(CpuRun &cpu, int step) {
    for (;;) {
        cpu_ld_block_once(cpu, step);
        bool more = cpu_block_continue(cpu);
        if (cpu->bc == 0) {
            cpu->cycles_left += CPU_BLOCK_LAST_REFUND;
            cpu.f &= FLAG_S | FLAG_Z | FLAG_5 | FLAG_3 | FLAG_C;
            return;
        }
        if (!more) {
            cpu.pc = static_cast<uint16_t>(cpu.pc - 2);
            cpu.f = static_cast<uint8_t>((cpu.f & (FLAG_S | FLAG_Z | FLAG_5 | FLAG_3 | FLAG_C)) |
                                         FLAG_PV);
            return;
        }
    }
}

CPU_INLINE void cpu_cpir(CpuRun &cpu, int step) {
    for (;;) {
        uint8_t r = cpu_cp_block_once(cpu, step);
        bool more = cpu_block_continue(cpu);
        if (cpu->bc == 0) { // flags of the compare, P/V clear
            cpu->cycles_left += CPU_BLOCK_LAST_REFUND;
            return;
        }
        if (r == 0) {
            cpu->cycles_left += CPU_BLOCK_LAST_REFUND;
            cpu.f = static_cast<uint8_t>((cpu.f & FLAG_C) | FLAG_Z | FLAG_PV | FLAG_N);
            return;
        }
        if (!more) {
            cpu.pc = static_cast<uint16_t>(cpu.pc - 2);
            cpu.f |= FLAG_PV;
            return;
        }
    }
}

template <bool In> CPU_INLINE void cpu_io_repeat(CpuRun &cpu, int step) {
    for (;;) {
        if constexpr (In)
            cpu_in_block_once(cpu, step);
        else
            cpu_out_block_once(cpu, step);
        bool more = cpu_block_continue(cpu);
        if (cpu->b == 0) {
            cpu->cycles_left += CPU_BLOCK_LAST_REFUND;
            cpu.f = FLAG_Z | FLAG_N;
            return;
        }
        if (!more) {
            cpu.pc = static_cast<uint16_t>(cpu.pc - 2);
            cpu.f = FLAG_N;
            return;
        }
    }
}

CPU_INLINE void cpu_ed_step(CpuRun &cpu) {
    uint8_t op = mem_read(cpu.pc++);
    cpu->cycles_left -= cycles_ed[op];
    unsigned p = (op >> 4) & 3;
    switch (op) {
    case 0x40: cpu->b = cpu_in_c(cpu); break;
    case 0x48: cpu->c = cpu_in_c(cpu); break;
    case 0x50: cpu->d = cpu_in_c(cpu); break;
    case 0x58: cpu->e = cpu_in_c(cpu); break;
    case 0x60: cpu_set_h(cpu, cpu_in_c(cpu)); break;
    case 0x68: cpu_set_l(cpu, cpu_in_c(cpu)); break;
    case 0x70: cpu_in_c(cpu); break; // IN (C): flags only
    case 0x78: cpu.a = cpu_in_c(cpu); break;

    case 0x41: port_out(cpu->c, cpu->b); break;
    case 0x49: port_out(cpu->c, cpu->c); break;
    case 0x51: port_out(cpu->c, cpu->d); break;
    case 0x59: port_out(cpu->c, cpu->e); break;
    case 0x61: port_out(cpu->c, cpu_h(cpu)); break;
    case 0x69: port_out(cpu->c, cpu_l(cpu)); break;
    case 0x79: port_out(cpu->c, cpu.a); break;

    case 0x42:
    case 0x52:
    case 0x62:
    case 0x72: cpu_sbc_hl(cpu, cpu_pair(cpu, p)); break;
    case 0x4A:
    case 0x5A:
    case 0x6A:
    case 0x7A: cpu_adc_hl(cpu, cpu_pair(cpu, p)); break;
    case 0x43:
    case 0x53:
    case 0x63:
    case 0x73: cpu_write16(cpu_fetch16(cpu), cpu_pair(cpu, p)); break;
    case 0x4B:
    case 0x5B:
    case 0x6B:
    case 0x7B: cpu_pair_set(cpu, p, cpu_read16(cpu_fetch16(cpu))); break;

    case 0x44: { // NEG
        uint8_t old = cpu.a;
        cpu.a = static_cast<uint8_t>(0 - old);
        cpu.f =
            static_cast<uint8_t>(flags_sz[cpu.a] | ((old ^ cpu.a) & FLAG_H) |
                                 (old == 0x80 ? FLAG_PV : 0) | FLAG_N | (old != 0 ? FLAG_C : 0));
        break;
    }
    case 0x45: // RETN
        cpu->run_state = static_cast<uint8_t>((cpu->run_state & ~CPU_IFF1) |
                                              ((cpu->run_state & CPU_IFF2) ? CPU_IFF1 : 0));
        cpu.pc = cpu_pop(cpu);
        break;
    case 0x4D: cpu.pc = cpu_pop(cpu); break; // RETI
    case 0x46: cpu->run_state &= static_cast<uint8_t>(~(CPU_IM1 | CPU_IM2)); break;
    case 0x56:
        cpu->run_state = static_cast<uint8_t>((cpu->run_state & ~(CPU_IM1 | CPU_IM2)) | CPU_IM1);
        break;
    case 0x5E:
        cpu->run_state = static_cast<uint8_t>((cpu->run_state & ~(CPU_IM1 | CPU_IM2)) | CPU_IM2);
        break;
    case 0x47: cpu->i = cpu.a; break;
    case 0x4F: break; // LD R,A: there is no R register
    case 0x57:        // LD A,I
        cpu.a = cpu->i;
        cpu.f = static_cast<uint8_t>((cpu.f & FLAG_C) | flags_sz[cpu.a] |
                                     ((cpu->run_state & CPU_IFF1) ? FLAG_PV : 0));
        break;
    case 0x5F: // LD A,R: a stand-in that changes as time goes on
        cpu.a = static_cast<uint8_t>(0u - static_cast<uint32_t>(cpu->cycles_left));
        cpu.f = static_cast<uint8_t>((cpu.f & FLAG_C) | flags_sz[cpu.a] |
                                     ((cpu->run_state & CPU_IFF1) ? FLAG_PV : 0));
        break;
    case 0x67: { // RRD
        uint8_t v = mem_read(cpu.hl);
        mem_write(cpu.hl, static_cast<uint8_t>(cpu.a << 4 | v >> 4));
        cpu.a = static_cast<uint8_t>((cpu.a & 0xF0) | (v & 0x0F));
        cpu.f = static_cast<uint8_t>((cpu.f & FLAG_C) | flags_szp[cpu.a]);
        break;
    }
    case 0x6F: { // RLD
        uint8_t v = mem_read(cpu.hl);
        mem_write(cpu.hl, static_cast<uint8_t>(v << 4 | (cpu.a & 0x0F)));
        cpu.a = static_cast<uint8_t>((cpu.a & 0xF0) | (v >> 4));
        cpu.f = static_cast<uint8_t>((cpu.f & FLAG_C) | flags_szp[cpu.a]);
        break;
    }

    case 0xA0:
    case 0xA8:
        cpu_ld_block_once(cpu, op == 0xA0 ? 1 : -1);
        cpu.f = static_cast<uint8_t>((cpu.f & (FLAG_S | FLAG_Z | FLAG_5 | FLAG_3 | FLAG_C)) |
                                     (cpu->bc != 0 ? FLAG_PV : 0));
        break;
    case 0xA1:
    case 0xA9:
        cpu_cp_block_once(cpu, op == 0xA1 ? 1 : -1);
        if (cpu->bc != 0) cpu.f |= FLAG_PV;
        break;
    case 0xA2:
    case 0xAA:
        cpu_in_block_once(cpu, op == 0xA2 ? 1 : -1);
        cpu.f = cpu_io_block_flags(cpu);
        break;
    case 0xA3:
    case 0xAB:
        cpu_out_block_once(cpu, op == 0xA3 ? 1 : -1);
        cpu.f = cpu_io_block_flags(cpu);
        break;

    case 0xB0: cpu_ldir(cpu, 1); break;
    case 0xB8: cpu_ldir(cpu, -1); break;
    case 0xB1: cpu_cpir(cpu, 1); break;
    case 0xB9: cpu_cpir(cpu, -1); break;
    case 0xB2: cpu_io_repeat<true>(cpu, 1); break;
    case 0xBA: cpu_io_repeat<true>(cpu, -1); break;
    case 0xB3: cpu_io_repeat<false>(cpu, 1); break;
    case 0xBB: cpu_io_repeat<false>(cpu, -1); break;

    case 0xED: cpu.pc--; break; // ED ED: the second ED starts the next step
    case 0xFE:
        cpu_run_store(cpu);
        cpu_trap_hook(cpu.state);
        cpu_run_load(cpu);
        break;
    default: break; // undefined and duplicate opcodes do nothing
    }
}
