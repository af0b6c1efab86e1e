// Every file reader against the same troublesome inputs: a missing name, an
// empty file, a truncated file, a sparse file over 100 MB and a directory.
// None may crash or read past a buffer (the sanitizer build checks that);
// each must do what its own rules say, and no file may be damaged.
#include "config/config.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "media/basic_text.h"
#include "media/cassette.h"
#include "media/disk.h"
#include "media/images.h"
#include "media/load_kind.h"
#include "media/snapshot.h"
#include "tests/media/scratch_dir.h"
#include "video/renderer.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

enum Kind { MISSING, EMPTY, TRUNCATED, HUGE, DIRECTORY };
// KIND_NAMES, and the want table in the Cassette test, are indexed by these values, so the enum,
// this list and those tables must keep one order.
const Kind KINDS[] = {MISSING, EMPTY, TRUNCATED, HUGE, DIRECTORY};
const char *const KIND_NAMES[] = {"missing", "empty", "truncated", "huge", "directory"};
constexpr long long HUGE_SIZE = 101LL * 1024 * 1024;

// Makes `name` the given kind of input; `head` is what a truncated or huge
// file starts with.
void make_input(const std::string &name, Kind kind, const std::vector<uint8_t> &head) {
    // MISSING makes nothing, so the name must not exist beforehand; the callers build a different
    // name for each kind, or use a fresh folder.
    switch (kind) {
    case MISSING: break;
    case EMPTY: file_write(name, {}); break;
    case TRUNCATED: file_write(name, head); break;
    case HUGE: file_make_sparse(name, head, HUGE_SIZE); break;
    // A failed ASSERT here returns from make_input alone. The test is marked as failed, but the
    // caller carries on.
    case DIRECTORY: ASSERT_EQ(mkdir(name.c_str(), 0700), 0); break;
    }
}

long long size_of(const std::string &name) {
    struct stat info;
    // The -1 keeps a file that is not there apart from an empty one, whose size is 0.
    return stat(name.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

bool all_bytes(const uint8_t *p, size_t n, uint8_t value) {
    for (size_t i = 0; i < n; i++)
        if (p[i] != value) return false;
    return true;
}

// Fills memory with 0xA5 and sets a known program counter before each test, so that a stray write
// or an unwanted start shows up as a changed value.
class BadInput : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        std::memset(main_memory.bytes, 0xA5, sizeof main_memory.bytes);
        cpu.pc = 0x1234;
    }
};

TEST_F(BadInput, Snapshot) {
    for (Kind kind : KINDS) {
        std::string name = std::string("s_") + KIND_NAMES[kind] + ".vz";
        // Filled again in each round, so that one kind's result cannot hide or imitate the next
        // one's.
        std::memset(main_memory.bytes, 0xA5, sizeof main_memory.bytes);
        cpu.pc = 0x1234;
        // Truncated: ten bytes of header. Huge: a machine-code header at 0x8000.
        std::vector<uint8_t> head(24, 0);
        // Byte 21 is the snapshot's type and bytes 22 and 23 its start address, low byte first:
        // 0x00 and 0x80 give 0x8000. The 101 MB that follow cannot fit between there and 0xFFFF.
        head[21] = 0xF1;
        head[23] = 0x80;
        // Ten bytes end before the type and address bytes at 21 to 23, so the loader cannot know
        // where the data would go.
        make_input(name, kind, kind == TRUNCATED ? std::vector<uint8_t>(10, 0xF1) : head);
        testing::internal::CaptureStderr();
        int result = snapshot_load_file(name.c_str(), SNAPSHOT_WHILE_RUNNING);
        const std::string err = testing::internal::GetCapturedStderr();
        // Missing or a folder: cannot be opened. Empty, truncated or larger
        // than memory: refused with one line.
        const bool unopenable = kind == MISSING || kind == DIRECTORY;
        EXPECT_EQ(result, unopenable ? SNAPSHOT_UNOPENABLE : SNAPSHOT_REFUSED) << KIND_NAMES[kind];
        // The message must be absent exactly when the file cannot be opened. For that case the
        // return code is the loader's only report.
        EXPECT_EQ(err.empty(), unopenable) << KIND_NAMES[kind] << ": " << err;
        EXPECT_EQ(cpu.pc, 0x1234) << KIND_NAMES[kind];
        // The whole 64 KB is compared, so a load that copies some bytes and then refuses the file
        // would fail here.
        EXPECT_TRUE(all_bytes(main_memory.bytes, 0x10000, 0xA5)) << KIND_NAMES[kind];
        if (kind == HUGE) {
            EXPECT_EQ(size_of(name), HUGE_SIZE);
        }
    }
}

