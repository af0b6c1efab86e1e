// The one settings record, persisted raw as "tarn.cfg" (in the working folder,
// or in the user's configuration folder when installed: see config/places.h).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int CONFIG_FILE_NAME_SIZE = 512;
constexpr const char *CONFIG_FILE = "tarn.cfg";

struct MachineConfig {
    int32_t model;            // 0 VZ200, otherwise VZ300
    float cpu_mhz;            // written by each reset, read by nothing
    int32_t tv_standard;      // 0 PAL, otherwise NTSC
    int32_t extended_gfx;     // 0 none, 1 Australian, 2 German
    int32_t effects;          // 1 = snow on video writes
    int32_t dos_rom_enabled;  // 1 = load the DOS ROM at reset
    int32_t ports_20_enabled; // 1 = ports 0x20-0x2F read 0x80
    int32_t write_to_rom;     // 1 = 0x0000-0x3FFF writable
    int32_t write_to_cartridge; // 1 = 0x4000-0x67FF writable
    int32_t memory_top;       // 0x8FFF, 0xB7FF, 0xCFFF or 0xFFFF
    uint8_t frame_rate_normal; // nonzero = 50 frames a second
    uint8_t cassette_audio;
    uint8_t disk_audio;
    char rom_file[CONFIG_FILE_NAME_SIZE];
    char dos_rom_file[CONFIG_FILE_NAME_SIZE];
    uint8_t joystick_mode;    // 0 off, 1 game controllers, 2 cursor keys; others read as 0
};

static_assert(sizeof(MachineConfig) == 1068);
static_assert(offsetof(MachineConfig, cpu_mhz) == 4);
static_assert(offsetof(MachineConfig, memory_top) == 36);
static_assert(offsetof(MachineConfig, frame_rate_normal) == 40);
static_assert(offsetof(MachineConfig, disk_audio) == 42);
static_assert(offsetof(MachineConfig, rom_file) == 43);
static_assert(offsetof(MachineConfig, dos_rom_file) == 555);
static_assert(offsetof(MachineConfig, joystick_mode) == 1067);

extern MachineConfig config;

void config_load();
// As config_load, but a missing file is not created: the defaults stay in
// memory and nothing is written.
void config_peek();
void config_save();
void config_apply_keyword(const char *keyword);
