// Small Z80 programs run through the real processor core and the machine:
// the frame interrupt, the field-sync bit and the speaker as software sees
// them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "tests/machine/machine_state.h"

namespace {

void program_put(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) main_memory.bytes[address++] = b;
}

class MachineProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { machine_state_clear(); }

    // Power on with no ROM files in reach: the program is put in place after.
    static void machine_start(int32_t model, int32_t tv_standard) {
        config.model = model;
        config.tv_standard = tv_standard;
        config.rom_file[0] = '\0';
        machine_reset();
        hook_last_countdown = cpu.cycles_left;
        line_cycles = 0;
        sample_cycles = 0;
    }

    // Runs whole frame runs one step at a time, noting the cycle count
    // (from the start) at which each interrupt left pc on 0x0038.
    static std::vector<long long> interrupt_times(int frames) {
        std::vector<long long> times;
        long long now = 0;
        for (int f = 0; f < frames; f++) {
            while (cpu.cycles_left >= 0) {
                int before = cpu.cycles_left;
                cpu_execute(&cpu);
                now += before - cpu.cycles_left;
                if (cpu.pc == 0x0038) times.push_back(now);
            }
            cpu.cycles_left += cpu.cycles_per_frame;
        }
        return times;
    }
};

// DI; LD SP,0x9000; IM 1; EI; loop: NOP; JR loop; and at 0x38: EI; RETI.
void interrupt_loop_program() {
    program_put(0x0000, {0xF3, 0x31, 0x00, 0x90, 0xED, 0x56, 0xFB, 0x00, 0x18, 0xFD});
    program_put(0x0038, {0xFB, 0xED, 0x4D});
}

struct FrameCase {
    int32_t model;
    int32_t tv_standard;
    int interrupt_line;
    int lines_per_frame;
};

TEST_F(MachineProgramTest, FrameInterruptComesOncePerVideoFrame) {
    const FrameCase cases[] = {
        {0, 0, 306, 312}, {1, 0, 304, 310}, {0, 1, 258, 264}, {1, 1, 256, 262}};
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " tv " << c.tv_standard);
        machine_state_clear();
        machine_start(c.model, c.tv_standard);
        interrupt_loop_program();
        std::vector<long long> times = interrupt_times(12);
        ASSERT_GE(times.size(), 10u);
        for (size_t m = 0; m < times.size(); m++) {
            // Requested when line interrupt_line + m * lines_per_frame starts:
            // at the end of the first instruction past that many lines.
            long long due = 228LL * (c.interrupt_line + m * c.lines_per_frame);
            EXPECT_GT(times[m], due) << "interrupt " << m;
            EXPECT_LE(times[m], due + 16) << "interrupt " << m;
        }
        long long period = 228LL * c.lines_per_frame;
        long long span = times[times.size() - 1] - times[0];
        EXPECT_NEAR(double(span) / double(times.size() - 1), double(period), 2.0);
    }
}

// The interrupt's push is an ordinary write wherever the stack lies: with
// the stack in video memory or over the German register the interrupts
// still come once a video frame, and a program that logs the
// field-sync bit sees it rise again every frame.
// DI; LD SP,nn; IM 1; EI; loop: LD A,(0x68FF); LD (HL),A; INC HL; JR loop;
// at 0x38: EI; RETI.
TEST_F(MachineProgramTest, InterruptPushAnywhereKeepsTheFieldSync) {
    struct StackCase {
        uint16_t sp;
        uint8_t extended_gfx;
    };
    const StackCase cases[] = {{0x9000, 1}, {0x7010, 1}, {0x7010, 0}, {0x783D, 2}};
    for (const StackCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "sp " << std::hex << c.sp);
        machine_state_clear();
        machine_start(0, 0);
        memory_setting_set(&MachineConfig::extended_gfx, c.extended_gfx);
        program_put(0x0000, {0xF3, 0x31, uint8_t(c.sp), uint8_t(c.sp >> 8), 0xED, 0x56, 0xFB, 0x21,
                             0x00, 0x80, 0x3A, 0xFF, 0x68, 0x77, 0x23, 0x18, 0xF9});
        program_put(0x0038, {0xFB, 0xED, 0x4D});
        std::vector<long long> times = interrupt_times(8);
        ASSERT_GE(times.size(), 7u);
        EXPECT_NEAR(double(times.back() - times.front()) / double(times.size() - 1), 71136.0, 2.0);
        // The log: bit 7 goes from 1 to 0 once a video frame.
        int rises = 0;
        for (uint16_t a = 0x8001; a < cpu.hl; a++)
            rises += (main_memory.bytes[a - 1] & 0x80) == 0 && (main_memory.bytes[a] & 0x80) != 0;
        EXPECT_GE(rises, 7);
    }
}

