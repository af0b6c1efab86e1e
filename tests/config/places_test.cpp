// Where the settings and the ROMs are looked for: the working folder when it
// holds "vzrom.v20", the user's folders and the installed free ROMs when not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "config/config.h"
#include "config/places.h"
#include "machine/memory.h"
#include "media/images.h"
#include "tests/machine/machine_state.h"

namespace {

namespace fs = std::filesystem;

void file_put(const fs::path &path, const std::vector<uint8_t> &bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// A 16 KB system ROM; the free one carries the words it shows at its start.
std::vector<uint8_t> system_rom(bool free, uint8_t fill) {
    std::vector<uint8_t> bytes(0x4000, fill);
    if (free) std::memcpy(&bytes[0x1234], "TARN FREE ROM", 13);
    return bytes;
}

// Each test runs in an empty scratch folder with HOME and the XDG folders
// inside it, and leaves the environment and the places as it found them.
class PlacesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.ok());
        root = fs::current_path();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char *value = std::getenv(name);
            saved_.push_back({name, value ? value : "", value != nullptr});
        }
        setenv("HOME", (root / "home").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        fs::create_directory(root / "work");
        fs::current_path(root / "work");
        std::memset(&config, 0, sizeof config);
    }
    void TearDown() override {
        for (const Saved &s : saved_) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
        places = Places{};
        fs::current_path(root);
    }

    // The installed data folder, as the program would find beside itself.
    void install_free_roms() {
        file_put(root / "share/tarn" / PLACES_FREE_ROM, system_rom(true, 0x11));
        file_put(root / "share/tarn" / PLACES_FREE_DOS, std::vector<uint8_t>(8192, 0x22));
        std::snprintf(places.installed_data, sizeof places.installed_data, "%s",
                      (root / "share/tarn").c_str());
    }

    bool working_folder_empty() const { return fs::is_empty(root / "work"); }

    fs::path root;

  private:
    struct Saved {
        const char *name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved_;
    ScratchFolder folder_;
};

TEST_F(PlacesTest, TheWorkingFoldersRomKeepsEverythingThere) {
    file_put("vzrom.v20", system_rom(false, 0x33));
    places_choose();
    EXPECT_EQ(places.mode, PLACES_WORKING_FOLDER);
    EXPECT_STREQ(places.config_path, "tarn.cfg");
    config_load();
    EXPECT_TRUE(fs::exists("tarn.cfg"));
    EXPECT_FALSE(fs::exists(root / "home"));
    char path[PLACES_PATH_SIZE];
    // Names are used as they stand, relative to the working folder.
    ASSERT_TRUE(places_rom_path(PLACES_SYSTEM_ROM, "vzrom.v20", false, path));
    EXPECT_STREQ(path, "vzrom.v20");
    ASSERT_TRUE(places_rom_path(PLACES_DOS_ROM, "missing.rom", false, path));
    EXPECT_STREQ(path, "missing.rom");
}

