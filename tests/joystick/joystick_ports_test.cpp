// The joystick interface as the machine's port reads see it, and its mode
// in the settings record and file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "joystick/joystick_ports.h"
#include "media/disk.h"
#include "tests/machine/machine_state.h"

namespace {

// Puts input bits straight into joystick_inputs and reads them back through port_in, with no SDL,
// ROM or running processor. The fixture clears the machine before each test; hold replaces all
// inputs and reports the change, and reads collects sixteen ports as text for the tables. The mode
// is changed directly in config or by keyword, with no further call before the next read. The
// settings fixture built on this one adds a scratch folder and checks how the mode byte passes
// through config_load and config_save.
class JoystickPorts : public ::testing::Test {
  protected:
    void SetUp() override {
        machine_state_clear();
        joystick_inputs = JoystickInputs{};
        joystick_inputs_changed();
    }
    // Replaces all three sources at once, so an omitted keys argument releases the keys.
    // joystick_inputs_changed has to follow each assignment.
    static void hold(uint8_t pad1, uint8_t pad2, uint8_t keys = 0) {
        joystick_inputs = JoystickInputs{{pad1, pad2}, keys};
        joystick_inputs_changed();
    }
    // Each port adds two digits and a space, so the result ends in a space, as the expected
    // strings do.
    static std::string reads() {
        std::string s;
        char b[4];
        for (int port = 0x20; port < 0x30; port++) {
            snprintf(b, sizeof b, "%02X ", port_in(uint8_t(port)));
            s += b;
        }
        return s;
    }
};

constexpr uint8_t UP = JOYSTICK_UP, DOWN = JOYSTICK_DOWN, LEFT = JOYSTICK_LEFT,
                  RIGHT = JOYSTICK_RIGHT, FIRE = JOYSTICK_FIRE, ARM = JOYSTICK_ARM;

struct DecodeCase {
    const char *name;
    // Bits are set while held here, the opposite of the port bytes, where a held input reads 0.
    uint8_t stick1, stick2;
    const char *expected; // ports 0x20 to 0x2F
};

// Worked out by hand from the groups: bit 0 low = stick 1, bit 1 low =
// stick 1's arm button (bit 4), bit 2 low = stick 2, bit 3 low = stick 2's
// arm button; the selected groups ANDed; 0x3F idle.
const DecodeCase decode_cases[] = {
    {"nothing", 0, 0, "3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F 3F "},
    {"stick 1 up, fire and arm, stick 2 left", UP | FIRE | ARM, LEFT,
     "2A 2B 2A 3B 2E 2F 2E 3F 2A 2B 2A 3B 2E 2F 2E 3F "},
    {"stick 2 down, right, fire and arm", 0, DOWN | RIGHT | FIRE | ARM,
     "25 25 25 25 2F 2F 2F 2F 25 25 25 25 3F 3F 3F 3F "},
    {"stick 1 arm only, stick 2 up", ARM, UP, "2E 2E 3E 3E 2F 2F 3F 3F 2E 2E 3E 3E 2F 2F 3F 3F "},
    {"everything held", 0x3F, 0x3F, "20 20 20 20 20 2F 20 2F 20 20 20 20 20 2F 20 3F "},
};

TEST_F(JoystickPorts, EachLowNibbleReadsTheAndOfItsSelectedGroups) {
    config.joystick_mode = JOYSTICK_MODE_ENABLED;
    for (const DecodeCase &c : decode_cases) {
        hold(c.stick1, c.stick2);
        // Second case, port 0x20: all four groups are selected, 0x2E (up, fire) AND 0x2F (arm) AND
        // 0x3B (left) AND 0x3F = 0x2A. Port 0x23 has bits 0 and 1 high, so only stick 2's groups
        // count and it reads 0x3B.
        EXPECT_EQ(reads(), c.expected) << c.name;
    }
    // CURSOR KEYS: the keys are stick 1 and a controller (either) stick 2.
    config.joystick_mode = JOYSTICK_MODE_CURSOR_KEYS;
    for (const DecodeCase &c : decode_cases) {
        // The same table serves again: the case's stick 1 comes from the keys and its stick 2 from
        // one controller, then from the other.
        hold(0, c.stick2, c.stick1);
        EXPECT_EQ(reads(), c.expected) << "cursor keys, second controller: " << c.name;
        hold(c.stick2, 0, c.stick1);
        EXPECT_EQ(reads(), c.expected) << "cursor keys, first controller: " << c.name;
    }
}

TEST_F(JoystickPorts, GamesReadEachDirectionAsTheyCompareIt) {
    // INP(43) AND INP(46) AND 31, and the wait for INP(45) = 47.
    config.joystick_mode = JOYSTICK_MODE_ENABLED;
    struct Case {
        uint8_t stick1, stick2;
        // Ports 43 and 46 select no arm group, so arm leaves "either" at 31. Port 45 (0x2D)
        // selects only stick 1's arm group: 47 while that is held, 63 even when stick 2's arm is.
        int either, arm1;
    };
    const Case cases[] = {{0, 0, 31, 63},         {UP, 0, 30, 63},    {0, DOWN, 29, 63},
                          {LEFT, 0, 27, 63},      {0, RIGHT, 23, 63}, {FIRE, 0, 15, 63},
                          {UP | LEFT, 0, 26, 63}, {ARM, 0, 31, 47},   {0, ARM, 31, 63}};
    for (const Case &c : cases) {
        hold(c.stick1, c.stick2);
        EXPECT_EQ(port_in(43) & port_in(46) & 31, c.either)
            << int(c.stick1) << " " << int(c.stick2);
        EXPECT_EQ(port_in(45), c.arm1);
    }
}

TEST_F(JoystickPorts, DisabledAndUnknownModesAnswerAsWithoutTheInterface) {
    // Everything is held, so an input leaking into a disabled read would show as a cleared bit.
    hold(0x3F, 0x3F, 0x3F);
    for (uint8_t mode : {0, 3, 7, 0x80, 0xFF}) {
        config.joystick_mode = mode;
        config.ports_20_enabled = 1;
        EXPECT_EQ(reads(), "80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 ") << int(mode);
        config.ports_20_enabled = 0;
        EXPECT_EQ(reads(), "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF ") << int(mode);
        // An unknown byte stays in config as it is; joystick_mode is what reports it as disabled.
        EXPECT_EQ(joystick_mode(), JOYSTICK_MODE_DISABLED);
    }
    // The neighbours are untouched.
    config.joystick_mode = JOYSTICK_MODE_ENABLED;
    EXPECT_EQ(port_in(0x30), 0xFF);
    // Port 0x1F still belongs to the disk controller, at offset 0x1F - 0x10 = 0x0F.
    EXPECT_EQ(port_in(0x1F), disk_port_in(0x0F));
}

TEST_F(JoystickPorts, AModeChosenByKeywordActsFromTheNextRead) {
    // Controller and keys hold different directions, so each read tells its source: 0x3E is the
    // controller's up, 0x3B the keys' left.
    hold(UP, 0, LEFT);
    config_apply_keyword("JOYSTICKS_ENABLED");
    EXPECT_EQ(port_in(0x2E), 0x3E);
    config_apply_keyword("CURSOR_KEYS");
    EXPECT_EQ(port_in(0x2E), 0x3B);
    EXPECT_EQ(port_in(0x2B), 0x3E); // the controller went to stick 2
    config_apply_keyword("JOYSTICKS_DISABLED");
    EXPECT_EQ(port_in(0x2E), 0x80);
    config_apply_keyword("cursor_keys"); // keywords are exact
    // Still 0 from JOYSTICKS_DISABLED, as the lower-case word matched nothing.
    EXPECT_EQ(config.joystick_mode, 0);
}

TEST_F(JoystickPorts, WritesToPort20KeepTheirMeaning) {
    config.joystick_mode = JOYSTICK_MODE_ENABLED;
    memory_setting_set(&MachineConfig::extended_gfx, 1);
    port_out(0x20, 0x5A);
    EXPECT_EQ(ext_gfx_register, 0x5A);
    // Reading the port gives the idle sticks, not the 0x5A just written: the two directions share
    // only the number.
    EXPECT_EQ(port_in(0x20), 0x3F);
}

// The mode in "tarn.cfg", byte 1067.
class JoystickSettings : public JoystickPorts {
  protected:
    // CONFIG_FILE is opened by its bare name, so each test checks folder.ok() before it loads or
    // writes any settings.
    ScratchFolder folder;
    // A missing file gives an empty vector, on which at(1067) throws instead of reading out of
    // bounds.
    static std::vector<uint8_t> file() {
        std::ifstream in(CONFIG_FILE, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void file_put(const std::vector<uint8_t> &bytes) {
        std::ofstream out(CONFIG_FILE, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
};

TEST_F(JoystickSettings, TheModeGoesToByte1067AndComesBack) {
    ASSERT_TRUE(folder.ok());
    config_load(); // a fresh file: disabled
    EXPECT_EQ(file().at(1067), 0);
    EXPECT_EQ(joystick_mode(), JOYSTICK_MODE_DISABLED);
    const struct {
        const char *keyword;
        uint8_t byte;
    } cases[] = {{"CURSOR_KEYS", 2}, {"JOYSTICKS_ENABLED", 1}, {"JOYSTICKS_DISABLED", 0}};
    for (const auto &c : cases) {
        config_apply_keyword(c.keyword);
        config_save();
        std::vector<uint8_t> saved = file();
        ASSERT_EQ(saved.size(), 1068u);
        EXPECT_EQ(saved[1067], c.byte) << c.keyword;
        // Overwritten with a byte that none of the cases uses, so the value checked next must have
        // come from the file.
        config.joystick_mode = 0x55;
        config_load();
        EXPECT_EQ(config.joystick_mode, c.byte) << c.keyword;
    }
}

TEST_F(JoystickSettings, AFileFromBeforeIsSavedByteForByteAndReadsAsBefore) {
    ASSERT_TRUE(folder.ok());
    // An old file: settings away from the defaults, byte 1067 zero as it
    // always was, and bytes after the record.
    std::vector<uint8_t> old(1100, 0);
    // These 43 bytes fill offsets 0 to 42, so the ROM name follows directly at 43. Offset 24 is
    // ports_20_enabled, set to 1.
    const uint8_t head[] = {1, 0, 0, 0, 0x69, 0x00, 0x63, 0x40, 0, 0, 0, 0, 2, 0, 0,
                            0, 0, 0, 0, 0,    1,    0,    0,    0, 1, 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0,    0,    0xFF, 0xB7, 0, 0, 1, 0, 1};
    std::copy(std::begin(head), std::end(head), old.begin());
    const char rom[] = "vzrom.v20", dos[] = "vzdos.rom";
    // The copy includes the terminating zero. The two names and the mode byte lie 512 apart: 43,
    // 555, 1067.
    std::copy(std::begin(rom), std::end(rom), old.begin() + 43);
    std::copy(std::begin(dos), std::end(dos), old.begin() + 555);
    // Non-zero bytes that differ from their neighbours, 44 to 75, so a tail that is cut, cleared
    // or shifted by the save fails the comparison.
    for (size_t i = 1068; i < old.size(); i++) old[i] = uint8_t(i);
    file_put(old);
    config_load();
    EXPECT_EQ(joystick_mode(), JOYSTICK_MODE_DISABLED);
    EXPECT_EQ(port_in(0x2E), 0x80); // ports_20_enabled 1, as before
    config_save();
    EXPECT_EQ(file(), old);
}

TEST_F(JoystickSettings, OtherBytesReadAsDisabledAndAreKeptAsTheyStand) {
    ASSERT_TRUE(folder.ok());
    for (uint8_t bad : {3, 4, 0x7F, 0x80, 0xFF}) {
        std::vector<uint8_t> bytes(1068, 0);
        bytes[24] = 1; // ports_20_enabled
        bytes[1067] = bad;
        file_put(bytes);
        config_load();
        EXPECT_EQ(joystick_mode(), JOYSTICK_MODE_DISABLED) << int(bad);
        hold(UP, UP, UP);
        EXPECT_EQ(port_in(0x2E), 0x80) << int(bad);
        config_save();
        // Loading and saving must not turn the odd byte into 0; only its meaning is disabled.
        EXPECT_EQ(file(), bytes) << int(bad);
    }
}

} // namespace
