#include <gtest/gtest.h>

#include <vector>

#include "media/cassette.h"
#include "media/disk.h"
#include "tests/machine/machine_state.h"

namespace {

class LatchPortsTest : public ::testing::Test {
  protected:
    void SetUp() override { machine_state_clear(); }
};

TEST_F(LatchPortsTest, SpeakerLevelFollowsBitFiveOnly) {
    struct Step {
        uint8_t value;
        uint8_t level;
    };
    // From latch 0 and level 0: the first 0x00 changes nothing.
    const Step steps[] = {{0x00, 0},   {0x01, 255}, {0x21, 0},   {0x20, 0},
                          {0x00, 255}, {0x20, 0},   {0xDF, 255}, {0xFE, 0}};
    for (const Step &s : steps) {
        latch_write(s.value);
        EXPECT_EQ(speaker_level, s.level) << std::hex << "value " << int(s.value);
        EXPECT_EQ(output_latch, s.value);
    }
}

TEST_F(LatchPortsTest, UnchangedSpeakerBitsLeaveAnOverriddenLevel) {
    // The cassette audio may have set the level; a latch write that does not
    // touch bits 0 and 5 must not put it back.
    latch_write(0x01);
    speaker_level = 0;
    latch_write(0x11);
    EXPECT_EQ(speaker_level, 0);
}

struct ModeCase {
    int lines_into_run;
    bool border_latched;
};

TEST_F(LatchPortsTest, ModeChangeRedrawsAndLatchesTheBorderOnlyOutsideTheDisplay) {
    // VZ200 PAL: 38 lines of blank and top border, interrupt line 306.
    const ModeCase cases[] = {{0, true},    {10, true},   {37, true},  {38, false},
                              {100, false}, {305, false}, {306, true}, {313, true}};
    for (const ModeCase &c : cases) {
        machine_state_clear();
        latch_write(0x10); // colour set alone: no redraw
        EXPECT_EQ(redraw_countdown, 0);
        video_border_latch = 0xEE;
        cpu.cycles_left = cpu.cycles_per_frame - c.lines_into_run * 228 - 5;
        latch_write(0x18);
        EXPECT_EQ(redraw_countdown, 2);
        EXPECT_EQ(video_border_latch, c.border_latched ? 0x10 : 0xEE)
            << "lines " << c.lines_into_run;
        EXPECT_EQ(output_latch, 0x18);
    }
}

struct SyncCase {
    int32_t last_display_line;
    int scanline;
    uint8_t expected;
};

TEST_F(LatchPortsTest, FieldSyncBitClearsAfterTheLastDisplayLine) {
    const SyncCase cases[] = {
        {255, 0, 0xFF},   {255, 255, 0xFF}, {255, 256, 0x7F}, {255, 311, 0x7F}, {254, 254, 0xFF},
        {254, 255, 0x7F}, {231, 231, 0xFF}, {231, 232, 0x7F}, {230, 230, 0xFF}, {230, 231, 0x7F}};
    for (const SyncCase &c : cases) {
        video_timing.last_display_line = c.last_display_line;
        scanline = c.scanline;
        EXPECT_EQ(mem_read(0x68FF), c.expected)
            << "last " << c.last_display_line << " scanline " << c.scanline;
    }
}

TEST_F(LatchPortsTest, CassetteInputClearsBitSixAbove181) {
    const struct {
        uint8_t level;
        uint8_t expected;
    } cases[] = {{0, 0xFF}, {128, 0xFF}, {181, 0xFF}, {182, 0xBF}, {255, 0xBF}};
    for (const auto &c : cases) {
        cassette_level = c.level;
        EXPECT_EQ(mem_read(0x68FF), c.expected) << "level " << int(c.level);
    }
    scanline = 300; // both status bits at once
    cassette_level = 200;
    EXPECT_EQ(mem_read(0x68FF), 0x3F);
}

TEST_F(LatchPortsTest, KeyboardRowsAreSelectedByTheLowAddressByte) {
    key_matrix.rows[1] = 0xEF; // A held
    key_matrix.rows[2] = 0xFB; // SHIFT held
    const struct {
        uint16_t address;
        uint8_t expected;
    } cases[] = {{0x68FD, 0xEF}, {0x68FE, 0xFF}, {0x6800, 0xEB}, {0x68F5, 0xEF},
                 {0x68FB, 0xFB}, {0x6FFD, 0xEF}, {0x68FF, 0xFF}};
    for (const auto &c : cases) EXPECT_EQ(mem_read(c.address), c.expected) << std::hex << c.address;
}

TEST_F(LatchPortsTest, PortReads) {
    const struct {
        uint8_t port;
        int32_t ports_20;
        uint8_t expected;
    } cases[] = {{0x30, 1, 0xFF}, {0xFF, 1, 0xFF}, {0x25, 1, 0x80}, {0x20, 1, 0x80},
                 {0x2F, 1, 0x80}, {0x25, 0, 0xFF}, {0x25, 2, 0xFF}, {0x70, 1, 0xFF},
                 {0x05, 1, 0xFF}}; // printer without a capture file
    for (const auto &c : cases) {
        config.ports_20_enabled = c.ports_20;
        EXPECT_EQ(port_in(c.port), c.expected) << std::hex << "port " << int(c.port);
    }
}

struct GfxPortCase {
    int32_t extended_gfx;
    uint8_t before;
    uint8_t port;
    uint8_t value;
    uint8_t after;
};

TEST_F(LatchPortsTest, ExtendedGraphicsRegisterPorts) {
    const GfxPortCase cases[] = {
        {2, 0x1C, 0xDE, 0x03, 0x1F}, {2, 0x1F, 0xDE, 0xFC, 0x1C}, {2, 0x1C, 0x20, 0xFF, 0x1C},
        {1, 0x08, 0x20, 0xFF, 0xFF}, {1, 0xFF, 0x20, 0x00, 0x00}, {1, 0x08, 0xDE, 0x03, 0x08},
        {0, 0x08, 0x20, 0xFF, 0x08}, {0, 0x08, 0xDE, 0x03, 0x08}, {1, 0x08, 0x21, 0xFF, 0x08},
    };
    for (const GfxPortCase &c : cases) {
        memory_setting_set(&MachineConfig::extended_gfx, c.extended_gfx);
        ext_gfx_register = c.before;
        port_out(c.port, c.value);
        EXPECT_EQ(ext_gfx_register, c.after)
            << std::hex << "gfx " << c.extended_gfx << " port " << int(c.port);
    }
}

TEST_F(LatchPortsTest, BankPortsReachTheBankSwitch) {
    main_memory.bytes[0xC000] = 0x12;
    port_out(0x7F, 3);
    EXPECT_EQ(current_bank, 3);
    EXPECT_EQ(main_memory.bytes[0xC000], 0);
    port_out(0x70, 1);
    EXPECT_EQ(current_bank, 1);
    EXPECT_EQ(main_memory.bytes[0xC000], 0x12);
    port_out(0x6F, 3);
    port_out(0x80, 3);
    EXPECT_EQ(current_bank, 1);
}

TEST_F(LatchPortsTest, CassetteOutputBitsRecordShapesThatFollowTheSignal) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.ok());
    cassette_set_file("rec");
    cassette_record();
    ASSERT_EQ(cassette_recording, 1);
    struct Edge {
        int32_t cycles_left;
        uint8_t value;
    };
    // The first write only starts the interval count; then 1000, 600, 1000,
    // 1000 cycles, a speaker-only change (no shape), and a long pause.
    const Edge edges[] = {{60000, 0x02}, {59000, 0x00}, {58400, 0x04}, {57400, 0x06},
                          {56400, 0x02}, {55400, 0x03}, {53000, 0x01}};
    for (const Edge &e : edges) {
        cpu.cycles_left = e.cycles_left;
        latch_write(e.value);
    }
    cassette_stop();
    FILE *file = std::fopen("rec.wav", "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    // Low long (both bits clear), high short (bit 2), high long (bits 1-2),
    // high long (bit 1), silence: 13 + 6 + 13 + 13 + 39 bytes at the end.
    ASSERT_GE(bytes.size(), 44u + 84u);
    const uint8_t *tail = bytes.data() + bytes.size() - 84;
    EXPECT_EQ(tail[0], 89); // low long
    EXPECT_EQ(tail[12], 118);
    EXPECT_EQ(tail[13], 157); // high short
    EXPECT_EQ(tail[19], 139); // high long
    EXPECT_EQ(tail[32], 139); // high long
    for (int i = 45; i < 84; i++) ASSERT_EQ(tail[i], 128) << i;
}

