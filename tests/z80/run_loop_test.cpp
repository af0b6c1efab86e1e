// Reset, the frame loop, HALT, interrupt acceptance and the interrupt bits.
#include <gtest/gtest.h>

#include <vector>

#include "test_bus.h"

namespace {

class RunLoop : public ::testing::Test {
  protected:
    CpuState cpu;
    void SetUp() override { test_bus_reset(&cpu, 1000); }
    void load(uint16_t address, const std::vector<uint8_t> &code) {
        test_bus_load(address, code);
        cpu.pc = address;
    }
    uint16_t stacked() const {
        return static_cast<uint16_t>(test_bus.memory[cpu.sp] | test_bus.memory[cpu.sp + 1] << 8);
    }
};

TEST_F(RunLoop, ResetState) {
    cpu.af = cpu.bc = cpu.de = cpu.hl = cpu.ix = cpu.iy = 0x1234;
    cpu.af_alt = cpu.bc_alt = cpu.de_alt = cpu.hl_alt = 0x5678;
    cpu.pc = 0x4321;
    cpu.sp = 0x1111;
    cpu.run_state = CPU_IFF1 | CPU_IFF2 | CPU_IM2 | CPU_HALTED;
    cpu.i = 0x77;
    cpu.cycles_per_frame = 71590;
    cpu.cycles_left = -5;
    cpu_reset(&cpu);
    EXPECT_EQ(cpu.af | cpu.bc | cpu.de | cpu.hl | cpu.ix | cpu.iy, 0);
    EXPECT_EQ(cpu.af_alt | cpu.bc_alt | cpu.de_alt | cpu.hl_alt, 0);
    EXPECT_EQ(cpu.pc, 0x0000);
    EXPECT_EQ(cpu.sp, 0xF000);
    EXPECT_EQ(cpu.run_state, 0);
    EXPECT_EQ(cpu.i, 0);
    EXPECT_EQ(cpu.cycles_left, 71590);
}

TEST_F(RunLoop, FrameEndsWithFirstStepBelowZeroAndCarriesOvershoot) {
    load(0x0000, {}); // NOPs
    cpu.cycles_left = 10;
    std::vector<int32_t> seen;
    test_bus.hook = [&](CpuState *c) { seen.push_back(c->cycles_left); };
    EXPECT_EQ(cpu_run_frame(&cpu), 3);
    EXPECT_EQ(seen, (std::vector<int32_t>{6, 2, -2}));
    EXPECT_EQ(cpu.cycles_left, -2 + 1000);
}

TEST_F(RunLoop, StepLeavingExactlyZeroIsFollowedByAnother) {
    load(0x2000, {0x06, 0x01, 0x00}); // LD B,1 (7); NOP
    cpu.cycles_left = 7;
    cpu_run_frame(&cpu);
    EXPECT_EQ(test_bus.hook_calls, 2);
    EXPECT_EQ(cpu.pc, 0x2003);
    EXPECT_EQ(cpu.cycles_left, -4 + 1000);
}

TEST_F(RunLoop, CostIsChargedBeforeTheInstructionsBusCalls) {
    // CALL C,nn taken: the target read and the push see 17 already charged.
    load(0x1000, {0xDC, 0x00, 0x30});
    cpu.af = 0x0001;
    cpu.cycles_left = 100;
    cpu_execute(&cpu);
    ASSERT_EQ(test_bus.log.size(), 5u);
    EXPECT_EQ(test_bus.log[0].cycles_left, 100); // opcode fetch
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(test_bus.log[i].cycles_left, 83) << i;

    // ED 43 (LD (nn),BC): the second opcode byte is fetched before its 20 are charged.
    test_bus.log.clear();
    load(0x1100, {0xED, 0x43, 0x00, 0x20});
    cpu.cycles_left = 100;
    cpu_execute(&cpu);
    ASSERT_EQ(test_bus.log.size(), 6u);
    EXPECT_EQ(test_bus.log[1].cycles_left, 100);
    EXPECT_EQ(test_bus.log[5].cycles_left, 80);
}

TEST_F(RunLoop, DjnzLoopEnteredWithZeroTurns256Times) {
    load(0x1000, {0x10, 0xFE}); // DJNZ to itself
    cpu.cycles_left = 100000;
    int steps = 0;
    while (cpu_execute(&cpu) != 0x1002 && steps < 1000) ++steps;
    EXPECT_EQ(steps + 1, 256);
    EXPECT_EQ(cpu.b, 0);
    EXPECT_EQ(100000 - cpu.cycles_left, 255 * 13 + 8);
}

TEST_F(RunLoop, HaltGivesUpTheBudgetAndSitsOnTheOpcode) {
    load(0x4000, {0x76});
    cpu.cycles_left = 500;
    std::vector<int32_t> seen;
    test_bus.hook = [&](CpuState *c) { seen.push_back(c->cycles_left); };
    EXPECT_EQ(cpu_execute(&cpu), 0x4000);
    EXPECT_TRUE(cpu.run_state & CPU_HALTED);
    EXPECT_EQ(seen, (std::vector<int32_t>{0}));
}

TEST_F(RunLoop, HaltedProcessorKeepsEndingFramesAndTimeAdvances) {
    // With interrupts disabled the halted processor must still finish every
    // frame, and the hook must see each frame's whole budget pass.
    load(0x4000, {0x76});
    int64_t elapsed = 0;
    int32_t last = cpu.cycles_left;
    test_bus.hook = [&](CpuState *c) {
        elapsed += last - c->cycles_left;
        last = c->cycles_left;
        if (test_bus.hook_calls > 100) c->cycles_left = -1000000; // guard against a hang
    };
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(cpu_run_frame(&cpu), 0x4000);
        last = cpu.cycles_left; // the reload is not elapsed time
        // every frame's budget has passed, plus the overshoot carried into the next
        EXPECT_EQ(elapsed, int64_t{1000} * (frame + 1) + (1000 - cpu.cycles_left)) << frame;
    }
    EXPECT_LE(test_bus.hook_calls, 15);
    EXPECT_EQ(cpu.pc, 0x4000);
    EXPECT_TRUE(cpu.run_state & CPU_HALTED);
    for (const BusAccess &a : test_bus.log) EXPECT_EQ(a.address, 0x4000); // only HALT fetches
}