TEST_F(MachineProgramTest, VideoFramePeriodsOfVz200PalAndVz300Ntsc) {
    machine_start(0, 0);
    interrupt_loop_program();
    std::vector<long long> pal = interrupt_times(30);
    ASSERT_GE(pal.size(), 29u);
    EXPECT_NEAR(double(pal.back() - pal.front()) / double(pal.size() - 1), 71136.0, 1.0);

    machine_state_clear();
    machine_start(1, 1);
    interrupt_loop_program();
    std::vector<long long> ntsc = interrupt_times(30);
    ASSERT_GE(ntsc.size(), 34u); // about 1.19 video frames per frame run
    EXPECT_NEAR(double(ntsc.back() - ntsc.front()) / double(ntsc.size() - 1), 59736.0, 1.0);
}

TEST_F(MachineProgramTest, ARequestWhileInterruptsAreOffIsLost) {
    machine_start(0, 0);
    // DI; LD SP,0x9000; IM 1; LD BC,0x0F06; loop: DEC BC; LD A,B; OR C;
    // JR NZ,loop (about 100000 cycles, past line 306); EI; idle: JR idle.
    program_put(0x0000, {0xF3, 0x31, 0x00, 0x90, 0xED, 0x56, 0x01, 0x06, 0x0F, 0x0B, 0x78, 0xB1,
                         0x20, 0xFB, 0xFB, 0x18, 0xFE});
    program_put(0x0038, {0xFB, 0xED, 0x4D});
    std::vector<long long> times = interrupt_times(3);
    ASSERT_FALSE(times.empty());
    long long second_due = 228LL * (306 + 312);
    EXPECT_GT(times[0], second_due);
    EXPECT_LE(times[0], second_due + 16);
}

TEST_F(MachineProgramTest, HaltedProgramCountsEveryFrameInterrupt) {
    machine_start(0, 0);
    // DI; LD SP,0x8800; IM 1; EI; loop: HALT; JR loop.
    program_put(0x0000, {0xF3, 0x31, 0x00, 0x88, 0xED, 0x56, 0xFB, 0x76, 0x18, 0xFD});
    // PUSH AF; LD A,(0x9000); INC A; LD (0x9000),A; POP AF; EI; RETI.
    program_put(0x0038, {0xF5, 0x3A, 0x00, 0x90, 0x3C, 0x32, 0x00, 0x90, 0xF1, 0xFB, 0xED, 0x4D});
    for (int f = 0; f < 10; f++) cpu_run_frame(&cpu);
    // The last interrupt may have come in the final catch-up: let its
    // handler finish.
    for (int i = 0; i < 20 && cpu.pc >= 0x0038; i++) cpu_execute(&cpu);
    // 10 frame runs are 715900 cycles; lines 306 + 312 m start before that
    // for m = 0 .. 9.
    EXPECT_EQ(main_memory.bytes[0x9000], 10);
    EXPECT_TRUE(cpu.pc == 0x0007 || cpu.pc == 0x0008) << cpu.pc;
}

