// Mnemonic tables of the disassembler (z80/disasm_tables.cpp). Each entry is a
// pattern with lower-case operand places; nullptr marks an opcode that is not
// an instruction of its own in that set.
#pragma once
#include <array>

extern const std::array<const char *, 256> disasm_base;
extern const std::array<const char *, 256> disasm_cb;
extern const std::array<const char *, 128> disasm_ed; // ED 40 to ED BF
extern const std::array<const char *, 256> disasm_index;
