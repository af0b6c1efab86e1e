#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "media/snapshot.h"
#include "shell/framebuffer.h"
#include "tests/machine/machine_state.h"
#include "tests/media/scratch_dir.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<uint8_t> snapshot(uint8_t type, uint16_t start, const std::vector<uint8_t> &body) {
    // Magic and name, neither of which the loader looks at.
    std::vector<uint8_t> b(21, 0);
    std::memcpy(b.data(), "VZF0PROGRAM", 11);
    b.push_back(type);
    b.push_back(start & 0xFF);
    b.push_back(start >> 8);
    for (uint8_t x : body) b.push_back(x);
    return b;
}

std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = static_cast<uint8_t>(i + 1);
    return v;
}

class Snapshot : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        machine_fill();
    }
    void machine_fill() {
        std::memset(main_memory.bytes, 0xA5, sizeof main_memory.bytes);
        cpu.pc = 0x1234;
    }
    // Every byte outside [from, to) and outside the listed words is 0xA5.
    void expect_untouched_outside(uint32_t from, uint32_t to, std::vector<uint16_t> words = {}) {
        for (uint32_t a = 0; a < 0x10000; a++) {
            if (a >= from && a < to) continue;
            bool word = false;
            for (uint16_t w : words) word |= a == w || a == w + 1u;
            if (!word) {
                ASSERT_EQ(main_memory.bytes[a], 0xA5) << std::hex << a;
            }
        }
    }
    uint16_t word_at(uint16_t a) { return main_memory.bytes[a] | main_memory.bytes[a + 1] << 8; }
};

TEST_F(Snapshot, BasicProgramSetsBothPointers) {
    file_write("prog.vz", snapshot(0xF0, 0x7AE9, counting(100)));
    ASSERT_EQ(snapshot_load_file("prog.vz"), 0);
    EXPECT_EQ(std::memcmp(main_memory.bytes + 0x7AE9, counting(100).data(), 100), 0);
    EXPECT_EQ(main_memory.bytes[0x78A4], 0xE9);
    EXPECT_EQ(main_memory.bytes[0x78A5], 0x7A);
    EXPECT_EQ(main_memory.bytes[0x78F9], 0x4D);
    EXPECT_EQ(main_memory.bytes[0x78FA], 0x7B);
    EXPECT_EQ(cpu.pc, 0x1234);
    expect_untouched_outside(0x7AE9, 0x7B4D, {0x78A4, 0x78F9});
}

TEST_F(Snapshot, ByTypeAndStart) {
    struct Case {
        const char *what;
        uint8_t type;
        uint16_t start;
        size_t body;
        uint16_t pc;   // afterwards
        size_t stored; // program bytes stored from start on
        bool basic;    // pointers set to start and start + stored
    };
    const Case cases[] = {
        {"machine code", 0xF1, 0x8000, 7, 0x8000, 7, false},
        {"header only BASIC", 0xF0, 0x7AE9, 0, 0x1234, 0, true},
        {"header only machine code", 0xF1, 0x9000, 0, 0x9000, 0, false},
        {"other type", 0x20, 0x8000, 50, 0x1234, 50, false},
        {"over the ROM", 0x00, 0x0000, 300, 0x1234, 300, false},
        {"past 0xFFFF dropped", 0xF1, 0xFFF0, 40, 0xFFF0, 16, false},
        {"BASIC to the very end", 0xF0, 0xFF00, 256, 0x1234, 256, true},
    };
    for (const Case &c : cases) {
        machine_fill();
        file_write("p.vz", snapshot(c.type, c.start, counting(c.body)));
        ASSERT_EQ(snapshot_load_file("p.vz"), 0) << c.what;
        EXPECT_EQ(cpu.pc, c.pc) << c.what;
        std::vector<uint8_t> want = counting(c.body);
        want.resize(c.stored);
        const uint8_t *at = main_memory.bytes + c.start;
        EXPECT_EQ(std::vector<uint8_t>(at, at + c.stored), want) << c.what;
        if (c.basic) {
            EXPECT_EQ(word_at(0x78A4), c.start) << c.what;
            EXPECT_EQ(word_at(0x78F9), static_cast<uint16_t>(c.start + c.stored)) << c.what;
        }
        std::vector<uint16_t> words;
        if (c.basic) words = {0x78A4, 0x78F9};
        expect_untouched_outside(c.start, c.start + c.stored, words);
    }
}

