// The disassembler's lengths against the core's own decoding: every opcode of
// every prefix group runs one step on the core from 0x1000, once with all
// flags clear and once with all set, so that each conditional branch falls
// through in one of the two runs. A step that does not jump must move pc by
// the length; a HALT leaves pc on its last byte; a step that jumps must have
// fetched exactly the instruction's bytes.
#include <gtest/gtest.h>

#include "test_bus.h"
#include "z80/disasm.h"

#include <cstdio>
#include <vector>

namespace {

constexpr uint16_t START = 0x1000;

uint8_t test_bus_peek(void *, uint16_t addr) {
    return test_bus.memory[addr];
}

// The number of consecutive bytes from START that the step read.
int bytes_fetched() {
    std::vector<bool> read(4, false);
    for (const BusAccess &access : test_bus.log) {
        unsigned offset = static_cast<uint16_t>(access.address - START);
        if (access.kind == BusKind::read && offset < 4) read[offset] = true;
    }
    int count = 0;
    while (count < 4 && read[count]) ++count;
    return count;
}

std::vector<std::vector<uint8_t>> every_opcode() {
    std::vector<std::vector<uint8_t>> all;
    for (int i = 0; i < 256; ++i) {
        uint8_t op = static_cast<uint8_t>(i);
        // Operands: d, e and n are $34 and nn is $1234, so that no jump and
        // no memory operand lands within the instruction's own bytes.
        all.push_back({op, 0x34, 0x12});
        all.push_back({0xCB, op});
        all.push_back({0xED, op, 0x34, 0x12});
        all.push_back({0xDD, op, 0x34, 0x12});
        all.push_back({0xFD, op, 0x34, 0x12});
        all.push_back({0xDD, 0xCB, 0x34, op});
        all.push_back({0xFD, 0xCB, 0x34, op});
    }
    return all;
}

TEST(DisasmLength, AgreesWithTheCoreForEveryOpcode) {
    DisasmSource src{test_bus_peek, nullptr, nullptr};
    for (const auto &code : every_opcode()) {
        char name[16];
        std::snprintf(name, sizeof name, "%02X %02X %02X %02X", code[0], code[1],
                      code.size() > 2 ? code[2] : 0, code.size() > 3 ? code[3] : 0);
        SCOPED_TRACE(name);
        for (uint8_t flags : {0x00, 0xFF}) {
            CpuState cpu;
            test_bus_reset(&cpu, 100000);
            test_bus_load(START, code);
            char text[DISASM_TEXT_MAX];
            int length = z80_disasm(src, START, text, sizeof text);
            // BC = 0101: DJNZ falls through, the repeating block instructions
            // finish after one pass (B) or 257 (BC), far from the code.
            cpu.bc = 0x0101;
            cpu.f = flags;
            cpu.pc = START;
            test_bus.log.clear();
            cpu_execute(&cpu);
            int advance = static_cast<uint16_t>(cpu.pc - START);
            if (cpu.run_state & CPU_HALTED) {
                EXPECT_EQ(advance, length - 1) << text;
            } else if (advance >= 1 && advance <= 4) {
                EXPECT_EQ(advance, length) << text;
            } else {
                EXPECT_EQ(bytes_fetched(), length) << text << " (jumped to " << cpu.pc << ")";
            }
        }
    }
}

} // namespace
