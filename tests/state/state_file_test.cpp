// State files: a state taken and put back gives the same machine, a run
// from a loaded state repeats the original frame for frame, and anything
// wrong with a file is refused with the machine left exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/disk.h"
#include "state/machine_state.h"
#include "state/state_bytes.h"
#include "state/state_file.h"
#include "tests/machine/machine_state.h"
#include "tests/media/scratch_dir.h"
#include "tests/state/state_fixture.h"

namespace {

// Runs each test on the fixture's small program, with ScratchDir for the files it writes. The
// machine is global, so what a test mounts, plays or names outlives it unless TearDown undoes it.
class StateFile : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        state_fixture_start(0xFFFF);
    }
    void TearDown() override {
        // Drives and tape are released before ScratchDir::TearDown, since they may still hold
        // files the test opened.
        disk_unmount(0);
        disk_unmount(1);
        cassette_stop();
        cassette_file_name[0] = '\0';
        ScratchDir::TearDown();
    }

    // Decodes, expecting a refusal that leaves the machine as it was.
    void expect_refused(const std::vector<uint8_t> &file, const char *why_part) {
        // The machine is compared through its encoded stream, so all that state_encode writes is
        // covered, not only what a case touches. A decoder that stored some chunks before it met
        // the bad one would fail here.
        const std::vector<uint8_t> before = state_fixture_stream();
        std::string reason, warnings;
        EXPECT_NE(state_decode(file.data(), file.size(), &reason, &warnings), 0);
        EXPECT_NE(reason.find(why_part), std::string::npos) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << "one line";
        EXPECT_TRUE(state_fixture_stream() == before) << "the machine changed: " << reason;
    }
};

// Every chunk's fields set to values of their own, so that a field written
// or read in the wrong place, or not at all, shows.
void machine_fill_distinct() {
    cpu.af = 0x1122;
    cpu.bc = 0x3344;
    cpu.de = 0x5566;
    cpu.hl = 0x7788;
    cpu.ix = 0x99AA;
    cpu.iy = 0xBBCC;
    cpu.pc = 0x0123;
    cpu.sp = 0x8FF0;
    cpu.af_alt = 0x0102;
    cpu.bc_alt = 0x0304;
    cpu.de_alt = 0x0506;
    cpu.hl_alt = 0x0708;
    cpu.run_state = CPU_IFF1 | CPU_IFF2 | CPU_IM1;
    cpu.i = 0x3F;
    cpu.cycles_left = -17;
    config.model = 1;
    config.tv_standard = 1;
    memory_setting_set(&MachineConfig::extended_gfx, 2);
    config.effects = 1;
    memory_setting_set(&MachineConfig::write_to_cartridge, 1);
    config.joystick_mode = 2;
    // Needs more than 32 bits: cut to 32, it would come back as 0x23456789.
    machine_cycles_done = 0x123456789ULL;
    scanline = 200;
    hook_last_countdown = -17;
    line_cycles = 99;
    sample_cycles = 1234;
    speaker_level = 255;
    output_latch = 0x29;
    video_border_latch = 0x10;
    ext_gfx_register = 0x1D;
    current_bank = 7;
    key_matrix.rows[3] = 0xEF;
    keyboard_read_count = 4242;
    std::strcpy(cassette_file_name, "tape.wav");
    cassette_level = 0x91;
    disk_controller.selected_drive = 1;
    disk_controller.bit_counter = 5;
    disk_controller.status = 0x80;
    disk_controller.ring_position = 1000;
    disk_controller.written_count = 12;
    disk_controller.write_start = 999;
    disk_controller.half_cell = 1;
    disk_controller.shift_register = 0xABCD;
    disk_controller.previous_latch = 0x5A;
    disk_controller.head_position[0] = 14;
    disk_controller.head_position[1] = 33;
    disk_controller.track_buffer[17] = 0xE7;
    glyph_table.bytes[5] = 0x66;
    // The i >> 8 term tells the 256-byte pages apart: i * 7 alone gives the same low byte at
    // 0x0000 and 0x0100, while with it those bytes are 0 and 1.
    for (int i = 0; i < 0x10000; i++) main_memory.bytes[i] = uint8_t(i * 7 + (i >> 8));
    for (int i = 0; i < 0x2000; i++) ext_video_ram.bytes[i] = uint8_t(i * 13);
    bank_store.slots[3][100] = 0x33;
    bank_store.slots[255][0x3FFF] = 0xFF;
}