TEST_F(Snapshot, MachineCodeRunsFromItsStart) {
    // ld a,42h ; ld (7000h),a ; jr $
    file_write("mc.vz", snapshot(0xF1, 0x8000, {0x3E, 0x42, 0x32, 0x00, 0x70, 0x18, 0xFE}));
    cpu.a = 0;
    std::memset(&config, 0, sizeof config);
    config.memory_top = 0xFFFF; // the processor reads through the memory map
    ASSERT_EQ(snapshot_load_file("mc.vz"), 0);
    cpu_execute(&cpu);
    EXPECT_EQ(cpu.a, 0x42);
    EXPECT_EQ(cpu.pc, 0x8002);
}

TEST_F(Snapshot, ShortOrUnopenableFilesChangeNothing) {
    file_write("short.vz", std::vector<uint8_t>(23, 0xF0));
    EXPECT_EQ(snapshot_load_file("short.vz"), 0);
    file_write("empty.vz", {});
    EXPECT_EQ(snapshot_load_file("empty.vz"), 0);
    EXPECT_EQ(snapshot_load_file("missing.vz"), 1);
    ASSERT_EQ(mkdir("folder.vz", 0700), 0);
    EXPECT_EQ(snapshot_load_file("folder.vz"), 1);
    EXPECT_EQ(cpu.pc, 0x1234);
    expect_untouched_outside(0, 0);
}

TEST_F(Snapshot, CommandLineLoadOfMissingFileExitsWithStatus1) {
    EXPECT_EXIT(snapshot_load("missing.vz"), ::testing::ExitedWithCode(1), "");
    file_write("ok.vz", snapshot(0xF1, 0x8000, {0}));
    snapshot_load("ok.vz");
    EXPECT_EQ(cpu.pc, 0x8000);
}

// One frame of every scanline, as the clock draws them; the shown rows.
std::vector<uint8_t> picture_rendered() {
    video_rows_forget();
    for (scanline = 0; scanline < video_timing.lines_per_frame; ++scanline) video_render_line();
    scanline = 0;
    return std::vector<uint8_t>(framebuffer.pixels,
                                framebuffer.pixels + FRAMEBUFFER_WIDTH * FRAMEBUFFER_SHOWN_ROWS);
}

// A snapshot that covers video memory puts its bytes where the processor and
// the picture read them under each extended-graphics setting: the processor
// reads them back and the picture is the one the same bytes written by the
// processor give.
TEST_F(Snapshot, VideoBytesShowUnderEveryExtendedGraphicsSetting) {
    std::vector<uint8_t> body(0x200);
    for (size_t i = 0; i < body.size(); i++) body[i] = static_cast<uint8_t>(i * 7 + 1);
    file_write("screen.vz", snapshot(0x00, 0x7000, body));
    for (int32_t gfx : {0, 1, 2}) {
        SCOPED_TRACE(gfx);
        machine_state_clear();
        config.extended_gfx = gfx;
        ext_gfx_register = 8; // as after a reset: mode 2, bank 0
        const std::vector<uint8_t> blank = picture_rendered();
        // The processor's own writes of the same bytes give the reference.
        for (size_t i = 0; i < body.size(); i++)
            mem_write(static_cast<uint16_t>(0x7000 + i), body[i]);
        const std::vector<uint8_t> expected = picture_rendered();
        ASSERT_NE(expected, blank);

        machine_state_clear();
        config.extended_gfx = gfx;
        ext_gfx_register = 8;
        ASSERT_EQ(snapshot_load_file("screen.vz"), 0);
        for (size_t i = 0; i < body.size(); i++) {
            ASSERT_EQ(mem_read(static_cast<uint16_t>(0x7000 + i)), body[i]) << i;
            ASSERT_EQ(main_memory.bytes[0x7000 + i], body[i]) << i;
        }
        EXPECT_EQ(redraw_countdown, 2);
        EXPECT_TRUE(picture_rendered() == expected);
    }
}

} // namespace
