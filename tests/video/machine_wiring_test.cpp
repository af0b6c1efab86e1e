// The renderer as the machine drives it: video memory and the latch written
// through the memory map, scanlines drawn by the budget hook.
#include "video_fixture.h"

#include "z80/cpu.h"

namespace {

class MachineWiring : public VideoTest {
  protected:
    void SetUp() override {
        VideoTest::SetUp();
        memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
        cpu.cycles_per_frame = 71590;
        cpu.cycles_left = cpu.cycles_per_frame;
        hook_last_countdown = cpu.cycles_left;
        line_cycles = 0;
        sample_cycles = 0;
        cpu.run_state = 0; // no interrupt is taken
        clock_resync();
    }

    // One video frame of instructions of 4 cycles, each followed by the hook.
    static void run_video_frame() {
        for (int cycles = 0; cycles < VZ200_PAL.lines_per_frame * CYCLES_PER_SCANLINE;
             cycles += 4) {
            cpu.cycles_left -= 4;
            cpu_budget_hook(&cpu);
            // The frame run reloads the counter after the hook has seen it.
            if (cpu.cycles_left < 0) cpu.cycles_left += cpu.cycles_per_frame;
        }
    }
};

TEST_F(MachineWiring, WrittenCharacterAppearsAfterAFrame) {
    mem_write(0x7000, 0x01); // "A"
    mem_write(0x6800, 0x00); // text mode, colour set 0
    run_video_frame();
    EXPECT_EQ(pixels(28, 32, 8), "99990999");
    EXPECT_EQ(pixels(34, 32, 8), "99099909");
    EXPECT_EQ(pixels(0, 0, 320), repeat('8', 320));
}

TEST_F(MachineWiring, LatchSwitchesToGraphics) {
    mem_write(0x7000, 0xE4);
    mem_write(0x6800, LATCH_GRAPHICS | LATCH_CSS);
    run_video_frame();
    EXPECT_EQ(pixels(25, 0, 40), repeat('4', 32) + "77665544");
    EXPECT_EQ(pixels(217, 0, 320), repeat('4', 320));
}

TEST_F(MachineWiring, VideoWriteSnowsWithEffectsOn) {
    config.effects = 1;
    cpu.cycles_left = cpu.cycles_per_frame - (100 * CYCLES_PER_SCANLINE + 114);
    mem_write(0x7123, 0x20);
    EXPECT_EQ(main_memory.bytes[0x7123], 0x20);
    EXPECT_EQ(pixels(62, 160, 8), "aaaaaaaa");

    config.effects = 0;
    cpu.cycles_left = cpu.cycles_per_frame - (101 * CYCLES_PER_SCANLINE + 114);
    mem_write(0x7124, 0x20);
    EXPECT_EQ(main_memory.bytes[0x7124], 0x20);
    EXPECT_EQ(pixels(63, 160, 8), repeat(UNTOUCHED_PIXEL, 8));
}

} // namespace
