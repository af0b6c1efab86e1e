// The DD and FD sets (IX or IY in place of HL) and the DD CB / FD CB set.
// Inline so that the run loop keeps its state in registers across them.
#pragma once
#include "z80/cpu_base.h"

// Reads the displacement at pc and forms the operand address.
CPU_INLINE uint16_t cpu_index_address(CpuRun &cpu, uint16_t xy) {
    // The displacement is signed, and the sum wraps at 16 bits: xy 0x0005 with byte 0xF6 (-10)
    // gives 0xFFFB. Each call moves pc on by one, so an instruction must form its address only
    // once.
    int8_t d = static_cast<int8_t>(mem_read(cpu.pc++));
    return static_cast<uint16_t>(xy + d);
}

// Gives a reference into the state, so that callers read and write the chosen register through one
// name. The choice is made at compile time and costs no branch.
template <bool UseIY> CPU_INLINE uint16_t &cpu_index_pair(CpuRun &cpu) {
    if constexpr (UseIY)
        return cpu->iy;
    else
        return cpu->ix;
}
template <bool UseIY> CPU_INLINE uint8_t &cpu_index_high(CpuRun &cpu) {
    if constexpr (UseIY)
        return cpu->iyh;
    else
        return cpu->ixh;
}
template <bool UseIY> CPU_INLINE uint8_t &cpu_index_low(CpuRun &cpu) {
    if constexpr (UseIY)
        return cpu->iyl;
    else
        return cpu->ixl;
}

template <bool UseIY> CPU_INLINE void cpu_index_cb_step(CpuRun &cpu) {
    // The displacement comes before the opcode here (DD CB d op), so pc must stand on it at entry
    // and the address has to be formed before op is read.
    uint16_t address = cpu_index_address(cpu, cpu_index_pair<UseIY>(cpu));
    uint8_t op = mem_read(cpu.pc++);
    // When cpu_index_step leads here, this comes on top of the cycles_index entry it has already
    // charged for 0xCB.
    cpu->cycles_left -= cycles_index_cb[op];
    unsigned x = op >> 6, y = (op >> 3) & 7;
    if (x == 1) { // BIT y,(XY+d) whatever the register field
        cpu_bit(cpu, y, mem_read(address));
        return;
    }
    // By now pc is past the whole instruction and its cycles are charged, so such a form passes
    // with memory, registers and flags unchanged.
    if ((op & 7) != 6) return; // the register-copying forms are not carried out
    // From here on it is read, modify, write at one address. For op 0x9E, x is 2 and y is 3, so
    // bit 3 is cleared and 0xFF becomes 0xF7.
    uint8_t v = mem_read(address);
    uint8_t result;
    if (x == 0)
        result = cpu_rotate(cpu, y, v);
    else if (x == 2)
        result = static_cast<uint8_t>(v & ~(1u << y));
    else
        result = static_cast<uint8_t>(v | (1u << y));
    mem_write(address, result);
}