TEST_F(StateFile, EveryChunkComesBackAsItWas) {
    machine_fill_distinct();
    MachineRegisters saved;
    machine_registers_capture(&saved);
    std::vector<uint8_t> main_saved(main_memory.bytes, main_memory.bytes + 0x10000);
    std::vector<uint8_t> file;
    state_encode(&file);

    // Another machine altogether, then the state.
    state_fixture_start(0x8FFF);
    // Slot 9 is marked after the state was encoded, so the state knows nothing of it. Loading has
    // to clear it as well as fill slots 3 and 255.
    bank_store.slots[9][9] = 9;
    std::string reason, warnings;
    ASSERT_EQ(state_decode(file.data(), file.size(), &reason, &warnings), 0) << reason;

    MachineRegisters loaded;
    machine_registers_capture(&loaded);
    EXPECT_EQ(std::memcmp(&loaded.cpu, &saved.cpu, sizeof saved.cpu), 0);
    EXPECT_EQ(loaded.model, 1);
    EXPECT_EQ(loaded.tv_standard, 1);
    EXPECT_EQ(loaded.extended_gfx, 2);
    EXPECT_EQ(loaded.effects, 1);
    EXPECT_EQ(loaded.write_to_cartridge, 1);
    // machine_fill_distinct leaves memory_top alone: 0xFFFF is from SetUp, and the machine loaded
    // into had 0x8FFF.
    EXPECT_EQ(loaded.memory_top, 0xFFFF);
    EXPECT_EQ(loaded.joystick_mode, 2);
    EXPECT_EQ(loaded.cycles_done, 0x123456789ULL);
    EXPECT_EQ(scanline, 200);
    EXPECT_EQ(hook_last_countdown, -17);
    EXPECT_EQ(line_cycles, 99);
    EXPECT_EQ(sample_cycles, 1234);
    EXPECT_EQ(speaker_level, 255);
    EXPECT_EQ(output_latch, 0x29);
    EXPECT_EQ(video_border_latch, 0x10);
    EXPECT_EQ(ext_gfx_register, 0x1D);
    EXPECT_EQ(current_bank, 7);
    EXPECT_EQ(key_matrix.rows[3], 0xEF);
    EXPECT_EQ(keyboard_read_count, 4242u);
    EXPECT_STREQ(cassette_file_name, "tape.wav");
    EXPECT_EQ(cassette_level, 0x91);
    const DiskController &d = disk_controller;
    EXPECT_EQ(d.selected_drive, 1);
    EXPECT_EQ(d.bit_counter, 5);
    EXPECT_EQ(d.status, 0x80);
    EXPECT_EQ(d.ring_position, 1000);
    EXPECT_EQ(d.written_count, 12);
    EXPECT_EQ(d.write_start, 999);
    EXPECT_EQ(d.half_cell, 1);
    EXPECT_EQ(d.shift_register, 0xABCDu);
    EXPECT_EQ(d.previous_latch, 0x5A);
    EXPECT_EQ(d.head_position[0], 14);
    EXPECT_EQ(d.head_position[1], 33);
    EXPECT_EQ(d.track_buffer[17], 0xE7);
    EXPECT_EQ(glyph_table.bytes[5], 0x66);
    EXPECT_TRUE(std::memcmp(main_memory.bytes, main_saved.data(), 0x10000) == 0);
    for (int i = 0; i < 0x2000; i++) ASSERT_EQ(ext_video_ram.bytes[i], uint8_t(i * 13)) << i;
    EXPECT_EQ(bank_store.slots[3][100], 0x33);
    EXPECT_EQ(bank_store.slots[255][0x3FFF], 0xFF);
    EXPECT_EQ(bank_store.slots[9][9], 0) << "a slot the state does not hold is empty";
    // And written again, the same stream.
    std::vector<uint8_t> again;
    state_encode(&again);
    EXPECT_TRUE(state_fixture_unpack(again) == state_fixture_unpack(file));
}

