// The free ROM image booted on the processor core with a small machine
// around it (rom_rig): start-up, the entry points, BASIC as typed.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/rom/rom_rig.h"

namespace {

class RomImage : public ::testing::Test {
  protected:
    RomRig rig;
    void SetUp() override {
        ASSERT_TRUE(rig.boot(TARN_ROM_IMAGE)) << "cannot read " << TARN_ROM_IMAGE;
    }
    uint16_t word(uint16_t a) const { return rig.mem[a] | rig.mem[a + 1] << 8; }
    // Boots to the prompt and types a line.
    void command(const std::string &line) {
        ASSERT_TRUE(rig.wait_for("READY", 100)) << rig.screen();
        rig.type(line + "\n");
    }
};

TEST_F(RomImage, BootsToBannerAndPromptWithinOneSecond) {
    rig.run_frames(50);
    EXPECT_GE(rig.find_row("TARN FREE ROM"), 0) << rig.screen();
    EXPECT_GE(rig.find_row("READY"), 0) << rig.screen();
    EXPECT_EQ(word(0x78B1), 0x8FFF);
    EXPECT_EQ(word(0x78A4), 0x7AE9);
    EXPECT_EQ(rig.mem[0x787D], 0xC9);
    EXPECT_EQ(rig.cpu.run_state & CPU_IM1, CPU_IM1);
}

TEST_F(RomImage, PrintsAnExpression) {
    command("PRINT 2+3*4");
    ASSERT_TRUE(rig.wait_for(" 14", 100)) << rig.screen();
}

} // namespace
