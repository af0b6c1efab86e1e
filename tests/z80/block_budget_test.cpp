// Repeating block instructions that run out of budget part-way: they stop
// after the iteration that takes the counter to 0 or below, go back onto the
// ED prefix, and carry on at the next step.
#include <gtest/gtest.h>

#include <vector>

#include "test_bus.h"

namespace {

struct BlockCase {
    const char *name;
    uint8_t op;
    uint16_t af, bc, hl;
    int32_t start_budget;
    int iterations;            // run in the first step
    std::vector<int32_t> seen; // counter at each data access of the first step
    uint16_t bc_after, hl_after;
    uint8_t f_after;
};

void PrintTo(const BlockCase &c, std::ostream *os) {
    *os << c.name;
}

class BlockBudget : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockBudget, StopsEarlyAndResumes) {
    const BlockCase &c = GetParam();
    CpuState cpu;
    test_bus_reset(&cpu, 1000);
    test_bus_load(0x1000, {0xED, c.op});
    for (int a = 0x2000; a < 0x2020; ++a) test_bus.memory[a] = 0x55; // never equal to A
    for (int a = 0x1FE0; a < 0x2000; ++a) test_bus.memory[a] = 0x55;
    cpu.pc = 0x1000;
    cpu.af = c.af, cpu.bc = c.bc, cpu.hl = c.hl, cpu.de = 0x3000;
    cpu.cycles_left = c.start_budget;
    cpu_execute(&cpu);

    EXPECT_EQ(cpu.pc, 0x1000);
    EXPECT_EQ(cpu.bc, c.bc_after);
    EXPECT_EQ(cpu.hl, c.hl_after);
    EXPECT_EQ(cpu.f, c.f_after);
    EXPECT_EQ(cpu.cycles_left, c.start_budget - 21 * c.iterations);
    EXPECT_EQ(test_bus.hook_calls, 1);
    std::vector<int32_t> seen;
    for (size_t i = 2; i < test_bus.log.size(); ++i) {
        const BusAccess &a = test_bus.log[i];
        // one access per iteration that identifies it: the write or the port call
        bool marks = (c.op & 3) == 0   ? a.kind == BusKind::write
                     : (c.op & 3) == 1 ? a.kind == BusKind::read
                     : (c.op & 3) == 2 ? a.kind == BusKind::in
                                       : a.kind == BusKind::out;
        if (marks) seen.push_back(a.cycles_left);
    }
    EXPECT_EQ(seen, c.seen);

    // The next frame carries on with the registers as they are and finishes.
    cpu.cycles_left += 1000;
    cpu_run_frame(&cpu);
    EXPECT_EQ((c.op & 3) < 2 ? cpu.bc : cpu.b, 0);
}

// clang-format off
const BlockCase block_cases[] = {
    {"ldir", 0xB0, 0x00FF, 10, 0x2000, 50, 3, {50, 29, 8}, 7, 0x2003, 0xED},
    {"lddr", 0xB8, 0x0000, 10, 0x2000, 50, 3, {50, 29, 8}, 7, 0x1FFD, 0x04},
    {"cpir_no_match", 0xB1, 0x1001, 10, 0x2000, 50, 3, {50, 29, 8}, 7, 0x2003, 0x97},
    {"cpdr_no_match", 0xB9, 0x1000, 10, 0x2000, 50, 3, {50, 29, 8}, 7, 0x1FFD, 0x96},
    {"inir", 0xB2, 0x00FF, 0x0A10, 0x2000, 50, 3, {50, 29, 8}, 0x0710, 0x2003, 0x02},
    {"otdr", 0xBB, 0x00FF, 0x0A10, 0x2000, 50, 3, {50, 29, 8}, 0x0710, 0x1FFD, 0x02},
    {"ldir_negative_start_runs_one", 0xB0, 0x0000, 10, 0x2000, -30, 1, {-30}, 9, 0x2001, 0x04},
    {"ldir_exactly_zero_stops", 0xB0, 0x0000, 10, 0x2000, 42, 2, {42, 21}, 8, 0x2002, 0x04},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, BlockBudget, ::testing::ValuesIn(block_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BlockBudgetFrame, ExactlyZeroGoesOnInTheSameFrame) {
    CpuState cpu;
    test_bus_reset(&cpu, 1000);
    test_bus_load(0x1000, {0xED, 0xB0});
    cpu.pc = 0x1000;
    cpu.bc = 3, cpu.hl = 0x2000, cpu.de = 0x3000;
    cpu.cycles_left = 42; // two iterations bring it to 0
    cpu_run_frame(&cpu);
    EXPECT_EQ(test_bus.hook_calls, 2);
    EXPECT_EQ(cpu.bc, 0);
    EXPECT_EQ(cpu.pc, 0x1002);
    EXPECT_EQ(cpu.cycles_left, -16 + 1000);
}

TEST(BlockBudgetFrame, LdirOverWholeMemoryRunsInOneStep) {
    CpuState cpu;
    test_bus_reset(&cpu, 2'000'000);
    test_bus_load(0x1000, {0xED, 0xB0});
    cpu.pc = 0x1000;
    cpu.bc = 0, cpu.hl = 0x8000, cpu.de = 0x8000; // 65536 iterations onto itself
    cpu_execute(&cpu);
    EXPECT_EQ(test_bus.hook_calls, 1);
    EXPECT_EQ(cpu.bc, 0);
    EXPECT_EQ(cpu.pc, 0x1002);
    EXPECT_EQ(cpu.cycles_left, 2'000'000 - (65535 * 21 + 16));
}

} // namespace