TEST_F(RunLoop, HaltedProcessorWakesOnInterruptInALaterFrame) {
    load(0x4000, {0xFB, 0x76, 0x00}); // EI; HALT; NOP
    cpu.run_state = CPU_IM1;
    int frames = 0, woke = -1;
    uint16_t pushed = 0;
    test_bus.hook = [&](CpuState *c) {
        if (frames == 3 && woke < 0 && c->cycles_left < 600) {
            cpu_interrupt(c, 0);
            if (c->pc == 0x0038) {
                woke = frames;
                pushed = stacked();
            }
        }
    };
    for (; frames < 5; ++frames) {
        cpu_run_frame(&cpu);
        if (frames < 3) {
            EXPECT_EQ(cpu.pc, 0x4001) << frames;
        }
    }
    EXPECT_EQ(woke, 3);
    EXPECT_EQ(pushed, 0x4002); // resumes after the HALT
    EXPECT_FALSE(cpu.run_state & CPU_HALTED);
}

TEST_F(RunLoop, HaltWithBudgetAlreadySpentLeavesTheOvershoot) {
    load(0x4000, {0x76});
    cpu.cycles_left = 2;
    cpu_run_frame(&cpu);
    EXPECT_EQ(test_bus.hook_calls, 1);
    EXPECT_EQ(cpu.cycles_left, -2 + 1000);
}

TEST_F(RunLoop, PrefixedHaltSitsOnTheHaltByte) {
    load(0x4000, {0xDD, 0x76});
    cpu.cycles_left = 500;
    cpu_execute(&cpu);
    EXPECT_EQ(cpu.pc, 0x4001);
    EXPECT_TRUE(cpu.run_state & CPU_HALTED);
    EXPECT_EQ(cpu.cycles_left, 0);
}

