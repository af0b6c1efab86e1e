#include <gtest/gtest.h>

#include <vector>

#include "shell/framebuffer.h"
#include "tests/machine/machine_state.h"
#include "tests/support/test_random.h"
#include "video/renderer.h"

namespace {

// The level the frame's sound settles at: the last sample, in speaker levels.
int32_t settled_level() {
    return sound_frame.levels[sound_frame.count - 1] / STEP_UNIT;
}

class ScanlineClockTest : public ::testing::Test {
  protected:
    void SetUp() override { machine_state_clear(); }

    // One instruction of the given cost, as the processor charges it.
    static void step(int cycles) {
        cpu.cycles_left -= cycles;
        cpu_budget_hook(&cpu);
    }
    // Lines are drawn in batches; this draws what fell due so far.
    static int scanline_now() {
        clock_lines_catch_up();
        return scanline;
    }
};

TEST_F(ScanlineClockTest, ALineEndsOnlyOnceMoreThan228CyclesGathered) {
    step(200);
    step(28);
    EXPECT_EQ(scanline_now(), 0);
    step(4);
    EXPECT_EQ(scanline_now(), 1);
    // 4 cycles stayed gathered: 224 more make 228, one more ends the line.
    step(224);
    EXPECT_EQ(scanline_now(), 1);
    step(1);
    EXPECT_EQ(scanline_now(), 2);
}

TEST_F(ScanlineClockTest, AVideoFrameIs71136CyclesOfFourCycleSteps) {
    // The first line ends at 232 cycles, then one every 228.
    for (int i = 0; i < 71136 / 4; i++) step(4);
    EXPECT_EQ(scanline_now(), 311);
    step(4);
    EXPECT_EQ(scanline_now(), 0);
}

TEST_F(ScanlineClockTest, ScanlineWrapsAtLinesPerFrame) {
    video_timing = VideoTiming{13, 0, 25, 192, 26, 230, 256, 262};
    scanline = 261;
    clock_resync();
    step(229);
    EXPECT_EQ(scanline_now(), 0);
}

// The sound is made when the frame run ends: its share of the second at
// 44,100 samples a second, the level exactly where it does not change.
TEST_F(ScanlineClockTest, AFrameRunMakesItsShareOfTheSecond) {
    latch_write(0x01); // level 255
    int64_t total = 0;
    for (int frame = 0; frame < 50; frame++) {
        while (cpu.cycles_left >= 0) step(4);
        ASSERT_GE(frame_sample_count, 881);
        ASSERT_LE(frame_sample_count, 883);
        total += frame_sample_count;
        // The step at the start has settled after its taps.
        for (int i = frame == 0 ? STEP_TAPS : 0; i < sound_frame.count; i++)
            ASSERT_EQ(sound_frame.levels[i], 255 * STEP_UNIT) << "frame " << frame << ", " << i;
        cpu.cycles_left += cpu.cycles_per_frame;
    }
    // 50 frame runs of 71590 cycles (and the last one's overrun) are a second.
    EXPECT_NEAR(total, 44100, 1);
}

TEST_F(ScanlineClockTest, BudgetReloadCountsOnlyTheInstruction) {
    cpu.cycles_left = 3;
    hook_last_countdown = 3;
    clock_resync();
    step(7);                                 // the run ends at -4
    cpu.cycles_left += cpu.cycles_per_frame; // the frame run reloads it
    // The run's sound was made with its 7 cycles; the next one starts afresh.
    EXPECT_EQ(frame_sample_count, 7 * 44100 / 3579500);
    step(10);
    EXPECT_EQ(scanline_now(), 0);
    EXPECT_EQ(sample_cycles, 10);
    // 17 cycles so far: 211 more make the line.
    step(146);
    step(1);
    step(64);
    EXPECT_EQ(scanline_now(), 0);
    step(1);
    EXPECT_EQ(scanline_now(), 1);
}

TEST_F(ScanlineClockTest, FirstCallAfterProgramStartCountsTheFirstInstruction) {
    hook_last_countdown = 0;
    step(11);
    step(217);
    EXPECT_EQ(scanline_now(), 0);
    step(1);
    EXPECT_EQ(scanline_now(), 1);
}

TEST_F(ScanlineClockTest, HaltCatchesUpTheRestOfTheBudget) {
    // 5000 cycles into the run the processor halts and gives up the rest.
    step(5000);
    int lines_before = scanline_now();
    cpu.cycles_left = 0;
    cpu_budget_hook(&cpu);
    int total = cpu.cycles_per_frame;
    EXPECT_EQ(lines_before, (5000 - 1) / 228);
    EXPECT_EQ(scanline_now(), (total - 1) / 228 % 312); // 313 lines: one past the wrap
    // The run ends with the next instruction: its sound covers the whole frame.
    step(4);
    EXPECT_EQ(frame_sample_count, (total + 4) * int64_t(44100) / 3579500);
}

struct AudioCase {
    uint8_t playing;
    uint8_t recording;
    uint8_t cassette_audio;
    uint8_t cassette_level;
    uint8_t expected;
};

TEST_F(ScanlineClockTest, CassetteAudioOverridesTheLatchLevel) {
    const AudioCase cases[] = {
        {0, 1, 1, 129, 255}, {0, 1, 1, 128, 0}, {0, 1, 1, 0, 0},
        {0, 1, 0, 200, 0},   {0, 0, 1, 200, 0}, // idle deck: the latch's level
        {0, 1, 2, 255, 255},                    // any nonzero setting
    };
    for (const AudioCase &c : cases) {
        machine_state_clear();
        latch_write(0x20); // latch says 0
        cassette_playing = c.playing;
        cassette_recording = c.recording;
        config.cassette_audio = c.cassette_audio;
        cassette_level = c.cassette_level;
        for (int i = 0; i < 10; i++) step(50);
        EXPECT_EQ(speaker_level, c.expected);
        while (cpu.cycles_left >= 0) step(50);
        EXPECT_EQ(settled_level(), c.expected) << "level " << int(c.cassette_level);
    }
    cassette_recording = 0;
}

// The hook works lazily; a plain model that does every step on every call
// and hands each change of the level to the sound at the cycle where its
// instruction began must give the same scanlines and the same sound.
TEST_F(ScanlineClockTest, LazyHookGivesTheSoundOfAChangeAtEveryInstruction) {
    struct FrameChanges {
        std::vector<std::pair<int, uint8_t>> changes; // cycle in the frame, level
        int cycles = 0;
    };
    std::vector<FrameChanges> frames(3);
    std::vector<int32_t> heard;
    int model_lines = 0, model_scanline = 0;
    uint8_t model_level = speaker_level;
    TestRandom next{12345};
    for (FrameChanges &frame : frames) {
        while (cpu.cycles_left >= 0) {
            const int cycles = 4 + static_cast<int>(next(20));
            cpu.cycles_left -= cycles;
            // Some instructions write the latch: speaker bits 0 and 5.
            if (next(8) == 0) {
                const uint8_t value = static_cast<uint8_t>(next(2) | (next(2) << 5));
                latch_write(value);
                const uint8_t level = (value & 0x20) ? 0 : 255;
                if (level != model_level) frame.changes.push_back({frame.cycles, level});
                model_level = level;
            }
            cpu_budget_hook(&cpu);
            frame.cycles += cycles;
            model_lines += cycles;
            while (model_lines > 228) {
                model_scanline = (model_scanline + 1) % 312;
                model_lines -= 228;
            }
            ASSERT_EQ(clock_scanline_now(), model_scanline);
        }
        ASSERT_GT(frame.changes.size(), 100u);
        heard.insert(heard.end(), sound_frame.levels, sound_frame.levels + sound_frame.count);
        cpu.cycles_left += cpu.cycles_per_frame;
    }
    // The model: each change at the start of its instruction, straight into
    // a fresh sound.
    std::vector<int32_t> expected;
    sound_clear(0);
    for (const FrameChanges &frame : frames) {
        for (const auto &[cycle, level] : frame.changes) sound_speaker_change(cycle, level);
        sound_frame_make(frame.cycles, cpu.cycles_per_frame);
        expected.insert(expected.end(), sound_frame.levels, sound_frame.levels + sound_frame.count);
    }
    ASSERT_EQ(heard.size(), expected.size());
    EXPECT_NEAR(double(heard.size()), 3 * 882, 2);
    for (size_t i = 0; i < heard.size(); i++) ASSERT_EQ(heard[i], expected[i]) << "sample " << i;
}

// What the machine shows and hears when every call does all the work (the
// next call made full each time) against the lazy hook with its batches, on
// the same instructions: random costs, latch writes (mode, colour set,
// speaker), video writes with snow, graphics register writes, field-sync
// reads, and the frame interrupt's push wherever the stack lies. Both must
// also keep the scanline of a plain count of every instruction's cycles.
struct ClockRun {
    std::vector<uint8_t> pixels;
    std::vector<int32_t> samples;
    std::vector<int> interrupts; // instruction numbers
    std::vector<uint8_t> keyboard_reads;
    int scanline_mismatches = 0;
};

// Where the interrupt pushes its return address, and the board fitted.
struct ClockStack {
    const char *name;
    uint16_t sp;
    uint8_t extended_gfx;
};

ClockRun clock_run(bool every_call_full, const ClockStack &stack) {
    machine_state_clear();
    config.effects = 1;
    // The graphics register's modes and banks too.
    memory_setting_set(&MachineConfig::extended_gfx, stack.extended_gfx);
    std::memset(framebuffer.pixels, 0, sizeof framebuffer.pixels);
    video_rows_forget();
    ClockRun run;
    TestRandom next{777};
    cpu.run_state = CPU_IFF1 | CPU_IM1;
    cpu.sp = stack.sp;
    // The pushed return address: any byte values, so that a push into the
    // latch or the German register changes what it can.
    cpu.pc = static_cast<uint16_t>(0x4000 | next(0x4000));
    int instruction = 0;
    int model_cycles = 0, model_scanline = 0;
    for (int frame = 0; frame < 3; frame++) {
        while (cpu.cycles_left >= 0) {
            const int cycles = 4 + static_cast<int>(next(20));
            cpu.cycles_left -= cycles;
            switch (next(12)) {
            case 0: latch_write(static_cast<uint8_t>(next(256) & 0x39)); break;
            case 1:
            case 2:
                mem_write(static_cast<uint16_t>(0x7000 + next(0x800)),
                          static_cast<uint8_t>(next(256)));
                break;
            case 3: run.keyboard_reads.push_back(mem_read(0x68FF)); break;
            case 4:
                if (next(4) == 0)
                    port_out(stack.extended_gfx == 2 ? 0xDE : 0x20,
                             static_cast<uint8_t>(next(256)));
                break;
            default: break;
            }
            if (every_call_full) clock_resync();
            cpu_budget_hook(&cpu);
            model_cycles += cycles;
            while (model_cycles > 228) {
                model_scanline = (model_scanline + 1) % 312;
                model_cycles -= 228;
            }
            run.scanline_mismatches += clock_scanline_now() != model_scanline;
            if (cpu.pc == 0x0038) {
                run.interrupts.push_back(instruction);
                cpu.pc = static_cast<uint16_t>(0x4000 | next(0x4000));
                cpu.sp = stack.sp; // the handler returns
                cpu.run_state |= CPU_IFF1;
            }
            instruction++;
        }
        run.samples.insert(run.samples.end(), sound_frame.levels,
                           sound_frame.levels + sound_frame.count);
        cpu.cycles_left += cpu.cycles_per_frame;
    }
    run.pixels.assign(framebuffer.pixels, framebuffer.pixels + sizeof framebuffer.pixels);

    return run;
}

TEST_F(ScanlineClockTest, BatchesShowAndSoundAsWorkOnEveryCall) {
    const ClockStack stacks[] = {
        {"stack in RAM", 0xF000, 1},
        {"stack in video RAM", 0x7010, 1},
        {"stack in video RAM, no board", 0x7402, 0},
        {"stack in the latch area", 0x6902, 1},
        {"stack over the German register", 0x783D, 2},
    };
    for (const ClockStack &stack : stacks) {
        SCOPED_TRACE(stack.name);
        const ClockRun lazy = clock_run(false, stack);
        const ClockRun full = clock_run(true, stack);
        ASSERT_EQ(full.interrupts.size(), 3u);
        EXPECT_EQ(lazy.interrupts, full.interrupts);
        EXPECT_EQ(lazy.scanline_mismatches, 0);
        EXPECT_EQ(full.scanline_mismatches, 0);
        EXPECT_EQ(lazy.keyboard_reads, full.keyboard_reads);
        EXPECT_EQ(lazy.samples.size(), full.samples.size());
        EXPECT_TRUE(lazy.samples == full.samples);
        // Both field-sync states were read, so the reads tell something.
        int synced = 0;
        for (uint8_t v : full.keyboard_reads) synced += (v & 0x80) ? 0 : 1;
        EXPECT_GT(synced, 0);
        EXPECT_LT(synced, static_cast<int>(full.keyboard_reads.size()));
        ASSERT_EQ(lazy.pixels.size(), full.pixels.size());
        size_t differing = 0;
        for (size_t i = 0; i < full.pixels.size(); i++)
            differing += lazy.pixels[i] != full.pixels[i];
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(ScanlineClockTest, TrapHookLeavesTheMachineAlone) {
    CpuState before = cpu;
    cpu_trap_hook(&cpu);
    EXPECT_EQ(std::memcmp(&before, &cpu, sizeof cpu), 0);
    EXPECT_EQ(line_cycles, 0);
}

} // namespace