// Ports 0x10-0x1F reach the disk controller: reads at offset port - 0x10
// (0x11 the data, 0x12 the status, 0x13 write protection), writes only at
// 0x10 (its latch, here selecting a drive).
TEST_F(LatchPortsTest, DiskPortsReachTheController) {
    struct ReadCase {
        uint8_t port;
        int selected_drive;
        uint8_t expected;
    };
    const ReadCase reads[] = {
        {0x11, -1, 0x5A}, // the shift register's top byte
        {0x12, -1, 0x21}, // the status as it stands
        {0x12, 0, 0xA1},  // a selected drive reads ready
        {0x13, 1, 0x80},  // drive 1 write-protected
        {0x13, -1, 0xFF}, {0x10, -1, 0xFF}, {0x1F, -1, 0xFF},
    };
    for (const ReadCase &c : reads) {
        const DiskController saved = disk_controller;
        disk_controller.selected_drive = c.selected_drive;
        disk_controller.status = 0x21;
        disk_controller.bit_counter = 8;
        disk_controller.shift_register = 0x5A00;
        disk_controller.write_protect[1] = 0x80;
        EXPECT_EQ(port_in(c.port), c.expected) << std::hex << "port " << int(c.port);
        disk_controller = saved;
    }
    const DiskController saved = disk_controller;
    disk_controller.selected_drive = -1;
    port_out(0x10, 0x10); // select drive 0
    EXPECT_EQ(disk_controller.selected_drive, 0);
    port_out(0x10, 0x00); // and none
    EXPECT_EQ(disk_controller.selected_drive, -1);
    port_out(0x11, 0x10); // ignored
    EXPECT_EQ(disk_controller.selected_drive, -1);
    disk_controller = saved;
}

TEST_F(LatchPortsTest, IgnoredDiskPortsChangeNothing) {
    DiskController before = disk_controller;
    for (uint8_t port = 0x11; port < 0x20; port++) port_out(port, 0xFF);
    EXPECT_EQ(std::memcmp(&before, &disk_controller, sizeof before), 0);
}

} // namespace