// Saved after N frames, M more frames from the saved state repeat the run
// that went on without it: the whole machine is the same, field for field.
TEST_F(StateFile, ARunFromALoadedStateRepeatsTheOriginal) {
    struct Case {
        int32_t memory_top;
        int before, after;
    };
    // For {0xFFFF, 7, 30} the straight run is captured at frame 37. The second run starts afresh,
    // spends 3 frames elsewhere, loads the state of frame 7 and runs 30 more, which must end on
    // the same stream.
    for (const Case &c : {Case{0xFFFF, 7, 30}, Case{0x8FFF, 1, 5}, Case{0xB7FF, 60, 51}}) {
        state_fixture_start(c.memory_top);
        state_fixture_run(c.before, false);
        std::vector<uint8_t> file;
        state_encode(&file);
        state_fixture_run(c.after, false);
        const std::vector<uint8_t> straight = state_fixture_stream();

        state_fixture_start(c.memory_top);
        state_fixture_run(3, false); // somewhere else
        std::string reason, warnings;
        ASSERT_EQ(state_decode(file.data(), file.size(), &reason, &warnings), 0) << reason;
        state_fixture_run(c.after, false);
        EXPECT_TRUE(state_fixture_stream() == straight) << c.before << " + " << c.after;
        // 0x8800 is the counter the interrupt handler steps. Were it still zero, both runs could
        // agree merely because nothing had happened.
        EXPECT_GT(main_memory.bytes[0x8800], 0) << "the program ran";
    }
}

TEST_F(StateFile, WrittenBesideItsNameAndRenamed) {
    // A file is already there under this name, so the save must replace it and not only create
    // one.
    file_write("slot.state", {1, 2, 3});
    std::string reason, warnings;
    ASSERT_EQ(state_save_file("slot.state", &reason), 0) << reason;
    const std::vector<uint8_t> written = file_read("slot.state");
    EXPECT_EQ(std::memcmp(written.data(), "TARNSTAT", 8), 0);
    EXPECT_EQ(state_load_file("slot.state", &reason, &warnings), 0) << reason;
    EXPECT_NE(state_save_file("no-such-folder/slot.state", &reason), 0);
    EXPECT_FALSE(file_exists("no-such-folder"));
}

TEST_F(StateFile, DamagedFilesAreRefusedAndChangeNothing) {
    state_fixture_run(5, false);
    std::vector<uint8_t> good;
    state_encode(&good);
    state_fixture_run(3, false); // the machine now differs from the file

    struct Case {
        const char *name;
        std::vector<uint8_t> file;
        const char *why;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "not a TARN state"});
    cases.push_back({"other magic", std::vector<uint8_t>(good.size(), 'x'), "not a TARN state"});
    // The header is 24 bytes. With 8 or 23 it is incomplete, so the file is not taken for a state
    // at all; with 24 it is whole but has no body, which counts as damage.
    for (size_t keep : {size_t(8), size_t(23), size_t(24), good.size() / 2, good.size() - 1})
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + keep),
                         keep < 24 ? "not a TARN state" : "damaged"});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // The appended byte lies beyond the packed length given in the header, so the file's size has
    // to be checked against that length.
    cases.push_back({"a byte too many", longer, "damaged"});
    // Offsets 12, 16 and 21 fall in the header's stream length, CRC and packed length; 30 and the
    // middle fall in the compressed body, and the third byte from the end in the checksum that
    // closes a zlib stream.
    for (size_t at :
         {size_t(12), size_t(16), size_t(21), size_t(30), good.size() / 2, good.size() - 3}) {
        std::vector<uint8_t> flipped = good;
        flipped[at] ^= 0x10;
        cases.push_back({"bit flipped", flipped, "damaged"});
    }
    std::vector<uint8_t> huge = good;
    huge[15] = 0x7F; // a stream of 2 GB
    cases.push_back({"oversized", huge, "damaged"});
    std::vector<uint8_t> newer = good;
    newer[8] = STATE_FORMAT_VERSION + 1;
    cases.push_back({"newer", newer, "newer format"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(c.file, c.why);
    }
}