// Expects pc just after the DD or FD prefix. Carries out the opcodes that the prefix changes and
// passes the rest to cpu_exec_base.
template <bool UseIY> CPU_INLINE void cpu_index_step(CpuRun &cpu) {
    uint8_t op = mem_read(cpu.pc++);
    cpu->cycles_left -= cycles_index[op];
    // These are references, not copies: an assignment lands in the state at once, unlike A, F, HL
    // and pc, which live in the run copy until it is stored.
    uint16_t &xy = cpu_index_pair<UseIY>(cpu);
    // Nothing copies the halves back to the pair, so the cases below rely on xh and xl sharing
    // storage with xy.
    uint8_t &xh = cpu_index_high<UseIY>(cpu);
    uint8_t &xl = cpu_index_low<UseIY>(cpu);
    switch (op) {
    case 0x09: xy = cpu_add16(cpu, xy, cpu->bc); break;
    case 0x19: xy = cpu_add16(cpu, xy, cpu->de); break;
    // The prefix replaces HL on both sides, so this doubles the index register and HL takes no
    // part.
    case 0x29: xy = cpu_add16(cpu, xy, xy); break;
    case 0x39: xy = cpu_add16(cpu, xy, cpu->sp); break;
    case 0x21: xy = cpu_fetch16(cpu); break;
    case 0x22: cpu_write16(cpu_fetch16(cpu), xy); break;
    case 0x2A: xy = cpu_read16(cpu_fetch16(cpu)); break;
    // The 16-bit forms wrap from 0xFFFF to 0 and touch no flags, so they are plain arithmetic,
    // while the 8-bit ones below go through helpers that take cpu.
    case 0x23: xy++; break;
    case 0x2B: xy--; break;
    case 0x24: xh = cpu_inc8(cpu, xh); break;
    case 0x25: xh = cpu_dec8(cpu, xh); break;
    case 0x26: xh = cpu_fetch8(cpu); break;
    case 0x2C: xl = cpu_inc8(cpu, xl); break;
    case 0x2D: xl = cpu_dec8(cpu, xl); break;
    case 0x2E: xl = cpu_fetch8(cpu); break;
    case 0x34: {
        // The address is kept for both the read and the write; forming it again would take the
        // next opcode byte as a displacement.
        uint16_t address = cpu_index_address(cpu, xy);
        uint8_t v = mem_read(address);
        mem_write(address, cpu_inc8(cpu, v));
        break;
    }
    case 0x35: {
        uint16_t address = cpu_index_address(cpu, xy);
        uint8_t v = mem_read(address);
        mem_write(address, cpu_dec8(cpu, v));
        break;
    }
    case 0x36: {
        // The displacement precedes the immediate byte in the instruction, so these two fetches
        // must stay in this order.
        uint16_t address = cpu_index_address(cpu, xy);
        uint8_t n = cpu_fetch8(cpu);
        mem_write(address, n);
        break;
    }

    // LD with IXh/IXl or (IX+d), and the ALU on them
    case 0x44: cpu->b = xh; break;
    case 0x45: cpu->b = xl; break;
    case 0x46: cpu->b = mem_read(cpu_index_address(cpu, xy)); break;
    case 0x4C: cpu->c = xh; break;
    case 0x4D: cpu->c = xl; break;
    case 0x4E: cpu->c = mem_read(cpu_index_address(cpu, xy)); break;
    case 0x54: cpu->d = xh; break;
    case 0x55: cpu->d = xl; break;
    case 0x56: cpu->d = mem_read(cpu_index_address(cpu, xy)); break;
    case 0x5C: cpu->e = xh; break;
    case 0x5D: cpu->e = xl; break;
    case 0x5E: cpu->e = mem_read(cpu_index_address(cpu, xy)); break;
    case 0x60: xh = cpu->b; break;
    case 0x61: xh = cpu->c; break;
    case 0x62: xh = cpu->d; break;
    case 0x63: xh = cpu->e; break;
    case 0x64: break;
    case 0x65: xh = xl; break;
    // With a memory operand the prefix changes only the address: H and L in 0x66, 0x6E, 0x74 and
    // 0x75 are the real ones, not the index halves.
    case 0x66: cpu_set_h(cpu, mem_read(cpu_index_address(cpu, xy))); break;
    case 0x67: xh = cpu.a; break;
    case 0x68: xl = cpu->b; break;
    case 0x69: xl = cpu->c; break;
    case 0x6A: xl = cpu->d; break;
    case 0x6B: xl = cpu->e; break;
    case 0x6C: xl = xh; break;
    case 0x6D: break;
    case 0x6E: cpu_set_l(cpu, mem_read(cpu_index_address(cpu, xy))); break;
    case 0x6F: xl = cpu.a; break;
    case 0x70: mem_write(cpu_index_address(cpu, xy), cpu->b); break;
    case 0x71: mem_write(cpu_index_address(cpu, xy), cpu->c); break;
    case 0x72: mem_write(cpu_index_address(cpu, xy), cpu->d); break;
    case 0x73: mem_write(cpu_index_address(cpu, xy), cpu->e); break;
    case 0x74: mem_write(cpu_index_address(cpu, xy), cpu_h(cpu)); break;
    case 0x75: mem_write(cpu_index_address(cpu, xy), cpu_l(cpu)); break;
    case 0x77: mem_write(cpu_index_address(cpu, xy), cpu.a); break;
    case 0x7C: cpu.a = xh; break;
    case 0x7D: cpu.a = xl; break;
    case 0x7E: cpu.a = mem_read(cpu_index_address(cpu, xy)); break;
    case 0x84: cpu_add_a(cpu, xh, 0); break;
    case 0x85: cpu_add_a(cpu, xl, 0); break;
    case 0x86: cpu_add_a(cpu, mem_read(cpu_index_address(cpu, xy)), 0); break;
    // Carry is bit 0 of F on the Z80, so the masked value serves directly as a carry-in of 0 or 1.
    case 0x8C: cpu_add_a(cpu, xh, cpu.f & FLAG_C); break;
    case 0x8D: cpu_add_a(cpu, xl, cpu.f & FLAG_C); break;
    case 0x8E: cpu_add_a(cpu, mem_read(cpu_index_address(cpu, xy)), cpu.f & FLAG_C); break;
    case 0x94: cpu_sub_a(cpu, xh, 0); break;
    case 0x95: cpu_sub_a(cpu, xl, 0); break;
    case 0x96: cpu_sub_a(cpu, mem_read(cpu_index_address(cpu, xy)), 0); break;
    case 0x9C: cpu_sub_a(cpu, xh, cpu.f & FLAG_C); break;
    case 0x9D: cpu_sub_a(cpu, xl, cpu.f & FLAG_C); break;
    case 0x9E: cpu_sub_a(cpu, mem_read(cpu_index_address(cpu, xy)), cpu.f & FLAG_C); break;
    case 0xA4: cpu_and_a(cpu, xh); break;
    case 0xA5: cpu_and_a(cpu, xl); break;
    case 0xA6: cpu_and_a(cpu, mem_read(cpu_index_address(cpu, xy))); break;
    case 0xAC: cpu_xor_a(cpu, xh); break;
    case 0xAD: cpu_xor_a(cpu, xl); break;
    case 0xAE: cpu_xor_a(cpu, mem_read(cpu_index_address(cpu, xy))); break;
    case 0xB4: cpu_or_a(cpu, xh); break;
    case 0xB5: cpu_or_a(cpu, xl); break;
    case 0xB6: cpu_or_a(cpu, mem_read(cpu_index_address(cpu, xy))); break;
    case 0xBC: cpu_cp_a(cpu, xh); break;
    case 0xBD: cpu_cp_a(cpu, xl); break;
    case 0xBE: cpu_cp_a(cpu, mem_read(cpu_index_address(cpu, xy))); break;

    case 0xE1: xy = cpu_pop(cpu); break;
    case 0xE3: { // EX (SP),IX
        // Each stack byte is read before it is overwritten, and xy is assigned last because xl and
        // xh must still hold the old value when written. With 34 12 at SP and 0xABCD in the
        // register, the stack becomes CD AB and the register 0x1234; SP does not move.
        uint8_t low = mem_read(cpu->sp);
        mem_write(cpu->sp, xl);
        // The cast makes the second byte wrap to address 0 when SP is 0xFFFF.
        uint16_t above = static_cast<uint16_t>(cpu->sp + 1);
        uint8_t high = mem_read(above);
        mem_write(above, xh);
        xy = static_cast<uint16_t>(high << 8 | low);
        break;
    }
    case 0xE5: cpu_push(cpu, xy); break;
    // Jumps to the register's own value; memory is not read, despite the usual notation JP (IX).
    case 0xE9: cpu.pc = xy; break;
    case 0xF9: cpu->sp = xy; break;

    case 0xCB: cpu_index_cb_step<UseIY>(cpu); break;
    case 0xDD:
    // Stepping back leaves pc on this prefix, so the next step decodes it afresh: DD FD 21 loads
    // IY, not IX.
    case 0xFD: cpu.pc--; break; // the later prefix alone decides
    case 0xED: break;           // DD ED: both bytes consumed, nothing done
    // The opcode byte is already read, so it is passed along and pc stands just after it.
    default: cpu_exec_base<true>(cpu, op); break;
    }
}