TEST_F(PlacesTest, InstalledSettingsLiveInTheUsersConfigurationFolder) {
    struct Case {
        const char *xdg_config; // nullptr: not set
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, (root / "home/.config/tarn/tarn.cfg").string()},
        {"", (root / "home/.config/tarn/tarn.cfg").string()},
        // A relative folder is ignored, as the desktop's conventions say.
        {"relative/config", (root / "home/.config/tarn/tarn.cfg").string()},
        {"/ROOT/xdg-config", (root / "xdg-config/tarn/tarn.cfg").string()},
    };
    for (const Case &c : cases) {
        fs::remove_all(root / "home");
        fs::remove_all(root / "xdg-config");
        std::string value = c.xdg_config ? c.xdg_config : "";
        if (value.rfind("/ROOT", 0) == 0) value = root.string() + value.substr(5);
        if (c.xdg_config)
            setenv("XDG_CONFIG_HOME", value.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        places_choose();
        EXPECT_EQ(places.mode, PLACES_INSTALLED);
        EXPECT_EQ(std::string(places.config_path), c.expected) << value;
        config_load();
        ASSERT_TRUE(fs::exists(c.expected)) << value;
        EXPECT_EQ(fs::file_size(c.expected), sizeof(MachineConfig));
        // The folder made for it is the user's own.
        struct stat info;
        ASSERT_EQ(stat(fs::path(c.expected).parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_TRUE(working_folder_empty()) << value;
    }
}

TEST_F(PlacesTest, SavedSettingsGoBackToTheFileTheyCameFrom) {
    places_choose();
    config_load();
    config_apply_keyword("VZ300");
    config_save();
    std::memset(&config, 0, sizeof config);
    config_load();
    EXPECT_EQ(config.model, 1);
    EXPECT_TRUE(working_folder_empty());
}

TEST_F(PlacesTest, PeekingReadsWithoutCreating) {
    places_choose();
    config_peek();
    EXPECT_EQ(config.memory_top, 0xFFFF); // the defaults, in memory only
    EXPECT_FALSE(fs::exists(places.config_path));
}

TEST_F(PlacesTest, InstalledRomsComeFromTheUsersFolderThenTheFreeOnes) {
    places_choose();
    install_free_roms();
    const std::string data = (root / "home/.local/share/tarn").string();
    EXPECT_EQ(std::string(places.user_data), data);
    file_put(root / "home/.local/share/tarn/own.rom", system_rom(false, 0x44));
    file_put(root / "elsewhere/abs.rom", system_rom(false, 0x55));
    fs::create_directories(root / "home/.local/share/tarn/folder.rom");
    const std::string free_rom = places.installed_data + std::string("/") + PLACES_FREE_ROM;
    const std::string free_dos = places.installed_data + std::string("/") + PLACES_FREE_DOS;
    const std::string absolute = (root / "elsewhere/abs.rom").string();
    struct Case {
        PlacesRom rom;
        std::string name;
        bool free_system_rom;
        std::string expected; // "" for none
    };
    const Case cases[] = {
        {PLACES_SYSTEM_ROM, "own.rom", false, data + "/own.rom"},
        {PLACES_SYSTEM_ROM, "vzrom.v20", false, free_rom},
        {PLACES_SYSTEM_ROM, absolute, false, absolute},
        {PLACES_SYSTEM_ROM, (root / "elsewhere/none.rom").string(), false, free_rom},
        {PLACES_SYSTEM_ROM, "folder.rom", false, free_rom},
        {PLACES_SYSTEM_ROM, "", false, free_rom},
        {PLACES_DOS_ROM, "own.rom", false, data + "/own.rom"},
        {PLACES_DOS_ROM, "vzdos.rom", true, free_dos},
        // The free DOS works only with the free system ROM.
        {PLACES_DOS_ROM, "vzdos.rom", false, ""},
    };
    for (const Case &c : cases) {
        char path[PLACES_PATH_SIZE];
        const bool found = places_rom_path(c.rom, c.name.c_str(), c.free_system_rom, path);
        EXPECT_EQ(found, !c.expected.empty()) << c.name;
        if (found) {
            EXPECT_EQ(std::string(path), c.expected) << c.name;
        }
    }
    // Not installed beside the program: nothing stands in.
    places.installed_data[0] = '\0';
    char path[PLACES_PATH_SIZE];
    EXPECT_FALSE(places_rom_path(PLACES_SYSTEM_ROM, "vzrom.v20", false, path));
}

TEST_F(PlacesTest, TheResetLoadsTheRomsFoundAndSaysWhoseTheyAre) {
    places_choose();
    install_free_roms();
    config_load();
    system_roms_load();
    EXPECT_EQ(system_rom_missing, 0);
    EXPECT_EQ(main_memory.bytes[0x0000], 0x11);
    EXPECT_EQ(main_memory.bytes[0x4000], 0x22); // the free DOS came with the free ROM
    EXPECT_TRUE(system_rom_in_use.found && system_rom_in_use.free);
    EXPECT_TRUE(dos_rom_in_use.found && dos_rom_in_use.free);

    // The user's own ROM: no free DOS beside it.
    file_put(root / "home/.local/share/tarn/vzrom.v20", system_rom(false, 0x66));
    system_roms_load();
    EXPECT_EQ(main_memory.bytes[0x0000], 0x66);
    EXPECT_EQ(main_memory.bytes[0x4000], 0x7F);
    EXPECT_TRUE(system_rom_in_use.found);
    EXPECT_FALSE(system_rom_in_use.free);
    EXPECT_FALSE(dos_rom_in_use.found);

    // ... and the user's own DOS is loaded with it.
    file_put(root / "home/.local/share/tarn/vzdos.rom", std::vector<uint8_t>(8192, 0x77));
    RomInUse found_system, found_dos;
    system_roms_find(found_system, found_dos);
    system_roms_load();
    EXPECT_EQ(main_memory.bytes[0x4000], 0x77);
    EXPECT_TRUE(dos_rom_in_use.found);
    EXPECT_FALSE(dos_rom_in_use.free);
    // Finding names what the load then used.
    EXPECT_STREQ(found_system.path, system_rom_in_use.path);
    EXPECT_STREQ(found_dos.path, dos_rom_in_use.path);
    EXPECT_TRUE(working_folder_empty());
}

TEST(RomIsFree, TheFreeRomIsKnownByItsWords) {
    std::vector<uint8_t> image(0x4000, 0xFF);
    EXPECT_FALSE(rom_is_free(image.data(), image.size()));
    std::memcpy(&image[0x4000 - 13], "TARN FREE ROM", 13); // at the very end
    EXPECT_TRUE(rom_is_free(image.data(), image.size()));
    EXPECT_FALSE(rom_is_free(image.data(), image.size() - 1)); // cut short: not all there
}

} // namespace