struct InterruptCase {
    const char *name;
    uint8_t run_state;
    uint16_t vector;
    uint8_t i;
    bool halted_at_pc; // a HALT opcode at pc 0x4000
    bool accepted;
    uint16_t new_pc;
    uint16_t pushed;
    uint8_t run_state_after;
};

void PrintTo(const InterruptCase &c, std::ostream *os) {
    *os << c.name;
}

class Interrupt : public RunLoop, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(Interrupt, Acceptance) {
    const InterruptCase &c = GetParam();
    cpu.pc = 0x4000;
    if (c.halted_at_pc) test_bus.memory[0x4000] = 0x76;
    cpu.run_state = static_cast<uint8_t>(c.run_state | (c.halted_at_pc ? CPU_HALTED : 0));
    cpu.i = c.i;
    test_bus.memory[0x1200] = 0x78, test_bus.memory[0x1201] = 0x56;
    test_bus.memory[0xFFFF] = 0xCD, test_bus.memory[0x0000] = 0xAB;
    int32_t before = cpu.cycles_left;
    cpu_interrupt(&cpu, c.vector);
    EXPECT_EQ(cpu.cycles_left, before); // acceptance is free
    if (!c.accepted) {
        EXPECT_EQ(cpu.pc, 0x4000);
        EXPECT_EQ(cpu.sp, 0xF000);
        EXPECT_TRUE(test_bus.log.empty());
    } else {
        EXPECT_EQ(cpu.pc, c.new_pc);
        EXPECT_EQ(cpu.sp, 0xEFFE);
        EXPECT_EQ(stacked(), c.pushed);
    }
    EXPECT_EQ(cpu.run_state, c.run_state_after);
}

