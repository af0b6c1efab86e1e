// The CB set: rotates, shifts, BIT, RES and SET on a register or on (HL).
// Inline so that the run loop keeps its state in registers across it.
#pragma once
#include "z80/cpu_ops.h"

CPU_INLINE void cpu_cb_step(CpuRun &cpu) {
    uint8_t op = mem_read(cpu.pc++);
    cpu->cycles_left -= cycles_cb[op];
    unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    uint8_t v = z == 6 ? mem_read(cpu.hl) : cpu_reg8(cpu, z);
    uint8_t result;
    switch (x) {
    case 0: result = cpu_rotate(cpu, y, v); break;
    case 1: cpu_bit(cpu, y, v); return;
    case 2: result = static_cast<uint8_t>(v & ~(1u << y)); break;
    default: result = static_cast<uint8_t>(v | (1u << y)); break;
    }
    if (z == 6)
        mem_write(cpu.hl, result);
    else
        cpu_reg8_set(cpu, z, result);
}