TEST_F(BadInput, Cassette) {
    for (Kind kind : KINDS) {
        std::string name = std::string("c_") + KIND_NAMES[kind] + ".wav";
        std::vector<uint8_t> head(44, 0);
        // These are fields of a WAV header, low byte first: one channel, 22050 samples a second
        // (0x5622, stored as 0x22 and 0x56) and 8 bits a sample. The rest stays zero, and the huge
        // file is still expected to play.
        head[22] = 1;
        head[24] = 22050 & 0xFF;
        head[25] = 22050 >> 8;
        head[34] = 8;
        // Thirty bytes hold the channel count and the rate but stop before the sample size at byte
        // 34.
        make_input(name, kind,
                   kind == TRUNCATED ? std::vector<uint8_t>(head.begin(), head.begin() + 30)
                                     : head);
        cassette_set_file(name.c_str());
        // In the order of Kind: missing -2, empty -3, truncated -3, huge 0, directory -2. So -2
        // goes with a file that cannot be opened and -3 with a header that is not complete.
        const int want[] = {-2, -3, -3, 0, -2};
        EXPECT_EQ(cassette_play(), want[kind]) << KIND_NAMES[kind];
        if (kind == HUGE) {
            // A level that is not zero beforehand makes the zero below proof that a sample was
            // taken from the file.
            cassette_level = 0x55;
            cassette_tick(146 * 4);
            EXPECT_EQ(cassette_level, 0) << "the sparse samples read as zero";
            EXPECT_TRUE(cassette_playing);
        }
        // Called for the failed kinds too, and before the size check, so that playback has ended
        // before the next round names another file.
        cassette_stop();
        if (kind == HUGE) {
            EXPECT_EQ(size_of(name), HUGE_SIZE);
        }
    }
}

TEST_F(BadInput, DiskImage) {
    for (Kind kind : KINDS) {
        std::string name = std::string("d_") + KIND_NAMES[kind] + ".dsk";
        make_input(name, kind, std::vector<uint8_t>(1000, 0x31));
        // 0xEE occurs neither in the file's 0x31 bytes nor in the zeros of a hole, so each byte of
        // the buffer tells whether it was read, cleared or left alone.
        std::memset(disk_controller.track_buffer, 0xEE, DISK_RING_BYTES);
        int result = disk_mount(0, name.c_str());
        // A missing image is no error, because mounting creates it. Only the directory makes the
        // mount fail.
        EXPECT_EQ(result, kind == DIRECTORY ? 1 : 0) << KIND_NAMES[kind];
        // Each round starts from the same port value, so that the 0x50 which follows is a change.
        disk_port_out(0x00);
        disk_port_out(0x50); // select drive 0: loads track 0
        uint8_t *buffer = disk_controller.track_buffer;
        switch (kind) {
        case MISSING:
            EXPECT_EQ(size_of(name), 0) << "created empty";
            EXPECT_TRUE(all_bytes(buffer, DISK_TRACK_BYTES, 0xEE));
            break;
        // A read that returns no bytes leaves the buffer as it was; it is not cleared.
        case EMPTY: EXPECT_TRUE(all_bytes(buffer, DISK_TRACK_BYTES, 0xEE)); break;
        case TRUNCATED:
            // The 1000 bytes that exist are read, and the rest of the track keeps its former
            // content.
            EXPECT_TRUE(all_bytes(buffer, 1000, 0x31));
            EXPECT_TRUE(all_bytes(buffer + 1000, DISK_TRACK_BYTES - 1000, 0xEE));
            break;
        case HUGE:
            EXPECT_TRUE(all_bytes(buffer, 1000, 0x31));
            // Past the first 1000 bytes the file is a hole, which reads as zeros, so here the
            // whole track is replaced.
            EXPECT_TRUE(all_bytes(buffer + 1000, DISK_TRACK_BYTES - 1000, 0x00));
            break;
        case DIRECTORY:
            // With no image at all the track is cleared, unlike the empty image above, which
            // leaves the 0xEE bytes in place.
            EXPECT_EQ(disk_controller.image[0], nullptr);
            EXPECT_TRUE(all_bytes(buffer, DISK_TRACK_BYTES, 0x00)) << "no image: zero track";
            break;
        }
        // The drive is deselected before its image is taken away, and the files are examined only
        // after that.
        disk_port_out(0x00);
        disk_unmount(0);
        if (kind == HUGE) {
            EXPECT_EQ(size_of(name), HUGE_SIZE);
        }
        if (kind == TRUNCATED) {
            // Reading one track of a short image must not pad the file to a full track on the
            // host.
            EXPECT_EQ(file_read(name), std::vector<uint8_t>(1000, 0x31));
        }
    }
}

