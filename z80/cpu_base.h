// The unprefixed instruction set. One switch over the opcode, compiled to a
// jump table. Under a DD or FD prefix the opcodes that the prefix does not
// alter run through the same switch with Prefixed = true: they are already
// free (cycles_index holds 0) and their taken branches add nothing either;
// the prefix bytes never reach it in that form.
#pragma once
#include "z80/cpu_cb.h"
#include "z80/cpu_ed.h"
#include "z80/cpu_ops.h"

// Defined in z80/cpu_index.h, which builds on this file.
template <bool UseIY> CPU_INLINE void cpu_index_step(CpuRun &cpu);

// Taken-branch extras on top of the not-taken cost in cycles_base.
constexpr int32_t CPU_EXTRA_JR = 5;
// A Z80 takes 8 T-states for a DJNZ that falls through and 13 for one that jumps.
constexpr int32_t CPU_EXTRA_DJNZ = 5;
// A conditional CALL takes 10 T-states when skipped and 17 when made, the difference being the
// push of the return address.
constexpr int32_t CPU_EXTRA_CALL = 7;
// A conditional RET takes 5 T-states when skipped and 11 when taken.
constexpr int32_t CPU_EXTRA_RET = 6;

// Charges the state's budget directly. In this file `cpu->` reaches the CpuState, while `cpu.a`,
// `cpu.f`, `cpu.hl` and `cpu.pc` are the run's own working copies; using the state's A, F, HL or
// PC here by mistake would read stale values.
template <bool Prefixed> CPU_INLINE void cpu_charge_extra(CpuRun &cpu, int32_t extra) {
    if constexpr (!Prefixed) cpu->cycles_left -= extra;
}

// On entry pc stands on the displacement byte. A jump not taken must still step over it, or the
// displacement would be executed as an opcode.
template <bool Prefixed> CPU_INLINE void cpu_jr_if(CpuRun &cpu, bool taken) {
    if (taken) {
        cpu_charge_extra<Prefixed>(cpu, CPU_EXTRA_JR);
        cpu_jump_relative(cpu);
    } else {
        cpu.pc++;
    }
}

// No extra charge, and so no Prefixed parameter: JP cc costs the same either way. When it is not
// taken, the two address bytes are skipped without being read.
CPU_INLINE void cpu_jp_if(CpuRun &cpu, bool taken) {
    if (taken)
        cpu.pc = cpu_fetch16(cpu);
    else
        cpu.pc = static_cast<uint16_t>(cpu.pc + 2);
}

// The target is fetched before the push so that pc already stands past the operand and is the
// right return address. For CD 34 12 at 0x7B00, 0x7B03 is pushed and pc becomes 0x1234.
CPU_INLINE void cpu_call(CpuRun &cpu) {
    uint16_t target = cpu_fetch16(cpu);
    cpu_push(cpu, cpu.pc);
    cpu.pc = target;
}

// The extra is charged here and not in cpu_call, which the unconditional CALL also uses and whose
// table entry is already its full cost.
template <bool Prefixed> CPU_INLINE void cpu_call_if(CpuRun &cpu, bool taken) {
    if (taken) {
        cpu_charge_extra<Prefixed>(cpu, CPU_EXTRA_CALL);
        cpu_call(cpu);
    } else {
        cpu.pc = static_cast<uint16_t>(cpu.pc + 2);
    }
}

// There is no operand to skip, so a return not taken leaves pc as it is.
template <bool Prefixed> CPU_INLINE void cpu_ret_if(CpuRun &cpu, bool taken) {
    if (taken) {
        cpu_charge_extra<Prefixed>(cpu, CPU_EXTRA_RET);
        cpu.pc = cpu_pop(cpu);
    }
}

// A one-byte call: pc is already past the opcode and is pushed as it stands.
CPU_INLINE void cpu_rst(CpuRun &cpu, uint16_t target) {
    cpu_push(cpu, cpu.pc);
    cpu.pc = target;
}

