// Z80 disassembler shared by the monitor and tarn-vz.
//
// The text is what pasmo reassembles to the same bytes wherever pasmo knows
// the instruction: upper-case mnemonics, numbers as $7B or $7B00, no spaces
// after commas. An instruction is as long as one step of the processor core
// takes, so a redundant prefix and the opcode it runs with come out as one
// line of data bytes followed by a comment naming the instruction.
#pragma once
#include <cstddef>
#include <cstdint>

// Where the bytes and the labels come from. Reads through `read` have no
// side effects.
struct DisasmSource {
    uint8_t (*read)(void *ctx, uint16_t addr);
    // nullptr, or returns nullptr when there is no label at addr.
    const char *(*label)(void *ctx, uint16_t addr);
    void *ctx;
};

// Room for the longest text z80_disasm writes with labels of up to 64
// characters; a longer label is cut short at the end of the buffer.
constexpr size_t DISASM_TEXT_MAX = 96;

// Writes the instruction at addr as text into out (always NUL-terminated when
// out_size > 0, cut short when it does not fit) and returns the instruction's
// length in bytes (1-4). Operand bytes past 0xFFFF are read from 0x0000 on.
int z80_disasm(const DisasmSource &src, uint16_t addr, char *out, size_t out_size);