TEST_F(BadInput, Font) {
    for (Kind kind : KINDS) {
        std::string name = std::string("f_") + KIND_NAMES[kind] + ".fnt";
        make_input(name, kind, std::vector<uint8_t>(12, 0x3C));
        std::memset(glyph_table.bytes, 0x5A, sizeof glyph_table.bytes);
        font_load(name.c_str());
        size_t n = sizeof glyph_table.bytes;
        if (kind == TRUNCATED) {
            // A short font replaces just the bytes it holds: 12 bytes of 0x3C, then the old 0x5A
            // pattern. There is no return value to test, so the table itself is the evidence.
            EXPECT_TRUE(all_bytes(glyph_table.bytes, 12, 0x3C));
            EXPECT_TRUE(all_bytes(glyph_table.bytes + 12, n - 12, 0x5A));
        } else if (kind == HUGE) {
            EXPECT_TRUE(all_bytes(glyph_table.bytes, 12, 0x3C));
            EXPECT_TRUE(all_bytes(glyph_table.bytes + 12, n - 12, 0x00));
        } else {
            EXPECT_TRUE(all_bytes(glyph_table.bytes, n, 0x5A)) << KIND_NAMES[kind];
        }
    }
    // The glyph table is global and outlives this test, so the built-in font is put back for
    // whatever runs next.
    std::memcpy(glyph_table.bytes, glyph_table_builtin.bytes, sizeof glyph_table.bytes);
}

TEST_F(BadInput, CartridgeImage) {
    for (Kind kind : KINDS) {
        std::string name = std::string("i_") + KIND_NAMES[kind] + ".rom";
        make_input(name, kind, std::vector<uint8_t>(100, 0x77));
        std::memset(main_memory.bytes, 0xA5, sizeof main_memory.bytes);
        image_load(0xC000, name.c_str());
        if (kind == TRUNCATED || kind == HUGE) {
            // The image goes to 0xC000, so its 100 bytes end at 0xC063 and the check below begins
            // at 0xC064. The remaining 0x4000 - 100 bytes reach exactly to 0xFFFF.
            EXPECT_TRUE(all_bytes(main_memory.bytes + 0xC000, 100, 0x77));
            EXPECT_TRUE(
                all_bytes(main_memory.bytes + 0xC064, 0x4000 - 100, kind == HUGE ? 0x00 : 0xA5));
            // A loader that let the address run past 0xFFFF would overwrite low memory with the
            // huge file's bytes.
            EXPECT_TRUE(all_bytes(main_memory.bytes, 0xC000, 0xA5)) << "no wrap to 0x0000";
        } else {
            EXPECT_TRUE(all_bytes(main_memory.bytes, 0x10000, 0xA5)) << KIND_NAMES[kind];
        }
    }
}

TEST_F(BadInput, SystemRom) {
    for (Kind kind : KINDS) {
        std::string name = std::string("r_") + KIND_NAMES[kind] + ".v20";
        make_input(name, kind, std::vector<uint8_t>(100, 0x77));
        std::memset(main_memory.bytes, 0xA5, sizeof main_memory.bytes);
        std::snprintf(config.rom_file, sizeof config.rom_file, "%s", name.c_str());
        // With the DOS ROM off, the 8 KB from 0x4000 hold no ROM, and the check below expects them
        // to read 0x7F.
        config.dos_rom_enabled = 0;
        system_roms_load();
        const uint8_t *m = main_memory.bytes;
        // An empty file is no ROM, as a missing one.
        EXPECT_EQ(system_rom_missing, kind == MISSING || kind == DIRECTORY || kind == EMPTY)
            << KIND_NAMES[kind];
        if (kind == MISSING || kind == DIRECTORY || kind == EMPTY) {
            EXPECT_TRUE(all_bytes(m, 0x6800, 0xA5)) << KIND_NAMES[kind];
            continue;
        }
        size_t n = 100;
        EXPECT_TRUE(all_bytes(m, n, 0x77)) << KIND_NAMES[kind];
        // The ROM area is 16 KB from 0x0000. What a short ROM does not cover is filled with 0xFF,
        // while the huge file covers all of it with zeros from its hole.
        EXPECT_TRUE(all_bytes(m + n, 0x4000 - n, kind == HUGE ? 0x00 : 0xFF)) << KIND_NAMES[kind];
        EXPECT_TRUE(all_bytes(m + 0x4000, 0x2000, 0x7F)) << KIND_NAMES[kind];
        // From 0x6000 to 0xFFFF nothing may change, however long the ROM file is.
        EXPECT_TRUE(all_bytes(m + 0x6000, 0xA000, 0xA5)) << KIND_NAMES[kind];
    }
}