// Streams that unpack well but whose chunks are wrong.
TEST_F(StateFile, WrongChunksAreRefusedAndChangeNothing) {
    const std::vector<uint8_t> stream = state_fixture_stream();
    // Where each chunk starts, by tag.
    auto chunk_at = [&](const char *tag) {
        size_t at = 0;
        // A chunk is a four-byte tag, a four-byte length and that many bytes, so the walk steps by
        // 8 plus the length. A tag that is not found gives 0, the same as the first chunk, so
        // callers must name a tag the stream holds.
        while (at + 8 <= stream.size()) {
            StateReader r = state_reader(&stream[at + 4], 4);
            if (std::memcmp(&stream[at], tag, 4) == 0) return at;
            at += 8 + state_get_u32(&r);
        }
        return size_t(0);
    };
    auto without = [&](const char *tag) {
        const size_t at = chunk_at(tag);
        StateReader r = state_reader(&stream[at + 4], 4);
        std::vector<uint8_t> s = stream;
        s.erase(s.begin() + long(at), s.begin() + long(at + 8 + state_get_u32(&r)));
        return s;
    };
    // The offset counts from the payload, past the 8 bytes of tag and length. Four bytes are
    // written, low byte first: 0x5100 goes in as 00 51 00 00, so a field narrower than that has
    // its neighbours overwritten too.
    auto patched = [&](const char *tag, size_t offset, uint32_t value) {
        std::vector<uint8_t> s = stream;
        for (int i = 0; i < 4; i++) s[chunk_at(tag) + 8 + offset + i] = uint8_t(value >> (8 * i));
        return s;
    };
    std::vector<uint8_t> repeated = stream;
    const size_t keys = chunk_at("KEYS");
    // The 20 bytes are 8 of tag and length and 12 of fields. The copy goes at the end, so the
    // chunks before it keep their places and only the repetition is wrong.
    repeated.insert(repeated.end(), stream.begin() + long(keys), stream.begin() + long(keys + 20));
    std::vector<uint8_t> unknown = stream;
    std::memcpy(&unknown[chunk_at("PRNT")], "ZZZZ", 4);
    std::vector<uint8_t> long_chunk = stream;
    // Only the low byte of the length changes and no payload is added, so the chunk claims bytes
    // that are not its own.
    long_chunk[chunk_at("PRNT") + 4] = 2;

    struct Case {
        const char *name;
        std::vector<uint8_t> stream;
    };
    // Offsets are sums of the sizes of the fields ahead of the patched one, so they must follow
    // the chunk's layout. In CLOK the scanline is at 8 * 4 = 32 and the bank at 32 + 16 + 4 = 52.
    const Case cases[] = {
        {"no memory", without("MEM ")},
        {"no processor", without("CPU ")},
        {"keys twice", repeated},
        {"unknown chunk", unknown},
        {"chunk longer than its fields", long_chunk},
        {"bank 0 paged in", patched("CLOK", 8 * 4 + 4 * 4 + 4, 0)},
        {"scanline past the frame", patched("CLOK", 8 * 4, 5000)},
        {"no cycles in a frame", patched("CPU ", 26, 0)},
        {"memory top past 64 KB", patched("MACH", 8 * 4, 0x10000)},
        {"head past the last track", patched("DISK", 1 + 4 + 4 + 1 + 16 + 4 + 1 + 3172, 0x5100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Packing again gives the altered stream a fitting length and CRC, so the refusal has to
        // come from the checks on the chunks.
        expect_refused(state_fixture_pack(c.stream, STATE_FORMAT_VERSION), "damaged");
    }
    // The same stream, well packed, loads: the cases above fail for their fault.
    std::string reason, warnings;
    const std::vector<uint8_t> file = state_fixture_pack(stream, STATE_FORMAT_VERSION);
    EXPECT_EQ(state_decode(file.data(), file.size(), &reason, &warnings), 0) << reason;
}

TEST_F(StateFile, AStateOfAnotherRomIsRefused) {
    std::vector<uint8_t> rom(0x4000, 0xC9);
    file_write("a.rom", rom);
    std::strcpy(config.rom_file, "a.rom");
    std::vector<uint8_t> file;
    state_encode(&file);
    std::string reason, warnings;
    EXPECT_EQ(state_decode(file.data(), file.size(), &reason, &warnings), 0) << reason;

    // One byte differs while name and size stay, so only the contents can give the change away.
    rom[0x1234] = 0x00;
    file_write("a.rom", rom);
    expect_refused(file, "another system ROM");
    // No ROM in reach at all is another ROM too.
    std::strcpy(config.rom_file, "missing.rom");
    expect_refused(file, "another system ROM");
}

TEST_F(StateFile, AChangedDiskImageIsNamedAndNotWritten) {
    std::vector<uint8_t> image(2480 * 40, 0xE5);
    file_write("game.dsk", image);
    ASSERT_EQ(disk_mount(0, "game.dsk"), 0);
    disk_controller.head_position[0] = 6;
    std::vector<uint8_t> file;
    state_encode(&file);
    std::string reason, warnings;

    // The same image: mounted as it is, quietly.
    ASSERT_EQ(state_decode(file.data(), file.size(), &reason, &warnings), 0) << reason;
    EXPECT_EQ(warnings, "");

    // Unmounted and changed since: mounted again by its name, and named.
    disk_unmount(0);
    image[5000] = 0x00;
    file_write("game.dsk", image);
    // Unlike another ROM, a changed disk does not refuse the state: decoding returns 0 and reports
    // the change in warnings.
    ASSERT_EQ(state_decode(file.data(), file.size(), &reason, &warnings), 0) << reason;
    EXPECT_NE(warnings.find("\"game.dsk\" has changed"), std::string::npos) << warnings;
    EXPECT_NE(disk_controller.image[0], nullptr);
    EXPECT_EQ(disk_controller.head_position[0], 6);
    EXPECT_TRUE(file_read("game.dsk") == image) << "nothing written to it";

    // Gone: the drive is empty, and no file is made in its place.
    disk_unmount(0);
    std::remove("game.dsk");
    // Cleared so that the text looked for below can come only from this decode and not from the
    // one before.
    warnings.clear();
    ASSERT_EQ(state_decode(file.data(), file.size(), &reason, &warnings), 0) << reason;
    EXPECT_NE(warnings.find("cannot be opened"), std::string::npos) << warnings;
    EXPECT_EQ(disk_controller.image[0], nullptr);
    EXPECT_FALSE(file_exists("game.dsk"));
}

// A tape playing when the state was taken plays on from the same byte.
TEST_F(StateFile, APlayingTapeGoesOnFromItsPlace) {
    // Mono, 8 bits, 0x5622 = 22050 samples a second, with the RIFF and data lengths left at zero.
    // The 60000 samples last about 2.7 seconds, far longer than the seven frames played.
    std::vector<uint8_t> wav = {'R', 'I', 'F',  'F',  0,   0,   0,    0,    'W', 'A', 'V',
                                'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,   1,   0,
                                1,   0,   0x22, 0x56, 0,   0,   0x22, 0x56, 0,   0,   1,
                                0,   8,   0,    'd',  'a', 't', 'a',  0,    0,   0,   0};
    // Each level is held for 7 samples and then moves by 37, modulo 256: 0, 37, 74 and so on, with
    // 3 after 222. The pattern repeats only after 256 * 7 = 1792 samples, so a tape resumed in the
    // wrong place tends to show another level.
    for (int i = 0; i < 60000; i++) wav.push_back(uint8_t((i / 7) * 37));
    file_write("tape.wav", wav);
    cassette_set_file("tape.wav");
    ASSERT_EQ(cassette_play(), 0);
    state_fixture_run(3, false);
    std::vector<uint8_t> file;
    state_encode(&file);
    state_fixture_run(4, false);
    const std::vector<uint8_t> straight = state_fixture_stream();
    const uint8_t level = cassette_level;

    // The tape is stopped and its name forgotten, so name, place and playing all have to come from
    // the state.
    cassette_stop();
    cassette_file_name[0] = '\0';
    std::string reason, warnings;
    ASSERT_EQ(state_decode(file.data(), file.size(), &reason, &warnings), 0) << reason;
    EXPECT_EQ(cassette_playing, 1);
    // Frames 4 to 7 over again: the state was taken after frame 3 and the straight run ended after
    // frame 7.
    state_fixture_run(4, false);
    EXPECT_EQ(cassette_level, level);
    EXPECT_TRUE(state_fixture_stream() == straight);
}

} // namespace