TEST_F(MachineProgramTest, PollingSeesTheFieldSyncWindow) {
    machine_start(0, 0);
    // DI; LD HL,0x8000; loop: LD A,(0x68FF); LD (HL),A; INC HL; JR loop
    program_put(0x0000, {0xF3, 0x21, 0x00, 0x80, 0x3A, 0xFF, 0x68, 0x77, 0x23, 0x18, 0xF9});
    // Note when each read instruction starts, in cycles from power-on.
    std::vector<long long> read_times;
    long long now = 0;
    for (int f = 0; f < 4; f++) {
        while (cpu.cycles_left >= 0) {
            if (cpu.pc == 0x0004) read_times.push_back(now);
            int before = cpu.cycles_left;
            cpu_execute(&cpu);
            now += before - cpu.cycles_left;
        }
        cpu.cycles_left += cpu.cycles_per_frame;
    }
    ASSERT_GT(read_times.size(), 7000u);
    int low_run = 0, longest_low = 0, falls = 0;
    for (size_t i = 0; i + 1 < read_times.size(); i++) {
        // A read sees the scanline reached by the instructions before it.
        int line = int((read_times[i] - 1) / 228 % 312);
        uint8_t seen = main_memory.bytes[0x8000 + i];
        ASSERT_EQ(seen, line > 255 ? 0x7F : 0xFF) << "read " << i << " line " << line;
        if (seen == 0x7F) {
            if (low_run == 0) falls++;
            longest_low = std::max(longest_low, ++low_run);
        } else {
            low_run = 0;
        }
    }
    EXPECT_EQ(falls, 4);
    // Lines 256-311: 56 lines of 228 cycles, sampled every 38 cycles.
    EXPECT_NEAR(longest_low, 56 * 228 / 38, 1);
}

TEST_F(MachineProgramTest, SpeakerToggleGivesHalfWavesOf1630Cycles) {
    machine_start(0, 0);
    // DI; LD A,0x20; loop: LD (0x6800),A; XOR 0x20; LD B,120; DJNZ $;
    // 9 x NOP; JR loop. Each half wave is 1630 cycles: 20.08 samples at
    // 44,100 a second.
    program_put(0x0000, {0xF3, 0x3E, 0x20, 0x32, 0x00, 0x68, 0xEE, 0x20, 0x06, 0x78, 0x10, 0xFE,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0xEC});
    std::vector<int32_t> levels;
    for (int f = 0; f < 4; f++) {
        frame_sample_count = 0;
        cpu_run_frame(&cpu);
        EXPECT_GE(frame_sample_count, 881);
        EXPECT_LE(frame_sample_count, 883);
        levels.insert(levels.end(), sound_frame.levels, sound_frame.levels + sound_frame.count);
    }
    EXPECT_NEAR(double(levels.size()), 4 * 71590 * 44100.0 / 3579500, 2);
    // The first write sets bit 5: the speaker stays at 0 until the second.
    EXPECT_EQ(levels[0], 0);
    // Where the band-limited wave crosses the middle, the half waves' ends.
    std::vector<int> crossings;
    const int32_t middle = 255 * STEP_UNIT / 2;
    for (size_t i = 1; i < levels.size(); i++)
        if ((levels[i - 1] < middle) != (levels[i] < middle)) crossings.push_back(int(i));
    ASSERT_GE(crossings.size(), 170u);
    for (size_t r = 1; r < crossings.size(); r++) {
        const int half_wave = crossings[r] - crossings[r - 1];
        EXPECT_TRUE(half_wave == 20 || half_wave == 21) << "half wave " << r << ": " << half_wave;
    }
    const double mean = double(crossings.back() - crossings.front()) / double(crossings.size() - 1);
    EXPECT_NEAR(mean, 1630 * 44100.0 / 3579500, 0.01);
}