TEST_F(BadInput, SettingsFile) {
    for (Kind kind : KINDS) {
        std::string sub = std::string("cfg_") + KIND_NAMES[kind];
        // CONFIG_FILE is one fixed name, so each kind gets a folder of its own and the test works
        // from inside it.
        ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
        ASSERT_EQ(chdir(sub.c_str()), 0);
        std::vector<uint8_t> head(sizeof(MachineConfig), 0);
        // The count of 9 takes in the zero byte that ends "mine.rom".
        std::memcpy(head.data() + offsetof(MachineConfig, rom_file), "mine.rom", 9);
        if (kind == TRUNCATED) head.resize(100);
        make_input(CONFIG_FILE, kind, head);
        // 0xA5 leaves the name fields without an ending zero, so the length checks below pass only
        // if config_load put one there.
        std::memset(&config, 0xA5, sizeof config);
        config_load();
        EXPECT_LT(strnlen(config.rom_file, sizeof config.rom_file), sizeof config.rom_file);
        EXPECT_LT(strnlen(config.dos_rom_file, sizeof config.dos_rom_file),
                  sizeof config.dos_rom_file);
        switch (kind) {
        case MISSING:
            EXPECT_STREQ(config.rom_file, "vzrom.v20");
            // A missing file is written out at full size with the defaults. In the empty and
            // truncated cases the file keeps its length.
            EXPECT_EQ(size_of(CONFIG_FILE), static_cast<long long>(sizeof(MachineConfig)));
            break;
        case HUGE:
            EXPECT_STREQ(config.rom_file, "mine.rom");
            EXPECT_EQ(size_of(CONFIG_FILE), HUGE_SIZE);
            break;
        case TRUNCATED:
            EXPECT_EQ(config.model, 0);
            EXPECT_EQ(size_of(CONFIG_FILE), 100);
            break;
        case EMPTY: EXPECT_EQ(size_of(CONFIG_FILE), 0); break;
        case DIRECTORY: EXPECT_STREQ(config.rom_file, "vzrom.v20"); break;
        }
        ASSERT_EQ(chdir(".."), 0);
    }
}

TEST_F(BadInput, BasicListing) {
    // A listing cut short in its last line is still a listing.
    const std::string text = "10 PRINT \"HI\"\n20 GO";
    const std::vector<uint8_t> head(text.begin(), text.end());
    // With the top of memory at its highest, lack of room cannot be the reason for a refusal.
    memory_setting_set(&MachineConfig::memory_top, 0xFFFF);
    for (Kind kind : KINDS) {
        std::string name = std::string("b_") + KIND_NAMES[kind] + ".bas";
        make_input(name, kind, head);
        std::memset(main_memory.bytes, 0xA5, sizeof main_memory.bytes);
        testing::internal::CaptureStderr();
        int result = basic_text_load_file(name.c_str());
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, kind == TRUNCATED ? 0 : 1) << name;
        if (kind == TRUNCATED) {
            EXPECT_EQ(message, "");
            // The program starts at 0x7AE9 with two bytes of link and two of line number, so the
            // first stored character is at offset 4.
            EXPECT_EQ(main_memory.bytes[0x7AE9 + 4], 0xB2); // PRINT
        } else {
            // rfind with position 0 asks whether the message starts with this text.
            EXPECT_EQ(message.rfind("tarn: " + name + ": ", 0), 0u) << message;
            EXPECT_TRUE(all_bytes(main_memory.bytes, sizeof main_memory.bytes, 0xA5)) << name;
        }
        // Content first, then the extension; nothing for what cannot be read.
        LoadKind want =
            kind == MISSING || kind == DIRECTORY ? LOAD_KIND_UNKNOWN : LOAD_KIND_BASIC_TEXT;
        // The empty and the huge file are named as BASIC text although the loader refuses them:
        // detection says what a file is meant to be, not whether it will load.
        EXPECT_EQ(load_kind_detect(name.c_str()), want) << name;
        if (kind == HUGE) {
            EXPECT_EQ(size_of(name), HUGE_SIZE);
        }
    }
}

} // namespace