// HALT: sit on the opcode and give up the rest of the budget. A counter that
// is already below zero stays there, so that a halted processor still ends
// its frame and the hook sees the time pass.
CPU_INLINE void cpu_halt(CpuRun &cpu) {
    // Stepping back puts pc on the HALT byte itself, even after a DD or FD prefix, so the next
    // step runs HALT again, unprefixed and charged.
    cpu.pc--;
    cpu->run_state |= CPU_HALTED;
    // Zero still lets the frame loop go round once more, since it runs while the counter is at
    // least 0; the charge of that next HALT then takes it below.
    if (cpu->cycles_left > 0) cpu->cycles_left = 0;
}

// Works on whole pairs, whether they lie in the state or, like HL, in the run.
CPU_INLINE void cpu_swap(uint16_t &a, uint16_t &b) {
    uint16_t t = a;
    a = b;
    b = t;
}

// Executes the unprefixed opcode op, already fetched and charged.
template <bool Prefixed> CPU_INLINE void cpu_exec_base(CpuRun &cpu, uint8_t op) {
    // On entry pc is just past the opcode, so operand bytes are fetched from pc onward and
    // relative jumps count from there.
    switch (op) {
    case 0x00: break;
    case 0x01: cpu->bc = cpu_fetch16(cpu); break;
    case 0x02: mem_write(cpu->bc, cpu.a); break;
    // The 16-bit INC and DEC change no flags and wrap between 0xFFFF and 0, which uint16_t
    // arithmetic does by itself.
    case 0x03: cpu->bc++; break;
    // The 8-bit forms go through a helper that is given the run because they also set flags; INC
    // and DEC leave the carry alone on a Z80.
    case 0x04: cpu->b = cpu_inc8(cpu, cpu->b); break;
    case 0x05: cpu->b = cpu_dec8(cpu, cpu->b); break;
    case 0x06: cpu->b = cpu_fetch8(cpu); break;
    case 0x07: // RLCA
        // The old bit 7 comes round into bit 0, where the next line picks it up as the carry: 0x81
        // becomes 0x03 with carry set.
        cpu.a = static_cast<uint8_t>(cpu.a << 1 | cpu.a >> 7);
        cpu.f = static_cast<uint8_t>((cpu.f & CPU_KEEP_SZP53) | (cpu.a & FLAG_C));
        break;
    case 0x08: { // EX AF,AF'
        // A and F are held as separate bytes in the run, so the pair is packed and unpacked by
        // helpers and cpu_swap cannot be used.
        uint16_t alt = cpu->af_alt;
        cpu->af_alt = cpu_af(cpu);
        cpu_set_af(cpu, alt);
        break;
    }
    case 0x09: cpu.hl = cpu_add16(cpu, cpu.hl, cpu->bc); break;
    case 0x0A: cpu.a = mem_read(cpu->bc); break;
    case 0x0B: cpu->bc--; break;
    case 0x0C: cpu->c = cpu_inc8(cpu, cpu->c); break;
    case 0x0D: cpu->c = cpu_dec8(cpu, cpu->c); break;
    case 0x0E: cpu->c = cpu_fetch8(cpu); break;
    case 0x0F: // RRCA
        // The flags come first here, the reverse of RLCA: the carry is the old bit 0, which the
        // rotation moves away. 0x01 becomes 0x80 with carry set.
        cpu.f = static_cast<uint8_t>((cpu.f & CPU_KEEP_SZP53) | (cpu.a & FLAG_C));
        cpu.a = static_cast<uint8_t>(cpu.a >> 1 | cpu.a << 7);
        break;

    case 0x10: // DJNZ
        // B is decremented before the test, so a B of 0 wraps to 255 and loops 256 times in all.
        // No flags change.
        if (--cpu->b != 0) {
            cpu_charge_extra<Prefixed>(cpu, CPU_EXTRA_DJNZ);
            cpu_jump_relative(cpu);
        } else {
            cpu.pc++;
        }
        break;
    case 0x11: cpu->de = cpu_fetch16(cpu); break;
    case 0x12: mem_write(cpu->de, cpu.a); break;
    case 0x13: cpu->de++; break;
    case 0x14: cpu->d = cpu_inc8(cpu, cpu->d); break;
    case 0x15: cpu->d = cpu_dec8(cpu, cpu->d); break;
    case 0x16: cpu->d = cpu_fetch8(cpu); break;
    case 0x17: { // RLA
        // The outgoing bit is saved before A is overwritten, and the old carry is read before F
        // is. 0x80 with carry set becomes 0x01, carry set again.
        uint8_t carry = cpu.a >> 7;
        cpu.a = static_cast<uint8_t>(cpu.a << 1 | (cpu.f & FLAG_C));
        cpu.f = static_cast<uint8_t>((cpu.f & CPU_KEEP_SZP53) | carry);
        break;
    }
    // Charges no extra, since the jump is unconditional and the table holds its full cost.
    case 0x18: cpu_jump_relative(cpu); break;
    case 0x19: cpu.hl = cpu_add16(cpu, cpu.hl, cpu->de); break;
    case 0x1A: cpu.a = mem_read(cpu->de); break;
    case 0x1B: cpu->de--; break;
    case 0x1C: cpu->e = cpu_inc8(cpu, cpu->e); break;
    case 0x1D: cpu->e = cpu_dec8(cpu, cpu->e); break;
    case 0x1E: cpu->e = cpu_fetch8(cpu); break;
    case 0x1F: { // RRA
        // The outgoing bit 0 is saved first; the old carry then enters at bit 7.
        uint8_t carry = cpu.a & 1;
        cpu.a = static_cast<uint8_t>(cpu.a >> 1 | (cpu.f & FLAG_C) << 7);
        cpu.f = static_cast<uint8_t>((cpu.f & CPU_KEEP_SZP53) | carry);
        break;
    }

    case 0x20: cpu_jr_if<Prefixed>(cpu, !(cpu.f & FLAG_Z)); break;
    case 0x21: cpu.hl = cpu_fetch16(cpu); break;
    case 0x22: cpu_write16(cpu_fetch16(cpu), cpu.hl); break;
    case 0x23: cpu.hl++; break;
    // HL is kept as one 16-bit value in the run, so its halves are read and replaced through
    // helpers, unlike B, C, D and E, which are bytes in the state.
    case 0x24: cpu_set_h(cpu, cpu_inc8(cpu, cpu_h(cpu))); break;
    case 0x25: cpu_set_h(cpu, cpu_dec8(cpu, cpu_h(cpu))); break;
    case 0x26: cpu_set_h(cpu, cpu_fetch8(cpu)); break;
    case 0x27: // DAA
        // The shifts move each flag to its place in the table index: C (0x01) to 256, H (0x10) to
        // 512 and N (0x02) to 1024. A of 0x3C with H and N set and C clear looks up 60 + 512 +
        // 1024 = 1596. The entry replaces A and F together.
        cpu_set_af(cpu, daa_results[cpu.a | (cpu.f & FLAG_C) << 8 | (cpu.f & FLAG_H) << 5 |
                                    (cpu.f & FLAG_N) << 9]);
        break;
    case 0x28: cpu_jr_if<Prefixed>(cpu, cpu.f & FLAG_Z); break;
    case 0x29: cpu.hl = cpu_add16(cpu, cpu.hl, cpu.hl); break;
    case 0x2A: cpu.hl = cpu_read16(cpu_fetch16(cpu)); break;
    case 0x2B: cpu.hl--; break;
    case 0x2C: cpu_set_l(cpu, cpu_inc8(cpu, cpu_l(cpu))); break;
    case 0x2D: cpu_set_l(cpu, cpu_dec8(cpu, cpu_l(cpu))); break;
    case 0x2E: cpu_set_l(cpu, cpu_fetch8(cpu)); break;
    case 0x2F: // CPL
        cpu.a = static_cast<uint8_t>(~cpu.a);
        cpu.f = static_cast<uint8_t>((cpu.f & (CPU_KEEP_SZP53 | FLAG_C)) | FLAG_H | FLAG_N);
        break;

    case 0x30: cpu_jr_if<Prefixed>(cpu, !(cpu.f & FLAG_C)); break;
    case 0x31: cpu->sp = cpu_fetch16(cpu); break;
    case 0x32: mem_write(cpu_fetch16(cpu), cpu.a); break;
    case 0x33: cpu->sp++; break;
    case 0x34: {
        // INC (HL) makes one read and then one write, in that order, which matters to memory that
        // reacts to accesses.
        uint8_t v = mem_read(cpu.hl);
        mem_write(cpu.hl, cpu_inc8(cpu, v));
        break;
    }
    case 0x35: {
        uint8_t v = mem_read(cpu.hl);
        mem_write(cpu.hl, cpu_dec8(cpu, v));
        break;
    }
    case 0x36: {
        // The operand is fetched before the write, so an instruction that overwrites itself still
        // stores its original value.
        uint8_t n = cpu_fetch8(cpu);
        mem_write(cpu.hl, n);
        break;
    }
    case 0x37: // SCF
        cpu.f = static_cast<uint8_t>((cpu.f & CPU_KEEP_SZP53) | FLAG_C);
        break;
    case 0x38: cpu_jr_if<Prefixed>(cpu, cpu.f & FLAG_C); break;
    case 0x39: cpu.hl = cpu_add16(cpu, cpu.hl, cpu->sp); break;
    case 0x3A: cpu.a = mem_read(cpu_fetch16(cpu)); break;
    case 0x3B: cpu->sp--; break;
    case 0x3C: cpu.a = cpu_inc8(cpu, cpu.a); break;
    case 0x3D: cpu.a = cpu_dec8(cpu, cpu.a); break;
    case 0x3E: cpu.a = cpu_fetch8(cpu); break;
    case 0x3F: // CCF
        // The old carry moves to H (0x01 shifted by 4 is 0x10), and the carry itself is inverted.
        // N is cleared because nothing here sets it.
        cpu.f = static_cast<uint8_t>((cpu.f & CPU_KEEP_SZP53) | (cpu.f & FLAG_C) << 4 |
                                     ((cpu.f & FLAG_C) ^ FLAG_C));
        break;

    // LD r,r' and the ALU rows
    case 0x40: break;
    // Loads change no flags. A register loaded into itself does nothing, but its opcode has
    // already been charged.
    case 0x41: cpu->b = cpu->c; break;
    case 0x42: cpu->b = cpu->d; break;
    case 0x43: cpu->b = cpu->e; break;
    case 0x44: cpu->b = cpu_h(cpu); break;
    case 0x45: cpu->b = cpu_l(cpu); break;
    case 0x46: cpu->b = mem_read(cpu.hl); break;
    case 0x47: cpu->b = cpu.a; break;
    case 0x48: cpu->c = cpu->b; break;
    case 0x49: break;
    case 0x4A: cpu->c = cpu->d; break;
    case 0x4B: cpu->c = cpu->e; break;
    case 0x4C: cpu->c = cpu_h(cpu); break;
    case 0x4D: cpu->c = cpu_l(cpu); break;
    case 0x4E: cpu->c = mem_read(cpu.hl); break;
    case 0x4F: cpu->c = cpu.a; break;
    case 0x50: cpu->d = cpu->b; break;
    case 0x51: cpu->d = cpu->c; break;
    case 0x52: break;
    case 0x53: cpu->d = cpu->e; break;
    case 0x54: cpu->d = cpu_h(cpu); break;
    case 0x55: cpu->d = cpu_l(cpu); break;
    case 0x56: cpu->d = mem_read(cpu.hl); break;
    case 0x57: cpu->d = cpu.a; break;
    case 0x58: cpu->e = cpu->b; break;
    case 0x59: cpu->e = cpu->c; break;
    case 0x5A: cpu->e = cpu->d; break;
    case 0x5B: break;
    case 0x5C: cpu->e = cpu_h(cpu); break;
    case 0x5D: cpu->e = cpu_l(cpu); break;
    case 0x5E: cpu->e = mem_read(cpu.hl); break;
    case 0x5F: cpu->e = cpu.a; break;
    case 0x60: cpu_set_h(cpu, cpu->b); break;
    case 0x61: cpu_set_h(cpu, cpu->c); break;
    case 0x62: cpu_set_h(cpu, cpu->d); break;
    case 0x63: cpu_set_h(cpu, cpu->e); break;
    case 0x64: break;
    case 0x65: cpu_set_h(cpu, cpu_l(cpu)); break;
    case 0x66: cpu_set_h(cpu, mem_read(cpu.hl)); break;
    case 0x67: cpu_set_h(cpu, cpu.a); break;
    case 0x68: cpu_set_l(cpu, cpu->b); break;
    case 0x69: cpu_set_l(cpu, cpu->c); break;
    case 0x6A: cpu_set_l(cpu, cpu->d); break;
    case 0x6B: cpu_set_l(cpu, cpu->e); break;
    case 0x6C: cpu_set_l(cpu, cpu_h(cpu)); break;
    case 0x6D: break;
    case 0x6E: cpu_set_l(cpu, mem_read(cpu.hl)); break;
    case 0x6F: cpu_set_l(cpu, cpu.a); break;
    case 0x70: mem_write(cpu.hl, cpu->b); break;
    case 0x71: mem_write(cpu.hl, cpu->c); break;
    case 0x72: mem_write(cpu.hl, cpu->d); break;
    case 0x73: mem_write(cpu.hl, cpu->e); break;
    case 0x74: mem_write(cpu.hl, cpu_h(cpu)); break;
    case 0x75: mem_write(cpu.hl, cpu_l(cpu)); break;
    case 0x77: mem_write(cpu.hl, cpu.a); break;
    case 0x78: cpu.a = cpu->b; break;
    case 0x79: cpu.a = cpu->c; break;
    case 0x7A: cpu.a = cpu->d; break;
    case 0x7B: cpu.a = cpu->e; break;
    case 0x7C: cpu.a = cpu_h(cpu); break;
    case 0x7D: cpu.a = cpu_l(cpu); break;
    case 0x7E: cpu.a = mem_read(cpu.hl); break;
    case 0x7F: break;
    // The last argument is the carry to add in, fixed at 0 for ADD. The row's operands follow the
    // Z80's usual order: B, C, D, E, H, L, (HL), A.
    case 0x80: cpu_add_a(cpu, cpu->b, 0); break;
    case 0x81: cpu_add_a(cpu, cpu->c, 0); break;
    case 0x82: cpu_add_a(cpu, cpu->d, 0); break;
    case 0x83: cpu_add_a(cpu, cpu->e, 0); break;
    case 0x84: cpu_add_a(cpu, cpu_h(cpu), 0); break;
    case 0x85: cpu_add_a(cpu, cpu_l(cpu), 0); break;
    case 0x86: cpu_add_a(cpu, mem_read(cpu.hl), 0); break;
    case 0x87: cpu_add_a(cpu, cpu.a, 0); break;
    // ADC: FLAG_C is bit 0, so the masked flag is already the 0 or 1 to add.
    case 0x88: cpu_add_a(cpu, cpu->b, cpu.f & FLAG_C); break;
    case 0x89: cpu_add_a(cpu, cpu->c, cpu.f & FLAG_C); break;
    case 0x8A: cpu_add_a(cpu, cpu->d, cpu.f & FLAG_C); break;
    case 0x8B: cpu_add_a(cpu, cpu->e, cpu.f & FLAG_C); break;
    case 0x8C: cpu_add_a(cpu, cpu_h(cpu), cpu.f & FLAG_C); break;
    case 0x8D: cpu_add_a(cpu, cpu_l(cpu), cpu.f & FLAG_C); break;
    case 0x8E: cpu_add_a(cpu, mem_read(cpu.hl), cpu.f & FLAG_C); break;
    case 0x8F: cpu_add_a(cpu, cpu.a, cpu.f & FLAG_C); break;
    // SUB, with no borrow coming in.
    case 0x90: cpu_sub_a(cpu, cpu->b, 0); break;
    case 0x91: cpu_sub_a(cpu, cpu->c, 0); break;
    case 0x92: cpu_sub_a(cpu, cpu->d, 0); break;
    case 0x93: cpu_sub_a(cpu, cpu->e, 0); break;
    case 0x94: cpu_sub_a(cpu, cpu_h(cpu), 0); break;
    case 0x95: cpu_sub_a(cpu, cpu_l(cpu), 0); break;
    case 0x96: cpu_sub_a(cpu, mem_read(cpu.hl), 0); break;
    case 0x97: cpu_sub_a(cpu, cpu.a, 0); break;
    // SBC passes the old carry as the borrow.
    case 0x98: cpu_sub_a(cpu, cpu->b, cpu.f & FLAG_C); break;
    case 0x99: cpu_sub_a(cpu, cpu->c, cpu.f & FLAG_C); break;
    case 0x9A: cpu_sub_a(cpu, cpu->d, cpu.f & FLAG_C); break;
    case 0x9B: cpu_sub_a(cpu, cpu->e, cpu.f & FLAG_C); break;
    case 0x9C: cpu_sub_a(cpu, cpu_h(cpu), cpu.f & FLAG_C); break;
    case 0x9D: cpu_sub_a(cpu, cpu_l(cpu), cpu.f & FLAG_C); break;
    case 0x9E: cpu_sub_a(cpu, mem_read(cpu.hl), cpu.f & FLAG_C); break;
    case 0x9F: cpu_sub_a(cpu, cpu.a, cpu.f & FLAG_C); break;
    case 0xA0: cpu_and_a(cpu, cpu->b); break;
    case 0xA1: cpu_and_a(cpu, cpu->c); break;
    case 0xA2: cpu_and_a(cpu, cpu->d); break;
    case 0xA3: cpu_and_a(cpu, cpu->e); break;
    case 0xA4: cpu_and_a(cpu, cpu_h(cpu)); break;
    case 0xA5: cpu_and_a(cpu, cpu_l(cpu)); break;
    case 0xA6: cpu_and_a(cpu, mem_read(cpu.hl)); break;
    case 0xA7: cpu_and_a(cpu, cpu.a); break;
    case 0xA8: cpu_xor_a(cpu, cpu->b); break;
    case 0xA9: cpu_xor_a(cpu, cpu->c); break;
    case 0xAA: cpu_xor_a(cpu, cpu->d); break;
    case 0xAB: cpu_xor_a(cpu, cpu->e); break;
    case 0xAC: cpu_xor_a(cpu, cpu_h(cpu)); break;
    case 0xAD: cpu_xor_a(cpu, cpu_l(cpu)); break;
    case 0xAE: cpu_xor_a(cpu, mem_read(cpu.hl)); break;
    // A XOR A leaves 0 whatever A held, the usual Z80 way to clear it.
    case 0xAF: cpu_xor_a(cpu, cpu.a); break;
    case 0xB0: cpu_or_a(cpu, cpu->b); break;
    case 0xB1: cpu_or_a(cpu, cpu->c); break;
    case 0xB2: cpu_or_a(cpu, cpu->d); break;
    case 0xB3: cpu_or_a(cpu, cpu->e); break;
    case 0xB4: cpu_or_a(cpu, cpu_h(cpu)); break;
    case 0xB5: cpu_or_a(cpu, cpu_l(cpu)); break;
    case 0xB6: cpu_or_a(cpu, mem_read(cpu.hl)); break;
    case 0xB7: cpu_or_a(cpu, cpu.a); break;
    // CP subtracts only for the flags; A keeps its value.
    case 0xB8: cpu_cp_a(cpu, cpu->b); break;
    case 0xB9: cpu_cp_a(cpu, cpu->c); break;
    case 0xBA: cpu_cp_a(cpu, cpu->d); break;
    case 0xBB: cpu_cp_a(cpu, cpu->e); break;
    case 0xBC: cpu_cp_a(cpu, cpu_h(cpu)); break;
    case 0xBD: cpu_cp_a(cpu, cpu_l(cpu)); break;
    case 0xBE: cpu_cp_a(cpu, mem_read(cpu.hl)); break;
    case 0xBF: cpu_cp_a(cpu, cpu.a); break;

    case 0x76: cpu_halt(cpu); break;

    // The condition parameter is a bool, so a masked flag such as 0x40 counts as true without
    // being shifted down first.
    case 0xC0: cpu_ret_if<Prefixed>(cpu, !(cpu.f & FLAG_Z)); break;
    case 0xC1: cpu->bc = cpu_pop(cpu); break;
    case 0xC2: cpu_jp_if(cpu, !(cpu.f & FLAG_Z)); break;
    case 0xC3: cpu.pc = cpu_fetch16(cpu); break;
    case 0xC4: cpu_call_if<Prefixed>(cpu, !(cpu.f & FLAG_Z)); break;
    case 0xC5: cpu_push(cpu, cpu->bc); break;
    case 0xC6: cpu_add_a(cpu, cpu_fetch8(cpu), 0); break;
    case 0xC7: cpu_rst(cpu, 0x00); break;
    case 0xC8: cpu_ret_if<Prefixed>(cpu, cpu.f & FLAG_Z); break;
    case 0xC9: cpu.pc = cpu_pop(cpu); break;
    case 0xCA: cpu_jp_if(cpu, cpu.f & FLAG_Z); break;
    case 0xCB:
        // Compiled out of the prefixed form, where CB after DD or FD belongs to the indexed bit
        // instructions and has its own executor.
        if constexpr (!Prefixed) cpu_cb_step(cpu);
        break;
    case 0xCC: cpu_call_if<Prefixed>(cpu, cpu.f & FLAG_Z); break;
    case 0xCD: cpu_call(cpu); break;
    case 0xCE: cpu_add_a(cpu, cpu_fetch8(cpu), cpu.f & FLAG_C); break;
    case 0xCF: cpu_rst(cpu, 0x08); break;

    case 0xD0: cpu_ret_if<Prefixed>(cpu, !(cpu.f & FLAG_C)); break;
    case 0xD1: cpu->de = cpu_pop(cpu); break;
    case 0xD2: cpu_jp_if(cpu, !(cpu.f & FLAG_C)); break;
    case 0xD3: {
        // The port number follows the opcode; the bus takes only these 8 bits.
        uint8_t port = cpu_fetch8(cpu);
        port_out(port, cpu.a);
        break;
    }
    case 0xD4: cpu_call_if<Prefixed>(cpu, !(cpu.f & FLAG_C)); break;
    case 0xD5: cpu_push(cpu, cpu->de); break;
    case 0xD6: cpu_sub_a(cpu, cpu_fetch8(cpu), 0); break;
    case 0xD7: cpu_rst(cpu, 0x10); break;
    case 0xD8: cpu_ret_if<Prefixed>(cpu, cpu.f & FLAG_C); break;
    case 0xD9:
        // EXX exchanges three pairs and leaves AF to EX AF,AF'. BC and DE are swapped within the
        // state, HL between the run and the state.
        cpu_swap(cpu->bc, cpu->bc_alt);
        cpu_swap(cpu->de, cpu->de_alt);
        cpu_swap(cpu.hl, cpu->hl_alt);
        break;
    case 0xDA: cpu_jp_if(cpu, cpu.f & FLAG_C); break;
    case 0xDB: {
        uint8_t port = cpu_fetch8(cpu);
        // This form of IN leaves the flags alone.
        cpu.a = port_in(port);
        break;
    }
    case 0xDC: cpu_call_if<Prefixed>(cpu, cpu.f & FLAG_C); break;
    case 0xDD:
        // The false argument selects IX. The condition also keeps the prefixed switch from calling
        // back into the index step that runs it.
        if constexpr (!Prefixed) cpu_index_step<false>(cpu);
        break;
    case 0xDE: cpu_sub_a(cpu, cpu_fetch8(cpu), cpu.f & FLAG_C); break;
    case 0xDF: cpu_rst(cpu, 0x18); break;

    case 0xE0: cpu_ret_if<Prefixed>(cpu, !(cpu.f & FLAG_PV)); break;
    case 0xE1: cpu.hl = cpu_pop(cpu); break;
    case 0xE2: cpu_jp_if(cpu, !(cpu.f & FLAG_PV)); break;
    case 0xE3: { // EX (SP),HL
        // Low byte first, then the byte above, with the address wrapping from 0xFFFF to 0. HL is
        // replaced last because both writes need its old halves. With HL at 0x1234 and 78 56 on
        // the stack, HL becomes 0x5678 and the stack holds 34 12; SP does not move.
        uint8_t low = mem_read(cpu->sp);
        mem_write(cpu->sp, cpu_l(cpu));
        uint16_t above = static_cast<uint16_t>(cpu->sp + 1);
        uint8_t high = mem_read(above);
        mem_write(above, cpu_h(cpu));
        cpu.hl = static_cast<uint16_t>(high << 8 | low);
        break;
    }
    case 0xE4: cpu_call_if<Prefixed>(cpu, !(cpu.f & FLAG_PV)); break;
    case 0xE5: cpu_push(cpu, cpu.hl); break;
    case 0xE6: cpu_and_a(cpu, cpu_fetch8(cpu)); break;
    case 0xE7: cpu_rst(cpu, 0x20); break;
    case 0xE8: cpu_ret_if<Prefixed>(cpu, cpu.f & FLAG_PV); break;
    // Written JP (HL), but the jump goes to the value of HL; memory is not read.
    case 0xE9: cpu.pc = cpu.hl; break;
    case 0xEA: cpu_jp_if(cpu, cpu.f & FLAG_PV); break;
    case 0xEB: cpu_swap(cpu->de, cpu.hl); break;
    case 0xEC: cpu_call_if<Prefixed>(cpu, cpu.f & FLAG_PV); break;
    case 0xED:
        if constexpr (!Prefixed) cpu_ed_step(cpu);
        break;
    case 0xEE: cpu_xor_a(cpu, cpu_fetch8(cpu)); break;
    case 0xEF: cpu_rst(cpu, 0x28); break;

    case 0xF0: cpu_ret_if<Prefixed>(cpu, !(cpu.f & FLAG_S)); break;
    // F is replaced whole, so a program can set flags by pushing a chosen value and popping it
    // here.
    case 0xF1: cpu_set_af(cpu, cpu_pop(cpu)); break;
    case 0xF2: cpu_jp_if(cpu, !(cpu.f & FLAG_S)); break;
    case 0xF3: cpu->run_state &= static_cast<uint8_t>(~CPU_IFF1); break;
    case 0xF4: cpu_call_if<Prefixed>(cpu, !(cpu.f & FLAG_S)); break;
    case 0xF5: cpu_push(cpu, cpu_af(cpu)); break;
    case 0xF6: cpu_or_a(cpu, cpu_fetch8(cpu)); break;
    case 0xF7: cpu_rst(cpu, 0x30); break;
    case 0xF8: cpu_ret_if<Prefixed>(cpu, cpu.f & FLAG_S); break;
    case 0xF9: cpu->sp = cpu.hl; break;
    case 0xFA: cpu_jp_if(cpu, cpu.f & FLAG_S); break;
    // EI acts at once: the hook that follows this very instruction already sees the bit set.
    case 0xFB: cpu->run_state |= CPU_IFF1; break;
    case 0xFC: cpu_call_if<Prefixed>(cpu, cpu.f & FLAG_S); break;
    case 0xFD:
        // The true argument selects IY.
        if constexpr (!Prefixed) cpu_index_step<true>(cpu);
        break;
    case 0xFE: cpu_cp_a(cpu, cpu_fetch8(cpu)); break;
    case 0xFF: cpu_rst(cpu, 0x38); break;
    }
}