// The frame run's own loop (the hook's quick path in line) against single
// steps with the hook after each: a program that logs the field-sync bit and
// counts its frame interrupts must leave memory and registers the same, and
// each frame run must end on the first instruction that takes the counter
// below zero.
TEST_F(MachineProgramTest, FrameRunsDoWhatSingleStepsDo) {
    // DI; LD SP,0x7F00; IM 1; LD HL,0x8000; EI;
    // loop: LD A,(0x68FF); LD (HL),A; INC HL; RES 6,H (a ring at 0x8000-0xBFFF); JR loop;
    // at 0x38: PUSH AF; LD A,(0x7E00); INC A; LD (0x7E00),A; POP AF; EI; RETI.
    auto program = [] {
        program_put(0x0000, {0xF3, 0x31, 0x00, 0x7F, 0xED, 0x56, 0x21, 0x00, 0x80, 0xFB, 0x3A, 0xFF,
                             0x68, 0x77, 0x23, 0xCB, 0xB4, 0x18, 0xF7});
        program_put(0x0038,
                    {0xF5, 0x3A, 0x00, 0x7E, 0x3C, 0x32, 0x00, 0x7E, 0xF1, 0xFB, 0xED, 0x4D});
    };
    constexpr int FRAMES = 6;
    machine_start(0, 0);
    program();
    std::vector<int32_t> ends;
    for (int f = 0; f < FRAMES; f++) {
        cpu_run_frame(&cpu);
        ends.push_back(cpu.cycles_left - cpu.cycles_per_frame);
    }
    const std::vector<uint8_t> run_memory(main_memory.bytes, main_memory.bytes + 0x10000);
    const CpuState run_cpu = cpu;
    const int run_scanline = scanline;

    machine_state_clear();
    machine_start(0, 0);
    program();
    for (int f = 0; f < FRAMES; f++) {
        while (cpu.cycles_left >= 0) cpu_execute(&cpu);
        cpu.cycles_left += cpu.cycles_per_frame;
    }
    for (int32_t end : ends) {
        EXPECT_LT(end, 0);
        EXPECT_GE(end, -14); // the costliest instruction here: RETI
    }
    EXPECT_GE(main_memory.bytes[0x7E00], FRAMES - 1); // interrupts did come
    EXPECT_EQ(std::memcmp(run_memory.data(), main_memory.bytes, 0x10000), 0);
    EXPECT_EQ(std::memcmp(&run_cpu, &cpu, sizeof cpu), 0);
    EXPECT_EQ(run_scanline, scanline);
}

// A frame run reads the memory map as the settings stand at the time: the
// top, the keyboard and the selected extended-graphics bank.
TEST_F(MachineProgramTest, FrameRunsReadTheMapAsTheSettingsStand) {
    struct MapCase {
        int32_t memory_top;
        int32_t extended_gfx;
        uint8_t ext_gfx_register;
        uint8_t above_8fff, keys, video;
    };
    const MapCase cases[] = {
        {0x8FFF, 0, 0x08, 0x7F, 0x3E, 0x55}, // nothing fitted at 0x9000; video in main memory
        {0xFFFF, 1, 0x09, 0x21, 0x3E, 0xAA}, // RAM at 0x9000; video bank 1
        {0xB7FF, 1, 0x08, 0x21, 0x3E, 0x33}, // bank 0
        {0x8FFF, 1, 0x0B, 0x7F, 0x3E, 0xCC}, // back below; bank 3
    };
    machine_start(0, 0);
    // DI; loop: LD A,(0x9000); LD (0x7B00),A; LD A,(0x68FE); LD (0x7B01),A;
    // LD A,(0x7000); LD (0x7B02),A; JR loop. All of it in RAM below 0x8FFF.
    program_put(0x7A00, {0xF3, 0x3A, 0x00, 0x90, 0x32, 0x00, 0x7B, 0x3A, 0xFE, 0x68, 0x32,
                         0x01, 0x7B, 0x3A, 0x00, 0x70, 0x32, 0x02, 0x7B, 0x18, 0xEC});
    cpu.pc = 0x7A00;
    main_memory.bytes[0x9000] = 0x21;
    main_memory.bytes[0x7000] = 0x55;
    ext_video_ram.bytes[0] = 0x33;
    ext_video_ram.bytes[2048] = 0xAA;
    ext_video_ram.bytes[3 * 2048] = 0xCC;
    key_matrix.rows[0] = 0xFE; // a key of row 0 held
    for (const MapCase &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "top " << c.memory_top << " register "
                                        << int(c.ext_gfx_register));
        memory_setting_set(&MachineConfig::memory_top, c.memory_top);
        memory_setting_set(&MachineConfig::extended_gfx, c.extended_gfx);
        ext_gfx_register = c.ext_gfx_register;
        std::memset(&main_memory.bytes[0x7B00], 0, 3);
        cpu_run_frame(&cpu);
        EXPECT_EQ(main_memory.bytes[0x7B00], c.above_8fff);
        // Bits 0-5 are the keys; the field-sync and cassette bits move.
        EXPECT_EQ(main_memory.bytes[0x7B01] & 0x3F, c.keys);
        EXPECT_EQ(main_memory.bytes[0x7B02], c.video);
        EXPECT_GE(cpu.pc, 0x7A01);
        EXPECT_LE(cpu.pc, 0x7A13);
    }
}

