#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "media/snapshot.h"
#include "shell/framebuffer.h"
#include "tests/machine/machine_state.h"
#include "tests/media/scratch_dir.h"

#include <algorithm>
#include <cstring>
#include <string>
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
    ASSERT_EQ(snapshot_load_file("prog.vz", SNAPSHOT_BEFORE_START), 0);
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
        {"header only at 0x0000", 0xF1, 0x0000, 0, 0x0000, 0, false},
        {"other type", 0x20, 0x8000, 50, 0x1234, 50, false},
        {"up to 0xFFFF", 0xF1, 0xFFF0, 16, 0xFFF0, 16, false},
        {"BASIC to the very end", 0xF0, 0xFF00, 256, 0x1234, 256, true},
    };
    for (const Case &c : cases) {
        machine_fill();
        file_write("p.vz", snapshot(c.type, c.start, counting(c.body)));
        testing::internal::CaptureStderr();
        ASSERT_EQ(snapshot_load_file("p.vz", SNAPSHOT_BEFORE_START), 0) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // Only a strange type is worth a word.
        EXPECT_EQ(err.empty(), c.type == 0xF0 || c.type == 0xF1) << c.what << ": " << err;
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

// Machine code loaded into the running machine starts as BASIC starts it:
// interrupts on in mode 1, out of a HALT, the stack at BASIC's with BASIC's
// entry to return to. Before the first frame (-f) only the counter is set.
TEST_F(Snapshot, MachineCodeStartsAsRunFromBasic) {
    for (SnapshotWhen when : {SNAPSHOT_WHILE_RUNNING, SNAPSHOT_BEFORE_START}) {
        machine_fill();
        main_memory.bytes[0x78A0] = 0x00;
        main_memory.bytes[0x78A1] = 0xF0; // BASIC's stack top 0xF000
        cpu.sp = 0x7FF0;                  // an interrupt's frame, say
        cpu.run_state = CPU_HALTED;       // interrupts off, mode 0
        file_write("m.vz", snapshot(0xF1, 0x8000, counting(4)));
        ASSERT_EQ(snapshot_load_file("m.vz", when), 0);
        EXPECT_EQ(cpu.pc, 0x8000);
        if (when == SNAPSHOT_BEFORE_START) {
            EXPECT_EQ(cpu.sp, 0x7FF0);
            EXPECT_EQ(cpu.run_state, CPU_HALTED);
            continue;
        }
        EXPECT_EQ(cpu.run_state, CPU_IFF1 | CPU_IFF2 | CPU_IM1);
        EXPECT_EQ(cpu.sp, 0xEFFE);
        EXPECT_EQ(word_at(0xEFFE), 0x1A19);
    }
    // no stack yet (the word at 0x78A0 outside RAM): the stack is left alone
    machine_fill();
    main_memory.bytes[0x78A0] = main_memory.bytes[0x78A1] = 0;
    cpu.sp = 0x7FF0;
    snapshot_start_code(0x9000);
    EXPECT_EQ(cpu.pc, 0x9000);
    EXPECT_EQ(cpu.sp, 0x7FF0);
    EXPECT_EQ(cpu.run_state & CPU_IFF1, CPU_IFF1);
}

// A damaged header (start 0x0000) would wipe the system ROM, and bytes past
// 0xFFFF would be lost: the whole file is refused with one line naming it
// and the range, unless WRITE TO ROM lets the ROM be written.
TEST_F(Snapshot, BytesOverTheRomOrPastTheEndAreRefused) {
    struct Case {
        const char *what;
        uint16_t start;
        size_t body;
        int32_t write_to_rom;
        const char *range; // in the message; nullptr: loaded
    };
    const Case cases[] = {
        {"all-zero header", 0x0000, 300, 0, "0x0000-0x012B"},
        {"the ROM's last byte", 0x3FFF, 2, 0, "0x3FFF-0x4000"},
        {"past 0xFFFF", 0xFFF0, 17, 0, "from 0xFFF0"},
        {"past 0xFFFF with WRITE TO ROM", 0xFFF0, 17, 1, "from 0xFFF0"},
        {"over the ROM with WRITE TO ROM", 0x0000, 300, 1, nullptr},
        {"just after the ROM", 0x4000, 300, 0, nullptr},
    };
    for (SnapshotWhen when : {SNAPSHOT_BEFORE_START, SNAPSHOT_WHILE_RUNNING}) {
        for (const Case &c : cases) {
            machine_fill();
            memory_setting_set(&MachineConfig::write_to_rom, c.write_to_rom);
            file_write("bad.vz", snapshot(0xF1, c.start, counting(c.body)));
            testing::internal::CaptureStderr();
            const int result = snapshot_load_file("bad.vz", when);
            const std::string err = testing::internal::GetCapturedStderr();
            if (c.range == nullptr) {
                EXPECT_EQ(result, SNAPSHOT_LOADED) << c.what;
                EXPECT_EQ(cpu.pc, c.start) << c.what;
                EXPECT_EQ(err, "") << c.what;
                continue;
            }
            EXPECT_EQ(result, SNAPSHOT_REFUSED) << c.what;
            EXPECT_EQ(cpu.pc, 0x1234) << c.what;
            expect_untouched_outside(0, 0);
            EXPECT_EQ(err.rfind("tarn: bad.vz: ", 0), 0u) << err;
            EXPECT_NE(err.find(c.range), std::string::npos) << c.what << ": " << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
    memory_setting_set(&MachineConfig::write_to_rom, 0);
    // The command line's load ends the run rather than start a wrong one.
    file_write("zero.vz", snapshot(0xF0, 0x0000, counting(10)));
    EXPECT_EXIT(snapshot_load("zero.vz"), ::testing::ExitedWithCode(1), "0x0000-0x0009");
}

// Loaded into a running machine, a BASIC program is left as CLOAD leaves
// one: the variables and arrays, which the old program had somewhere else,
// start empty right after it. Before the first frame only the two pointers
// are set: the ROM's own start sets up the rest.
TEST_F(Snapshot, BasicIntoARunningMachineEmptiesTheVariables) {
    for (SnapshotWhen when : {SNAPSHOT_BEFORE_START, SNAPSHOT_WHILE_RUNNING}) {
        machine_fill();
        file_write("prog.vz", snapshot(0xF0, 0x7AE9, counting(100)));
        ASSERT_EQ(snapshot_load_file("prog.vz", when), 0);
        EXPECT_EQ(word_at(0x78A4), 0x7AE9);
        EXPECT_EQ(word_at(0x78F9), 0x7B4D);
        if (when == SNAPSHOT_WHILE_RUNNING) {
            EXPECT_EQ(word_at(0x78FB), 0x7B4D);
            EXPECT_EQ(word_at(0x78FD), 0x7B4D);
            expect_untouched_outside(0x7AE9, 0x7B4D, {0x78A4, 0x78F9, 0x78FB, 0x78FD});
        } else {
            expect_untouched_outside(0x7AE9, 0x7B4D, {0x78A4, 0x78F9});
        }
    }
    // Machine code leaves BASIC's pointers alone; only its return address
    // goes onto BASIC's stack (0x78A0 holds 0xA5A5 here).
    machine_fill();
    file_write("code.vz", snapshot(0xF1, 0x8000, counting(10)));
    ASSERT_EQ(snapshot_load_file("code.vz", SNAPSHOT_WHILE_RUNNING), 0);
    expect_untouched_outside(0x8000, 0x800A, {0xA5A3});
    EXPECT_EQ(word_at(0xA5A3), 0x1A19);
}

TEST_F(Snapshot, MachineCodeRunsFromItsStart) {
    // ld a,42h ; ld (7000h),a ; jr $
    file_write("mc.vz", snapshot(0xF1, 0x8000, {0x3E, 0x42, 0x32, 0x00, 0x70, 0x18, 0xFE}));
    cpu.a = 0;
    std::memset(&config, 0, sizeof config);
    // The processor reads through the memory map.
    memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
    ASSERT_EQ(snapshot_load_file("mc.vz", SNAPSHOT_WHILE_RUNNING), 0);
    cpu_execute(&cpu);
    EXPECT_EQ(cpu.a, 0x42);
    EXPECT_EQ(cpu.pc, 0x8002);
}

TEST_F(Snapshot, ShortOrUnopenableFilesChangeNothing) {
    file_write("short.vz", std::vector<uint8_t>(23, 0xF0));
    testing::internal::CaptureStderr();
    EXPECT_EQ(snapshot_load_file("short.vz", SNAPSHOT_WHILE_RUNNING), SNAPSHOT_REFUSED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarn: short.vz: 23 bytes, shorter than a snapshot's 24-byte header; nothing "
              "loaded\n");
    file_write("empty.vz", {});
    testing::internal::CaptureStderr();
    EXPECT_EQ(snapshot_load_file("empty.vz", SNAPSHOT_WHILE_RUNNING), SNAPSHOT_REFUSED);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(snapshot_load_file("missing.vz", SNAPSHOT_WHILE_RUNNING), 1);
    ASSERT_EQ(mkdir("folder.vz", 0700), 0);
    EXPECT_EQ(snapshot_load_file("folder.vz", SNAPSHOT_WHILE_RUNNING), 1);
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
        memory_setting_set(&MachineConfig::extended_gfx, gfx);
        ext_gfx_register = 8; // as after a reset: mode 2, bank 0
        const std::vector<uint8_t> blank = picture_rendered();
        // The processor's own writes of the same bytes give the reference.
        for (size_t i = 0; i < body.size(); i++)
            mem_write(static_cast<uint16_t>(0x7000 + i), body[i]);
        const std::vector<uint8_t> expected = picture_rendered();
        ASSERT_NE(expected, blank);

        machine_state_clear();
        memory_setting_set(&MachineConfig::extended_gfx, gfx);
        ext_gfx_register = 8;
        ASSERT_EQ(snapshot_load_file("screen.vz", SNAPSHOT_WHILE_RUNNING), 0);
        for (size_t i = 0; i < body.size(); i++) {
            ASSERT_EQ(mem_read(static_cast<uint16_t>(0x7000 + i)), body[i]) << i;
            ASSERT_EQ(main_memory.bytes[0x7000 + i], body[i]) << i;
        }
        EXPECT_EQ(redraw_countdown, 2);
        EXPECT_TRUE(picture_rendered() == expected);
    }
}

} // namespace
