/*
 * Pins down tarn.cfg as a record of 1068 bytes that is the same, byte for byte, as `config` in
 * memory. The tests put raw bytes on disk or start without a file, run config_load,
 * config_apply_keyword and config_save, and then look at the fields or at the file's bytes.
 * `config` is global, so the fixture zeroes it before each test and a value that is not zero must
 * come from the code under test.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "config/config.h"
#include "machine/reset.h"
#include "shell/sound_ring.h"
#include "tests/machine/machine_state.h"

namespace {

// A file that cannot be opened gives an empty vector, just as an empty file does, so tests check
// the size before they index.
std::vector<uint8_t> file_bytes(const char *name) {
    std::vector<uint8_t> bytes;
    FILE *file = std::fopen(name, "rb");
    if (!file) return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

// An empty vector still creates the file, or cuts it to nothing. A failed ASSERT leaves only this
// helper, not the test that called it.
void file_put(const char *name, const std::vector<uint8_t> &bytes) {
    FILE *file = std::fopen(name, "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The caller makes sure that four bytes follow `at`. The top byte is widened to unsigned first, so
// that a value from 0x80 up is not shifted into the sign of an int.
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

class ConfigTest : public ::testing::Test {
  protected:
    // sound_muted is not reset here; a test that changes it has to put it back.
    void SetUp() override {
        std::memset(&config, 0, sizeof config);
        ASSERT_TRUE(folder_.ok());
    }
    ScratchFolder folder_;
};

TEST_F(ConfigTest, FirstStartCreatesTheDefaultRecord) {
    config_load();
    std::vector<uint8_t> b = file_bytes("tarn.cfg");
    ASSERT_EQ(b.size(), 1068u);
    // Ten 32-bit words fill offsets 0 to 39 and three single bytes follow. The names start at 43
    // and 555, 512 bytes each, which leaves offset 1067 for the last byte.
    const struct {
        size_t offset;
        uint32_t value;
    } words[] = {{0, 0},  {4, 0},  {8, 0},  {12, 1}, {16, 0},
                 {20, 1}, {24, 1}, {28, 0}, {32, 0}, {36, 0xFFFF}};
    for (const auto &w : words) EXPECT_EQ(le32(b, w.offset), w.value) << "offset " << w.offset;
    EXPECT_EQ(b[40], 1);
    EXPECT_EQ(b[41], 1);
    EXPECT_EQ(b[42], 1);
    // The explicit length of 10 brings the terminating NUL into the comparison; without it the
    // string would end after 9 characters.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(&b[43]), 10), std::string("vzrom.v20\0", 10));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(&b[555]), 10), std::string("vzdos.rom\0", 10));
    // The names end at 43 + 10 = 53 and 555 + 10 = 565; from there on the fields must be clear.
    for (size_t i = 53; i < 555; i++) ASSERT_EQ(b[i], 0) << i;
    for (size_t i = 565; i < 1068; i++) ASSERT_EQ(b[i], 0) << i;
    // The record in memory is what the file holds.
    EXPECT_EQ(std::memcmp(&config, b.data(), 1068), 0);
}

// Zeros in a complete file are values, not gaps: dos_rom_enabled stays 0 although its default is
// 1. Bytes FF B7 at offset 36 read as 0xB7FF.
TEST_F(ConfigTest, AnExistingFileIsTakenAsItStands) {
    std::vector<uint8_t> b(1068, 0);
    b[0] = 1;
    b[12] = 2;
    b[36] = 0xFF;
    b[37] = 0xB7;
    std::memcpy(&b[43], "my.rom", 7);
    file_put("tarn.cfg", b);
    config_load();
    EXPECT_EQ(config.model, 1);
    EXPECT_EQ(config.extended_gfx, 2);
    EXPECT_EQ(config.memory_top, 0xB7FF);
    EXPECT_EQ(config.dos_rom_enabled, 0);
    EXPECT_STREQ(config.rom_file, "my.rom");
    EXPECT_EQ(file_bytes("tarn.cfg"), b); // loading does not rewrite it
}

// A file cut short sets only the fields it holds completely; the others take
// their defaults, and one line on standard error says so.
TEST_F(ConfigTest, AShortFileSetsTheFieldsItHoldsAndDefaultsTheRest) {
    // A full record of values that differ from every default.
    std::vector<uint8_t> full(1068, 0);
    // The second word is the bit pattern of the float 3.5469, for cpu_mhz.
    const uint32_t words[] = {1, 0x40630069, 1, 2, 1, 0, 0, 1, 1, 0x8FFF};
    for (size_t i = 0; i < 10; i++)
        for (int k = 0; k < 4; k++) full[4 * i + k] = uint8_t(words[i] >> (8 * k));
    full[40] = full[41] = full[42] = 0;
    std::memcpy(&full[43], "own.rom", 8);
    std::memcpy(&full[555], "own.dos", 8);
    // The last byte of the record; even the longest short case, 1067 bytes, stops just before it.
    full[1067] = 7;

    struct Case {
        size_t length;
        int32_t model, tv_standard, memory_top;
        uint8_t frame_rate_normal;
        const char *rom_file;
        const char *dos_rom_file;
    };
    // The lengths sit at field edges. A field counts once its offset plus its size is within the
    // length: rom_file needs 43 + 512 = 555 bytes, so 554 still gives the default name.
    const Case cases[] = {
        {0, 0, 0, 0xFFFF, 1, "vzrom.v20", "vzdos.rom"},
        {10, 1, 0, 0xFFFF, 1, "vzrom.v20", "vzdos.rom"}, // tv_standard only half there
        {40, 1, 1, 0x8FFF, 1, "vzrom.v20", "vzdos.rom"},
        {41, 1, 1, 0x8FFF, 0, "vzrom.v20", "vzdos.rom"},
        {554, 1, 1, 0x8FFF, 0, "vzrom.v20", "vzdos.rom"}, // one byte short of the name
        {555, 1, 1, 0x8FFF, 0, "own.rom", "vzdos.rom"},
        {1067, 1, 1, 0x8FFF, 0, "own.rom", "own.dos"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        // Zeros would not do here, because a field left untouched would look like one whose
        // default is 0.
        std::memset(&config, 0x5A, sizeof config); // nothing of this may remain
        file_put("tarn.cfg", std::vector<uint8_t>(full.begin(), full.begin() + c.length));
        testing::internal::CaptureStderr();
        config_load();
        const std::string said = testing::internal::GetCapturedStderr();
        // The message says how to repair the file.
        EXPECT_EQ(said, "tarn.cfg: only " + std::to_string(c.length) +
                            " of 1068 bytes; the missing settings take their defaults (SAVE "
                            "CONFIG in the menu writes the whole record)\n");
        EXPECT_EQ(config.model, c.model);
        EXPECT_EQ(config.tv_standard, c.tv_standard);
        EXPECT_EQ(config.memory_top, c.memory_top);
        EXPECT_EQ(config.frame_rate_normal, c.frame_rate_normal);
        EXPECT_STREQ(config.rom_file, c.rom_file);
        EXPECT_STREQ(config.dos_rom_file, c.dos_rom_file);
        // These fields end at offsets 16, 24 and 8. With 10 bytes, cpu_mhz therefore comes from
        // the file while the other two take their defaults.
        EXPECT_EQ(config.extended_gfx, c.length >= 16 ? 2 : 1);
        EXPECT_EQ(config.dos_rom_enabled, c.length >= 24 ? 0 : 1);
        EXPECT_EQ(config.cpu_mhz, c.length >= 8 ? std::bit_cast<float>(0x40630069u) : 0.0f);
        EXPECT_EQ(config.rom_file[100], 0); // the rest of the name fields is clear
        EXPECT_EQ(config.joystick_mode, 0);
        // Has to come before config_save, which brings the file to its full length.
        EXPECT_EQ(file_bytes("tarn.cfg").size(), c.length); // the file is left alone
        // And SAVE CONFIG does repair it: the next start says nothing.
        config_save();
        EXPECT_EQ(file_bytes("tarn.cfg").size(), 1068u);
        testing::internal::CaptureStderr();
        config_load();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    // The whole record loads byte for byte, without a word.
    std::memset(&config, 0x5A, sizeof config);
    file_put("tarn.cfg", full);
    testing::internal::CaptureStderr();
    config_load();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Covers the last byte as well, the 7 that no short case could reach.
    EXPECT_EQ(std::memcmp(&config, full.data(), 1068), 0);
}

// The 1932 bytes after the record are ignored. With 0x41 everywhere, a 32-bit field reads
// 0x41414141 and a single byte 0x41.
TEST_F(ConfigTest, ALongerFileLoadsTheRecordOnly) {
    std::vector<uint8_t> b(3000, 0x41);
    file_put("tarn.cfg", b);
    config_load();
    EXPECT_EQ(config.model, 0x41414141);
    EXPECT_EQ(config.joystick_mode, 0x41);
}

// The file holds no NUL at all, so loading has to put one in the last byte of each name: 511
// characters stay, and index 510 is the last of them.
TEST_F(ConfigTest, UnterminatedNamesEndAtTheFieldEnd) {
    std::vector<uint8_t> b(1068, 'x');
    file_put("tarn.cfg", b);
    config_load();
    EXPECT_EQ(strnlen(config.rom_file, CONFIG_FILE_NAME_SIZE), 511u);
    EXPECT_EQ(strnlen(config.dos_rom_file, CONFIG_FILE_NAME_SIZE), 511u);
    EXPECT_EQ(config.rom_file[510], 'x');
}

TEST_F(ConfigTest, SaveOverALongerFileKeepsItsTail) {
    std::vector<uint8_t> b(2000);
    // Neighbouring bytes differ in this pattern, so a tail that was moved or blanked would show.
    // Byte 12 starts as 157, so the 2 found there later comes from GERMAN.
    for (size_t i = 0; i < b.size(); i++) b[i] = static_cast<uint8_t>(i * 13 + 1);
    file_put("tarn.cfg", b);
    config_load();
    config_apply_keyword("GERMAN");
    config_save();
    std::vector<uint8_t> after = file_bytes("tarn.cfg");
    ASSERT_EQ(after.size(), 2000u);
    EXPECT_EQ(std::memcmp(after.data(), &config, 1068), 0);
    EXPECT_EQ(le32(after, 12), 2u);
    // The save writes over the first 1068 bytes in place and does not shorten the file.
    for (size_t i = 1068; i < 2000; i++) ASSERT_EQ(after[i], b[i]) << i;
}

// Nothing is loaded first: the zeroed record with its one changed field is written whole.
TEST_F(ConfigTest, SaveCreatesAMissingFile) {
    config_apply_keyword("VZ300");
    config_save();
    std::vector<uint8_t> b = file_bytes("tarn.cfg");
    ASSERT_EQ(b.size(), 1068u);
    EXPECT_EQ(le32(b, 0), 1u);
}

// A fresh record has 0 for the clock at offset 4. The reset puts the clock into `config`, and the
// save after it carries that to the file, so the order of the two calls matters.
TEST_F(ConfigTest, ResetClockGoesToTheFileWithTheNextSave) {
    config_load();
    config_apply_keyword("VZ300");
    machine_reset();
    config_save();
    std::vector<uint8_t> b = file_bytes("tarn.cfg");
    ASSERT_EQ(b.size(), 1068u);
    EXPECT_EQ(le32(b, 4), 0x40630069u);
    EXPECT_EQ(std::bit_cast<float>(le32(b, 4)), 3.5469f);
}

// The folder takes the name, so there is no file to read and none can be made. The save must leave
// the folder standing.
TEST_F(ConfigTest, AFolderNamedLikeTheFileLeavesTheDefaultsInMemory) {
    ASSERT_EQ(mkdir("tarn.cfg", 0700), 0);
    config_load();
    EXPECT_EQ(config.extended_gfx, 1);
    EXPECT_EQ(config.memory_top, 0xFFFF);
    EXPECT_STREQ(config.dos_rom_file, "vzdos.rom");
    config_save(); // nothing to write to; must not fail loudly
    struct stat status;
    ASSERT_EQ(stat("tarn.cfg", &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

// Fields are given by offset and width, so that one table serves both the 32-bit fields and the
// single bytes.
struct KeywordCase {
    const char *keyword;
    size_t offset; // of the field in the record
    int width;
    int32_t value;
};

TEST_F(ConfigTest, EveryKeywordSetsItsField) {
    const KeywordCase cases[] = {
        {"VZ200", 0, 4, 0},
        {"VZ300", 0, 4, 1},
        {"PAL", 8, 4, 0},
        {"NTSC", 8, 4, 1},
        {"8K", 36, 4, 0x8FFF},
        {"18K", 36, 4, 0xB7FF},
        {"24K", 36, 4, 0xCFFF},
        {"34K", 36, 4, 0xFFFF},
        {"EFFECTS_ON", 16, 4, 1},
        {"EFFECTS_OFF", 16, 4, 0},
        {"NORMAL", 40, 1, 1},
        {"MAXIMUM", 40, 1, 0},
        {"CASSETTE_AUDIO_ON", 41, 1, 1},
        {"CASSETTE_AUDIO_OFF", 41, 1, 0},
        {"DISK_AUDIO_ON", 42, 1, 1},
        {"DISK_AUDIO_OFF", 42, 1, 0},
        {"NONE", 12, 4, 0},
        {"AUSTRALIAN", 12, 4, 1},
        {"GERMAN", 12, 4, 2},
        {"WRITE_TO_ROM_ENABLED", 28, 4, 1},
        {"WRITE_TO_ROM_DISABLED", 28, 4, 0},
        {"WRITE_TO_CARTRIDGE_ENABLED", 32, 4, 1},
        {"WRITE_TO_CARTRIDGE_DISABLED", 32, 4, 0},
    };
    for (const KeywordCase &c : cases) {
        // Start from a record where the target holds neither value.
        std::memset(&config, 0x5C, sizeof config);
        // The changed field is later copied into this snapshot; comparing the whole records then
        // finds a write anywhere else.
        MachineConfig before = config;
        config_apply_keyword(c.keyword);
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&config);
        // Cleared first because a width of 1 fills just the first byte, which is the low one on a
        // little-endian host.
        int32_t got = 0;
        std::memcpy(&got, bytes + c.offset, c.width);
        EXPECT_EQ(got, c.value) << c.keyword;
        // Nothing else in the record changed.
        std::memcpy(reinterpret_cast<uint8_t *>(&before) + c.offset, bytes + c.offset, c.width);
        EXPECT_EQ(std::memcmp(&before, &config, sizeof config), 0) << c.keyword;
    }
}

TEST_F(ConfigTest, KeywordsMatchOnlyExactly) {
    const char *near_misses[] = {"vz300",  "VZ300 ", " VZ300", "VZ30", "VZ3000",
                                 "german", "34k",    "",       "8K\n", "WRITE_TO_CARTRIDGE_DISABLE",
                                 "4MB"};
    config_load();
    // With the model at 0, a loose match on VZ300 would show as a 1.
    config_apply_keyword("VZ200");
    for (const char *keyword : near_misses) {
        MachineConfig before = config;
        config_apply_keyword(keyword);
        EXPECT_EQ(std::memcmp(&before, &config, sizeof config), 0) << '"' << keyword << '"';
    }
    MachineConfig before = config;
    // A null keyword has to be ignored like an unknown one.
    config_apply_keyword(nullptr);
    EXPECT_EQ(std::memcmp(&before, &config, sizeof config), 0);
}

// Both keywords write the same field, and nothing of the first may linger.
TEST_F(ConfigTest, LaterKeywordWins) {
    config_apply_keyword("34K");
    config_apply_keyword("8K");
    EXPECT_EQ(config.memory_top, 0x8FFF);
}

TEST_F(ConfigTest, SoundKeywordsSetTheSessionFlagOnly) {
    MachineConfig before = config;
    config_apply_keyword("SOUND_OFF");
    EXPECT_EQ(sound_muted, 1);
    config_apply_keyword("SOUND_ON");
    EXPECT_EQ(sound_muted, 0);
    // Muted first, so that a match on the lower-case keyword would show as a 0.
    config_apply_keyword("SOUND_OFF");
    config_apply_keyword("sound_on");
    EXPECT_EQ(sound_muted, 1);
    // Put back by hand for the tests that follow in the same process.
    sound_muted = 0;
    EXPECT_EQ(std::memcmp(&before, &config, sizeof config), 0);
}

} // namespace