// Writes in a frame run go through the same map: the ROM, the cartridge
// area and what lies above the top keep their bytes unless opened, and an
// extended-graphics bank chosen halfway through the run is the one the next
// read of video memory sees.
TEST_F(MachineProgramTest, FrameRunsWriteThroughTheMapAndSwitchBanksAtOnce) {
    struct WriteCase {
        int32_t write_to_rom, write_to_cartridge, memory_top;
        uint8_t rom, cartridge, above_top;
    };
    const WriteCase cases[] = {
        {0, 0, 0x8FFF, 0xA5, 0xA5, 0xA5},
        {1, 0, 0x8FFF, 0x5A, 0xA5, 0xA5},
        {0, 1, 0xFFFF, 0xA5, 0x5A, 0x5A},
        {1, 1, 0xFFFF, 0x5A, 0x5A, 0x5A},
    };
    machine_start(0, 0);
    // DI; LD A,0x5A; LD (0x0100),A; LD (0x4100),A; LD (0x9100),A;
    // LD A,0x09; OUT (0x20),A; LD A,(0x7000); LD (0x7B00),A;
    // LD A,0x0B; OUT (0x20),A; LD A,(0x7000); LD (0x7B01),A; HALT
    program_put(0x7A00, {0xF3, 0x3E, 0x5A, 0x32, 0x00, 0x01, 0x32, 0x00, 0x41, 0x32, 0x00,
                         0x91, 0x3E, 0x09, 0xD3, 0x20, 0x3A, 0x00, 0x70, 0x32, 0x00, 0x7B,
                         0x3E, 0x0B, 0xD3, 0x20, 0x3A, 0x00, 0x70, 0x32, 0x01, 0x7B, 0x76});
    ext_video_ram.bytes[2048] = 0xAA;
    ext_video_ram.bytes[3 * 2048] = 0xCC;
    main_memory.bytes[0x7000] = 0x55;
    memory_setting_set(&MachineConfig::extended_gfx, 1);
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "rom " << c.write_to_rom << " cartridge " << c.write_to_cartridge
                     << std::hex << " top " << c.memory_top);
        memory_setting_set(&MachineConfig::write_to_rom, c.write_to_rom);
        memory_setting_set(&MachineConfig::write_to_cartridge, c.write_to_cartridge);
        memory_setting_set(&MachineConfig::memory_top, c.memory_top);
        main_memory.bytes[0x0100] = main_memory.bytes[0x4100] = main_memory.bytes[0x9100] = 0xA5;
        std::memset(&main_memory.bytes[0x7B00], 0, 2);
        ext_gfx_register = 0x08;
        cpu.pc = 0x7A00;
        cpu.run_state = 0;
        cpu_run_frame(&cpu);
        EXPECT_EQ(cpu.pc, 0x7A20); // on the HALT
        EXPECT_EQ(main_memory.bytes[0x0100], c.rom);
        EXPECT_EQ(main_memory.bytes[0x4100], c.cartridge);
        EXPECT_EQ(main_memory.bytes[0x9100], c.above_top);
        EXPECT_EQ(main_memory.bytes[0x7B00], 0xAA);
        EXPECT_EQ(main_memory.bytes[0x7B01], 0xCC);
        EXPECT_EQ(ext_gfx_register, 0x0B);
    }
}

} // namespace