// clang-format off
const InterruptCase interrupt_cases[] = {
    {"maskable_dropped_when_disabled", 0, 0, 0, false, false, 0, 0, 0},
    {"maskable_dropped_keeps_halt", CPU_IM1, 0x38, 0, true, false, 0, 0, CPU_IM1 | CPU_HALTED},
    {"nmi_when_disabled", CPU_IFF2, CPU_NMI_VECTOR, 0, false, true, 0x0066, 0x4000, 0},
    {"nmi_when_enabled", CPU_IFF1 | CPU_IM1, CPU_NMI_VECTOR, 0, false, true, 0x0066, 0x4000, CPU_IFF2 | CPU_IM1},
    {"mode0_vector0", CPU_IFF1, 0, 0, false, true, 0x0000, 0x4000, CPU_IFF2},
    {"mode0_vector_is_address", CPU_IFF1, 0x1234, 0, false, true, 0x1234, 0x4000, CPU_IFF2},
    {"mode1", CPU_IFF1 | CPU_IM1, 0, 0, false, true, 0x0038, 0x4000, CPU_IFF2 | CPU_IM1},
    {"mode2_table", CPU_IFF1 | CPU_IM2, 0, 0x12, false, true, 0x5678, 0x4000, CPU_IFF2 | CPU_IM2},
    {"mode2_wraps", CPU_IFF1 | CPU_IM2, 0x00FF, 0xFF, false, true, 0xABCD, 0x4000, CPU_IFF2 | CPU_IM2},
    {"halted_resumes_after_halt", CPU_IFF1 | CPU_IM1, 0, 0, true, true, 0x0038, 0x4001, CPU_IFF2 | CPU_IM1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, Interrupt, ::testing::ValuesIn(interrupt_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RunLoop, EiTakesEffectInTheHookOfTheSameStep) {
    load(0x1000, {0xFB, 0x00}); // EI; NOP
    cpu.run_state = CPU_IM1;
    test_bus.hook = [](CpuState *c) { cpu_interrupt(c, 0); };
    cpu_execute(&cpu);
    EXPECT_EQ(cpu.pc, 0x0038);
    EXPECT_EQ(stacked(), 0x1001);
}

TEST_F(RunLoop, DroppedRequestDoesNotComeBackAfterEi) {
    load(0x1000, {0xF3, 0x00, 0xFB, 0x00, 0x00}); // DI; NOP; EI; NOP; NOP
    cpu.run_state = CPU_IFF1 | CPU_IM1;
    test_bus.hook = [](CpuState *c) {
        if (c->pc == 0x1002) cpu_interrupt(c, 0); // after the NOP, with IFF1 clear
    };
    for (int i = 0; i < 4; ++i) cpu_execute(&cpu);
    EXPECT_EQ(cpu.pc, 0x1004);
    EXPECT_EQ(cpu.sp, 0xF000);
}

TEST_F(RunLoop, RetnRestoresIff1AndRetiDoesNot) {
    for (uint8_t second : {0x45, 0x4D}) {
        test_bus_reset(&cpu, 1000);
        load(0x1000, {0x00});
        test_bus_load(0x0038, {0xED, second});
        cpu.run_state = CPU_IFF1 | CPU_IM1;
        cpu_interrupt(&cpu, 0);
        EXPECT_EQ(cpu.run_state, CPU_IFF2 | CPU_IM1);
        cpu_execute(&cpu);
        EXPECT_EQ(cpu.pc, 0x1000);
        EXPECT_EQ(cpu.cycles_left, 1000 - 14);
        EXPECT_EQ(cpu.run_state & CPU_IFF1, second == 0x45 ? CPU_IFF1 : 0) << int(second);
    }
}

TEST_F(RunLoop, DiAndEiTouchOnlyIff1) {
    load(0x1000, {0xF3, 0xFB});
    cpu.run_state = CPU_IFF1 | CPU_IM2;
    cpu_execute(&cpu);
    EXPECT_EQ(cpu.run_state, CPU_IM2);
    cpu.run_state |= CPU_IFF2;
    cpu_execute(&cpu);
    EXPECT_EQ(cpu.run_state, CPU_IFF1 | CPU_IFF2 | CPU_IM2);
}

TEST_F(RunLoop, InterruptModeInstructions) {
    struct {
        uint8_t op;
        uint8_t from, to;
    } cases[] = {
        {0x46, CPU_IM1, 0},       {0x46, CPU_IM2, 0},
        {0x56, CPU_IM2, CPU_IM1}, {0x5E, CPU_IM1, CPU_IM2},
        {0x5E, 0, CPU_IM2},       {0x4E, CPU_IM1, CPU_IM1}, // duplicate: nothing
        {0x66, CPU_IM2, CPU_IM2}, {0x7E, CPU_IM1, CPU_IM1},
    };
    for (auto c : cases) {
        load(0x1000, {0xED, c.op});
        cpu.run_state = static_cast<uint8_t>(c.from | CPU_IFF1);
        cpu_execute(&cpu);
        EXPECT_EQ(cpu.run_state, c.to | CPU_IFF1) << std::hex << int(c.op);
    }
}

TEST_F(RunLoop, LdAIAndLdARReportIff1) {
    load(0x1000, {0xED, 0x57, 0xED, 0x57});
    cpu.i = 0x80;
    cpu.af = 0x00FF;
    cpu.run_state = CPU_IFF2; // IFF1 clear, IFF2 set
    cpu_execute(&cpu);
    EXPECT_EQ(cpu.af, 0x8081); // S, P/V clear, C kept
    cpu.i = 0x00;
    cpu.run_state = CPU_IFF1;
    cpu_execute(&cpu);
    EXPECT_EQ(cpu.af, 0x0045); // Z, P/V = IFF1

    load(0x1100, {0xED, 0x5F});
    cpu.cycles_left = 1000;
    cpu.run_state = 0;
    cpu.af = 0x0000;
    cpu_execute(&cpu);
    EXPECT_EQ(cpu.a, 0x21); // low byte of 0 - 991
    EXPECT_EQ(cpu.f, 0x00);
    EXPECT_EQ(cpu.cycles_left, 991);
}

TEST_F(RunLoop, ExchangesSwapWholePairs) {
    load(0x1000, {0x08, 0xD9});
    cpu.af = 0x1122, cpu.bc = 0x3344, cpu.de = 0x5566, cpu.hl = 0x7788;
    cpu.af_alt = 0xAAAA, cpu.bc_alt = 0xBBBB, cpu.de_alt = 0xCCCC, cpu.hl_alt = 0xDDDD;
    cpu_execute(&cpu);
    EXPECT_EQ(cpu.af, 0xAAAA);
    EXPECT_EQ(cpu.af_alt, 0x1122);
    EXPECT_EQ(cpu.bc, 0x3344);
    cpu_execute(&cpu);
    EXPECT_EQ(cpu.bc, 0xBBBB);
    EXPECT_EQ(cpu.de, 0xCCCC);
    EXPECT_EQ(cpu.hl, 0xDDDD);
    EXPECT_EQ(cpu.bc_alt, 0x3344);
    EXPECT_EQ(cpu.de_alt, 0x5566);
    EXPECT_EQ(cpu.hl_alt, 0x7788);
    EXPECT_EQ(cpu.af, 0xAAAA);
}

TEST_F(RunLoop, TrapOpcodeCallsTheTrapHookAtNoCost) {
    load(0x1000, {0xED, 0xFE});
    uint16_t pc_seen = 0;
    test_bus.trap = [&](CpuState *c) { pc_seen = c->pc; };
    cpu_execute(&cpu);
    EXPECT_EQ(test_bus.trap_calls, 1);
    EXPECT_EQ(pc_seen, 0x1002);
    EXPECT_EQ(cpu.cycles_left, 1000);
    EXPECT_EQ(test_bus.hook_calls, 1);
}

// The history loops: every instruction's registers from before it ran, in a
// ring whose count goes on across the ring's end and the counter's own.
struct HistoryRun {
    const char *what;
    bool checked;
};

class History : public RunLoop, public ::testing::WithParamInterface<HistoryRun> {
  protected:
    static constexpr uint32_t MASK = 15;
    CpuHistoryEntry ring[MASK + 1] = {};
    uint8_t before[0x10000] = {};
    uint8_t after = 0;

    void run(uint32_t *count) {
        if (GetParam().checked) {
            const CpuStops stops{before, &after};
            cpu_run_frame_checked(&cpu, &stops, ring, MASK, count);
        } else {
            cpu_run_frame_recorded(&cpu, ring, MASK, count);
        }
    }
};

TEST_P(History, EveryInstructionIsKeptAcrossTheRingsEnd) {
    std::vector<uint8_t> inc_a(0x200, 0x3C); // INC A, 4 T-states
    load(0x0000, inc_a);
    uint32_t count = 0xFFFFFFF5; // the counter wraps during the run
    run(&count);
    // 1000 cycles: steps until the counter is below zero.
    const uint32_t steps = 1000 / 4 + 1;
    EXPECT_EQ(count, uint32_t(0xFFFFFFF5 + steps));
    EXPECT_EQ(cpu.pc, steps);
    for (uint32_t back = 1; back <= MASK + 1; back++) {
        const CpuHistoryEntry &e = ring[(count - back) & MASK];
        EXPECT_EQ(e.pc, steps - back) << back;
        EXPECT_EQ(e.af >> 8, (steps - back) & 0xFF) << back;
        EXPECT_EQ(e.sp, 0xF000);
    }
}

INSTANTIATE_TEST_SUITE_P(RunLoop, History,
                         ::testing::Values(HistoryRun{"recorded", false},
                                           HistoryRun{"checked", true}),
                         [](const auto &info) { return std::string(info.param.what); });

// Inside a frame run the loops keep the PC, A, F and HL apart from the
// state: the hook and the trap hook must still see the live PC and may move
// it (an accepted interrupt, a trap that redirects), with the next fetch from
// where they left it; the trap hook sees and may change the others as well.
enum class RunKind { plain, recorded, checked };

class RegistersInHooks : public RunLoop, public ::testing::WithParamInterface<RunKind> {
  protected:
    // One frame run of the kind under test, its history (16 entries) in
    // ring: the PC the run returns, or -1 for the checked run, which
    // returns nothing.
    int run_frame(const CpuStops &stops, CpuHistoryEntry *ring, uint32_t *count) {
        switch (GetParam()) {
        case RunKind::plain: return cpu_run_frame(&cpu);
        case RunKind::recorded: return cpu_run_frame_recorded(&cpu, ring, 15, count);
        case RunKind::checked: cpu_run_frame_checked(&cpu, &stops, ring, 15, count); break;
        }
        return -1;
    }
};

TEST_P(RegistersInHooks, HooksSeeThePcAndMoveItMidRun) {
    load(0x1000, {0xFB,                   // EI
                  0xDD, 0x21, 0x34, 0x12, // LD IX,0x1234
                  0xC3, 0x00, 0x11});     // JP 0x1100
    test_bus_load(0x1100, {0x00});        // NOP: its hook accepts an interrupt
    test_bus_load(0x0038, {0xED, 0xFE});  // trap: it moves the PC to 0x2000
    test_bus_load(0x2000, {0x3C, 0x76});  // INC A; HALT
    cpu.run_state = CPU_IM1;
    std::vector<uint16_t> seen;
    test_bus.hook = [&](CpuState *c) {
        seen.push_back(c->pc);
        if (c->pc == 0x1101) cpu_interrupt(c, 0);
    };
    test_bus.trap = [](CpuState *c) { c->pc = 0x2000; };

    CpuHistoryEntry ring[16] = {};
    static uint8_t before[0x10000] = {};
    uint8_t after = 0;
    const CpuStops stops{before, &after};
    uint32_t count = 0;
    const int returned = run_frame(stops, ring, &count);
    if (GetParam() != RunKind::checked) {
        EXPECT_EQ(returned, 0x2001);
    }

    // The hook's view after each step; the HALT runs twice, the second time
    // taking the counter below zero.
    EXPECT_EQ(seen, (std::vector<uint16_t>{0x1001, 0x1005, 0x1100, 0x1101, 0x2000, 0x2001, 0x2001,
                                           0x2001}));
    EXPECT_EQ(cpu.pc, 0x2001);
    EXPECT_EQ(stacked(), 0x1101);
    EXPECT_EQ(cpu.a, 1);
    EXPECT_EQ(cpu.ix, 0x1234);
    if (GetParam() != RunKind::plain) {
        const uint16_t expected[] = {0x1000, 0x1001, 0x1005, 0x1100,
                                     0x0038, 0x2000, 0x2001, 0x2001};
        ASSERT_EQ(count, 8u);
        for (uint32_t i = 0; i < count; i++) EXPECT_EQ(ring[i].pc, expected[i]) << i;
    }
}

TEST_P(RegistersInHooks, PcWrapsFromTheTopOfMemoryToTheBottom) {
    load(0xFFFF, {0x00});                // NOP, the last byte of memory
    test_bus_load(0x0000, {0x3C, 0x3C}); // INC A; INC A
    cpu.cycles_left = 5;                 // NOP 5 -> 1, INC A 1 -> -3
    CpuHistoryEntry ring[16] = {};
    // A flag just past the 64 KB: a PC looked up there unwrapped would stop the run.
    static uint8_t before[0x10001] = {};
    before[0x10000] = 1;
    uint8_t after = 0;
    const CpuStops stops{before, &after};
    uint32_t count = 0;
    run_frame(stops, ring, &count);
    EXPECT_EQ(cpu.pc, 0x0001);
    EXPECT_EQ(cpu.a, 1);
    if (GetParam() != RunKind::plain) {
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(ring[0].pc, 0xFFFF);
        EXPECT_EQ(ring[1].pc, 0x0000);
    }
}

TEST_P(RegistersInHooks, TrapHookSeesAndChangesTheLoopsRegisters) {
    load(0x1000, {0x21, 0x34, 0x12, // LD HL,0x1234
                  0x3E, 0x12,       // LD A,0x12
                  0x37,             // SCF
                  0xED, 0xFE,       // trap: A = 0x40, F = carry only, HL = 0x2000
                  0xCE, 0x00,       // ADC A,0
                  0x23,             // INC HL
                  0x76});           // HALT
    uint16_t af_seen = 0, hl_seen = 0;
    test_bus.trap = [&](CpuState *c) {
        af_seen = c->af;
        hl_seen = c->hl;
        c->a = 0x40;
        c->f = FLAG_C;
        c->hl = 0x2000;
    };
    CpuHistoryEntry ring[16] = {};
    static uint8_t before[0x10000] = {};
    uint8_t after = 0;
    const CpuStops stops{before, &after};
    uint32_t count = 0;
    run_frame(stops, ring, &count);
    EXPECT_EQ(af_seen >> 8, 0x12);
    EXPECT_EQ(af_seen & FLAG_C, FLAG_C);
    EXPECT_EQ(hl_seen, 0x1234);
    EXPECT_EQ(cpu.a, 0x41);
    EXPECT_EQ(cpu.f & FLAG_C, 0);
    EXPECT_EQ(cpu.hl, 0x2001);
    if (GetParam() != RunKind::plain) {
        ASSERT_GE(count, 7u);
        EXPECT_EQ(ring[4].pc, 0x1008); // ADC, with the trap's registers before it
        EXPECT_EQ(ring[4].af, 0x4000 | FLAG_C);
        EXPECT_EQ(ring[4].hl, 0x2000);
        EXPECT_EQ(ring[6].pc, 0x100B); // HALT, after ADC and INC HL
        EXPECT_EQ(ring[6].af >> 8, 0x41);
        EXPECT_EQ(ring[6].hl, 0x2001);
    }
}

std::string run_kind_name(const ::testing::TestParamInfo<RunKind> &info) {
    static const char *const names[] = {"plain", "recorded", "checked"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(RunLoop, RegistersInHooks,
                         ::testing::Values(RunKind::plain, RunKind::recorded, RunKind::checked),
                         run_kind_name);

TEST_F(RunLoop, CheckedRunStopsBeforeAMarkedAddressAndAfterTheFlagIsSet) {
    std::vector<uint8_t> inc_a(0x200, 0x3C);
    load(0x0000, inc_a);
    CpuHistoryEntry ring[64] = {};
    static uint8_t before[0x10000] = {};
    uint8_t after = 0;
    const CpuStops stops{before, &after};
    uint32_t count = 0;

    before[0x0010] = 1;
    cpu_run_frame_checked(&cpu, &stops, ring, 63, &count);
    EXPECT_EQ(cpu.pc, 0x0010); // not run
    EXPECT_EQ(count, 16u);
    EXPECT_EQ(ring[15].pc, 0x000F);
    before[0x0010] = 0;

    // The hook after the instruction at 0x1F raises the flag.
    test_bus.hook = [&](CpuState *c) {
        if (c->pc == 0x0020) after = 1;
    };
    cpu_run_frame_checked(&cpu, &stops, ring, 63, &count);
    EXPECT_EQ(cpu.pc, 0x0020);
    EXPECT_EQ(count, 32u);
    EXPECT_EQ(cpu.cycles_left, 1000 - 32 * 4); // no reload: the frame run goes on

    // Nothing marked: to the end of the frame run, and the counter is left
    // below zero for the caller to reload.
    after = 0;
    test_bus.hook = nullptr;
    cpu_run_frame_checked(&cpu, &stops, ring, 63, &count);
    EXPECT_LT(cpu.cycles_left, 0);
    EXPECT_EQ(count, 251u);
}

} // namespace
