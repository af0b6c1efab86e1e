/*
 * Checks what machine_reset derives afresh and what it leaves as it found it. The tests share the
 * machine's global state, which the fixture clears first; each then plants values in those
 * globals, resets and reads them back. Settings reach the timing only through a reset, so a test
 * must change config before calling it. The ROM test also needs its file on disk before the reset.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>

#include "tests/machine/machine_state.h"

namespace {

class ResetTest : public ::testing::Test {
  protected:
    void SetUp() override { machine_state_clear(); }
};

// The expected values hang together: last_display_line is 13 + extra_lines + 25 + 192, and
// interrupt_line is lines_per_frame less 6. With 25 extra lines that gives 255, and 312 lines put
// the interrupt at 306.
struct TimingCase {
    int32_t model;
    int32_t tv_standard;
    int32_t extra_lines;
    int32_t lines_per_frame;
    int32_t interrupt_line;
    int32_t last_display_line;
    int32_t cycles_per_frame;
    // The clock as raw float bits, so the comparison is exact: 0x40651687 is about 3.5795, and
    // 3,579,500 cycles a second over 50 give the 71590 of cycles_per_frame, under tv_standard 1 as
    // well.
    uint32_t mhz_bits;
};

TEST_F(ResetTest, TimingForEveryModelAndStandard) {
    // Values other than 0 act as 1: models 7 and -1 time like model 1, and tv_standard 2 and -1
    // like 1.
    const TimingCase cases[] = {
        {0, 0, 25, 312, 306, 255, 71590, 0x40651687},  {1, 0, 24, 310, 304, 254, 70938, 0x40630069},
        {0, 1, 1, 264, 258, 231, 71590, 0x40651687},   {1, 1, 0, 262, 256, 230, 70938, 0x40630069},
        {7, 0, 24, 310, 304, 254, 70938, 0x40630069},  {0, 2, 1, 264, 258, 231, 71590, 0x40651687},
        {-1, -1, 0, 262, 256, 230, 70938, 0x40630069},
    };
    for (const TimingCase &c : cases) {
        config.model = c.model;
        config.tv_standard = c.tv_standard;
        // A nonzero line, so that the 0 expected below must come from the reset.
        scanline = 77;
        machine_reset();
        SCOPED_TRACE(testing::Message() << "model " << c.model << " tv " << c.tv_standard);
        EXPECT_EQ(video_timing.blank_lines, 13);
        EXPECT_EQ(video_timing.extra_lines, c.extra_lines);
        EXPECT_EQ(video_timing.top_border_lines, 25);
        EXPECT_EQ(video_timing.active_lines, 192);
        EXPECT_EQ(video_timing.bottom_border_lines, 26);
        EXPECT_EQ(video_timing.last_display_line, c.last_display_line);
        EXPECT_EQ(video_timing.interrupt_line, c.interrupt_line);
        EXPECT_EQ(video_timing.lines_per_frame, c.lines_per_frame);
        EXPECT_EQ(std::bit_cast<uint32_t>(config.cpu_mhz), c.mhz_bits);
        EXPECT_EQ(cpu.cycles_per_frame, c.cycles_per_frame);
        EXPECT_EQ(cpu.cycles_left, c.cycles_per_frame);
        EXPECT_EQ(scanline, 0);
    }
}

TEST_F(ResetTest, ResetsTheProcessorAndGraphicsRegisterButKeepsTheRest) {
    main_memory.bytes[0x7800] = 0x42;
    main_memory.bytes[0xFFFF] = 0x43;
    ext_video_ram.bytes[100] = 0x44;
    bank_store.slots[9][0] = 0x45;
    current_bank = 9;
    output_latch = 0x21;
    speaker_level = 0;
    video_border_latch = 0x18;
    line_cycles = 100;
    sample_cycles = 50;
    hook_last_countdown = 1234;
    // Starts away from 8, the value a reset gives it.
    ext_gfx_register = 0x1F;
    cpu.pc = 0x1234;
    cpu.run_state = 0x43;
    machine_reset();
    EXPECT_EQ(cpu.pc, 0x0000);
    EXPECT_EQ(cpu.sp, 0xF000);
    EXPECT_EQ(cpu.run_state, 0);
    EXPECT_EQ(ext_gfx_register, 8);
    EXPECT_EQ(emulator_running, 1);
    EXPECT_EQ(redraw_countdown, 2);
    EXPECT_EQ(main_memory.bytes[0x7800], 0x42);
    EXPECT_EQ(main_memory.bytes[0xFFFF], 0x43);
    EXPECT_EQ(ext_video_ram.bytes[100], 0x44);
    EXPECT_EQ(bank_store.slots[9][0], 0x45);
    EXPECT_EQ(current_bank, 9);
    EXPECT_EQ(output_latch, 0x21);
    EXPECT_EQ(video_border_latch, 0x18);
    EXPECT_EQ(line_cycles, 100);
    EXPECT_EQ(sample_cycles, 50);
    EXPECT_EQ(hook_last_countdown, 1234);
}

TEST_F(ResetTest, ModelChangeActsOnlyAtTheNextReset) {
    machine_reset();
    config_apply_keyword("VZ300");
    config_apply_keyword("NTSC");
    EXPECT_EQ(video_timing.lines_per_frame, 312);
    EXPECT_EQ(cpu.cycles_per_frame, 71590);
    machine_reset();
    EXPECT_EQ(video_timing.lines_per_frame, 262);
    EXPECT_EQ(cpu.cycles_per_frame, 70938);
}

TEST_F(ResetTest, ResetReloadsAPatchedRom) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.ok());
    FILE *file = std::fopen("vzrom.v20", "wb");
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 0x4000; i++) std::fputc(i & 0xFF, file);
    std::fclose(file);
    std::strcpy(config.rom_file, "vzrom.v20");
    memory_setting_set(&MachineConfig::write_to_rom, 1);
    machine_reset();
    // Without this change the last check on 0x0010 could pass with no reload, as the file's byte
    // there is already 0x10.
    mem_write(0x0010, 0xEE);
    EXPECT_EQ(main_memory.bytes[0x0010], 0xEE);
    main_memory.bytes[0x7900] = 0x99;
    machine_reset();
    EXPECT_EQ(main_memory.bytes[0x0010], 0x10);
    EXPECT_EQ(main_memory.bytes[0x7900], 0x99);
}

} // namespace
