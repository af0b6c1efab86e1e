#include <gtest/gtest.h>

#include "tests/machine/machine_state.h"

namespace {

class MemoryTest : public ::testing::Test {
  protected:
    void SetUp() override { machine_state_clear(); }
};

struct ReadCase {
    int32_t memory_top;
    uint16_t address;
    uint8_t stored;
    uint8_t expected;
};

TEST_F(MemoryTest, ReadsFollowTheAddressMapAndTheTop) {
    const ReadCase cases[] = {
        {0x8FFF, 0x0000, 0x31, 0x31},
        {0x8FFF, 0x3FFF, 0x32, 0x32},
        {0x8FFF, 0x4000, 0x33, 0x33},
        {0x8FFF, 0x67FF, 0x34, 0x34},
        {0x8FFF, 0x7000, 0x35, 0x35},
        {0x8FFF, 0x77FF, 0x36, 0x36},
        {0x8FFF, 0x7800, 0x37, 0x37},
        {0x8FFF, 0x8FFF, 0x38, 0x38},
        {0x8FFF, 0x9000, 0x39, 0x7F},
        {0x8FFF, 0xFFFF, 0x3A, 0x7F},
        {0xB7FF, 0xB7FF, 0x3B, 0x3B},
        {0xB7FF, 0xB800, 0x3C, 0x7F},
        {0xCFFF, 0xCFFF, 0x3D, 0x3D},
        {0xCFFF, 0xD000, 0x3E, 0x7F},
        {0xFFFF, 0xFFFF, 0x3F, 0x3F},
        // The keyboard area shows the keys (none held), never the stored byte.
        {0xFFFF, 0x6800, 0x12, 0xFF},
        {0xFFFF, 0x6FFF, 0x12, 0xFF},
        // A top of 0 (from a truncated settings file) leaves only address 0.
        {0x0000, 0x0000, 0x31, 0x31},
        {0x0000, 0x0001, 0x31, 0x7F},
        {0x0000, 0x7800, 0x31, 0x7F},
        // Nothing fitted wins even over the keyboard.
        {0x5FFF, 0x68FF, 0x12, 0x7F},
    };
    for (const ReadCase &c : cases) {
        memory_setting_set(&MachineConfig::memory_top, c.memory_top);
        main_memory.bytes[c.address] = c.stored;
        EXPECT_EQ(mem_read(c.address), c.expected)
            << std::hex << "address " << c.address << " top " << c.memory_top;
    }
}

struct WriteCase {
    uint16_t address;
    int32_t write_to_rom;
    int32_t write_to_cartridge;
    int32_t memory_top;
    bool lands;
};

TEST_F(MemoryTest, WritesObeyProtectionAndTheTop) {
    const WriteCase cases[] = {
        {0x0000, 0, 0, 0xFFFF, false}, {0x0000, 1, 0, 0xFFFF, true},
        {0x3FFF, 2, 1, 0xFFFF, false}, // only exactly 1 opens the ROM
        {0x3FFF, 1, 0, 0xFFFF, true},  {0x4000, 1, 0, 0xFFFF, false},
        {0x4000, 0, 1, 0xFFFF, true},  {0x67FF, 0, 0, 0xFFFF, false},
        {0x67FF, 0, 1, 0xFFFF, true},  {0x67FF, 0, -1, 0xFFFF, false},
        {0x7800, 0, 0, 0x8FFF, true},  {0x8FFF, 0, 0, 0x8FFF, true},
        {0x9000, 0, 0, 0x8FFF, false}, {0xB800, 0, 0, 0xB7FF, false},
        {0xCFFF, 0, 0, 0xCFFF, true},  {0xD000, 0, 0, 0xCFFF, false},
        {0xFFFF, 0, 0, 0xFFFF, true},
    };
    for (const WriteCase &c : cases) {
        memory_setting_set(&MachineConfig::write_to_rom, c.write_to_rom);
        memory_setting_set(&MachineConfig::write_to_cartridge, c.write_to_cartridge);
        memory_setting_set(&MachineConfig::memory_top, c.memory_top);
        main_memory.bytes[c.address] = 0xA5;
        mem_write(c.address, 0x55);
        EXPECT_EQ(main_memory.bytes[c.address], c.lands ? 0x55 : 0xA5)
            << std::hex << "address " << c.address;
    }
}

TEST_F(MemoryTest, DroppedWriteAboveTopLeavesTheOldByte) {
    memory_setting_set(&MachineConfig::memory_top, 0x8FFF);
    main_memory.bytes[0x9000] = 0x21;
    mem_write(0x9000, 0x99);
    EXPECT_EQ(mem_read(0x9000), 0x7F);
    memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
    EXPECT_EQ(mem_read(0x9000), 0x21);
}

// The menu and the command line change the settings by keyword while the
// machine runs: the very next access sees the new map.
struct KeywordCase {
    const char *keyword;
    uint16_t address;
    bool write;       // a write of 0x55 over 0xA5, else a read of 0x21
    uint8_t expected; // the byte stored after the write, or the value read
};

TEST_F(MemoryTest, SettingKeywordsChangeTheMapAtOnce) {
    const KeywordCase cases[] = {
        {"8K", 0x9000, false, 0x7F},
        {"34K", 0x9000, false, 0x21},
        {"18K", 0xB800, true, 0xA5},
        {"34K", 0xB800, true, 0x55},
        {"WRITE_TO_ROM_ENABLED", 0x0100, true, 0x55},
        {"WRITE_TO_ROM_DISABLED", 0x0100, true, 0xA5},
        {"WRITE_TO_CARTRIDGE_ENABLED", 0x4100, true, 0x55},
        {"WRITE_TO_CARTRIDGE_DISABLED", 0x4100, true, 0xA5},
        {"AUSTRALIAN", 0x7000, false, 0x44}, // the selected bank, not main memory
        {"NONE", 0x7000, false, 0x21},
    };
    ext_gfx_register = 0x09; // bank 1
    ext_video_ram.bytes[2048] = 0x44;
    for (const KeywordCase &c : cases) {
        config_apply_keyword(c.keyword);
        if (c.write) {
            main_memory.bytes[c.address] = 0xA5;
            mem_write(c.address, 0x55);
            EXPECT_EQ(main_memory.bytes[c.address], c.expected) << c.keyword;
        } else {
            main_memory.bytes[c.address] = 0x21;
            EXPECT_EQ(mem_read(c.address), c.expected) << c.keyword;
        }
    }
}

// The map is rebuilt whenever the settings differ from those it was built
// for, so a setting written straight into the record (as a whole record
// is, from the settings file) is picked up by the next change through
// memory_setting_set, whichever field that names.
TEST_F(MemoryTest, TheNextSettingChangeCatchesUpOnDirectWrites) {
    memory_setting_set(&MachineConfig::write_to_rom, 0);
    main_memory.bytes[0x9000] = 0x21;
    config.memory_top = 0x8FFF;
    memory_setting_set(&MachineConfig::write_to_rom, 1);
    EXPECT_EQ(mem_read(0x9000), 0x7F);
    mem_write(0x9000, 0x55);
    EXPECT_EQ(main_memory.bytes[0x9000], 0x21);
    mem_write(0x0100, 0x55);
    EXPECT_EQ(main_memory.bytes[0x0100], 0x55);
}

TEST_F(MemoryTest, LatchAreaWriteStoresAndReachesTheLatch) {
    mem_write(0x6C00, 0x18);
    EXPECT_EQ(main_memory.bytes[0x6C00], 0x18);
    EXPECT_EQ(output_latch, 0x18);
    EXPECT_EQ(mem_read(0x6C00), 0xFF); // reads go to the keyboard
    // A write above the fitted top still sets the latch but stores nothing.
    memory_setting_set(&MachineConfig::memory_top, 0x5FFF);
    mem_write(0x6800, 0x01);
    EXPECT_EQ(output_latch, 0x01);
    EXPECT_EQ(main_memory.bytes[0x6800], 0x00);
}

TEST_F(MemoryTest, VideoWritesAlwaysAskForARedraw) {
    main_memory.bytes[0x7100] = 0x41;
    mem_write(0x7100, 0x41);
    EXPECT_EQ(redraw_countdown, 2);
    redraw_countdown = 0;
    mem_write(0x77FF, 0x00);
    EXPECT_EQ(redraw_countdown, 2);
    redraw_countdown = 0;
    mem_write(0x7800, 0x01); // plain RAM
    EXPECT_EQ(redraw_countdown, 0);
}

TEST_F(MemoryTest, AustralianBanksShowTheSelectedVideoBank) {
    memory_setting_set(&MachineConfig::extended_gfx, 1);
    ext_gfx_register = 0x09; // bank 1
    mem_write(0x7000, 0xAA);
    EXPECT_EQ(ext_video_ram.bytes[2048], 0xAA);
    EXPECT_EQ(main_memory.bytes[0x7000], 0xAA);
    EXPECT_EQ(mem_read(0x7000), 0xAA);
    mem_write(0x77FF, 0xBB);
    EXPECT_EQ(ext_video_ram.bytes[2048 + 0x7FF], 0xBB);
    ext_gfx_register = 0x0B; // bank 3
    mem_write(0x7001, 0xCC);
    EXPECT_EQ(ext_video_ram.bytes[3 * 2048 + 1], 0xCC);
    ext_gfx_register = 0x08; // bank 0
    ext_video_ram.bytes[0] = 0x11;
    EXPECT_EQ(mem_read(0x7000), 0x11);
}

TEST_F(MemoryTest, WithoutExtendedGraphicsVideoIsMainMemoryOnly) {
    memory_setting_set(&MachineConfig::extended_gfx, 0);
    ext_gfx_register = 0x09;
    mem_write(0x7000, 0xAA);
    EXPECT_EQ(main_memory.bytes[0x7000], 0xAA);
    for (uint8_t b : ext_video_ram.bytes) ASSERT_EQ(b, 0);
    ext_video_ram.bytes[2048] = 0x33;
    EXPECT_EQ(mem_read(0x7000), 0xAA);
}

struct GermanCase {
    int32_t extended_gfx;
    uint8_t register_before;
    uint8_t value;
    uint8_t register_after;
    int32_t redraw_after;
};

TEST_F(MemoryTest, GermanModeWriteAt783B) {
    const GermanCase cases[] = {
        {2, 0x08, 0x08, 0x1C, 2}, {2, 0x09, 0xFF, 0x1D, 2},
        {2, 0x08, 0x00, 0x08, 0}, {2, 0x1C, 0x00, 0x1C, 0}, // nothing but a reset clears the mode
        {1, 0x08, 0x08, 0x08, 0}, {0, 0x08, 0x08, 0x08, 0},
    };
    for (const GermanCase &c : cases) {
        memory_setting_set(&MachineConfig::extended_gfx, c.extended_gfx);
        ext_gfx_register = c.register_before;
        redraw_countdown = 0;
        main_memory.bytes[0x783B] = 0x77;
        mem_write(0x783B, c.value);
        EXPECT_EQ(ext_gfx_register, c.register_after) << "gfx " << c.extended_gfx;
        EXPECT_EQ(redraw_countdown, c.redraw_after) << "gfx " << c.extended_gfx;
        EXPECT_EQ(main_memory.bytes[0x783B], c.value);
    }
    // Neighbouring addresses are plain RAM.
    memory_setting_set(&MachineConfig::extended_gfx, 2);
    ext_gfx_register = 0x08;
    mem_write(0x783A, 0x08);
    mem_write(0x783C, 0x08);
    EXPECT_EQ(ext_gfx_register, 0x08);
}

TEST_F(MemoryTest, BankSwitchSavesAndRestoresTheWindow) {
    memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
    mem_write(0xC000, 0x12);
    mem_write(0xFFFF, 0x34);
    memory_bank_select(5);
    EXPECT_EQ(current_bank, 5);
    EXPECT_EQ(mem_read(0xC000), 0x00);
    EXPECT_EQ(mem_read(0xFFFF), 0x00);
    EXPECT_EQ(bank_store.slots[1][0], 0x12);
    EXPECT_EQ(bank_store.slots[1][0x3FFF], 0x34);
    mem_write(0xC000, 0x56);
    memory_bank_select(5); // the current slot again changes nothing
    EXPECT_EQ(mem_read(0xC000), 0x56);
    memory_bank_select(0); // 0 means slot 1
    EXPECT_EQ(current_bank, 1);
    EXPECT_EQ(mem_read(0xC000), 0x12);
    EXPECT_EQ(mem_read(0xFFFF), 0x34);
    EXPECT_EQ(bank_store.slots[5][0], 0x56);
    memory_bank_select(255);
    EXPECT_EQ(current_bank, 255);
    // RAM below the window is not part of the switch.
    EXPECT_EQ(mem_read(0xBFFF), 0x00);
}

TEST_F(MemoryTest, BankSwitchNeedsTheFullTop) {
    for (int32_t top : {0x8FFF, 0xB7FF, 0xCFFF}) {
        memory_setting_set(&MachineConfig::memory_top, top);
        main_memory.bytes[0xC000] = 0x12;
        memory_bank_select(5);
        EXPECT_EQ(current_bank, 1);
        EXPECT_EQ(main_memory.bytes[0xC000], 0x12);
    }
}

} // namespace
