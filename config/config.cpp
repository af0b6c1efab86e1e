// The settings record, its file and its keywords.
#include "config/config.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "config/places.h"
#include "machine/memory.h"
#include "shell/sound_ring.h"

// The file is the record's raw image, fields little-endian.
static_assert(std::endian::native == std::endian::little);

MachineConfig config;

namespace {

struct IntKeyword {
    const char *keyword;
    int32_t MachineConfig::*field;
    int32_t value;
};

struct ByteKeyword {
    const char *keyword;
    uint8_t MachineConfig::*field;
    uint8_t value;
};

constexpr IntKeyword int_keywords[] = {
    {"VZ200", &MachineConfig::model, 0},
    {"VZ300", &MachineConfig::model, 1},
    {"PAL", &MachineConfig::tv_standard, 0},
    {"NTSC", &MachineConfig::tv_standard, 1},
    {"8K", &MachineConfig::memory_top, 0x8FFF},
    {"18K", &MachineConfig::memory_top, 0xB7FF},
    {"24K", &MachineConfig::memory_top, 0xCFFF},
    {"34K", &MachineConfig::memory_top, 0xFFFF},
    {"EFFECTS_ON", &MachineConfig::effects, 1},
    {"EFFECTS_OFF", &MachineConfig::effects, 0},
    {"NONE", &MachineConfig::extended_gfx, 0},
    {"AUSTRALIAN", &MachineConfig::extended_gfx, 1},
    {"GERMAN", &MachineConfig::extended_gfx, 2},
    {"WRITE_TO_ROM_ENABLED", &MachineConfig::write_to_rom, 1},
    {"WRITE_TO_ROM_DISABLED", &MachineConfig::write_to_rom, 0},
    {"WRITE_TO_CARTRIDGE_ENABLED", &MachineConfig::write_to_cartridge, 1},
    {"WRITE_TO_CARTRIDGE_DISABLED", &MachineConfig::write_to_cartridge, 0},
};

constexpr ByteKeyword byte_keywords[] = {
    {"NORMAL", &MachineConfig::frame_rate_normal, 1},
    {"MAXIMUM", &MachineConfig::frame_rate_normal, 0},
    {"CASSETTE_AUDIO_ON", &MachineConfig::cassette_audio, 1},
    {"CASSETTE_AUDIO_OFF", &MachineConfig::cassette_audio, 0},
    {"DISK_AUDIO_ON", &MachineConfig::disk_audio, 1},
    {"DISK_AUDIO_OFF", &MachineConfig::disk_audio, 0},
    {"JOYSTICKS_DISABLED", &MachineConfig::joystick_mode, 0},
    {"JOYSTICKS_ENABLED", &MachineConfig::joystick_mode, 1},
    {"CURSOR_KEYS", &MachineConfig::joystick_mode, 2},
};

void set_name(char (&field)[CONFIG_FILE_NAME_SIZE], const char *name) {
    // Only the name and its NUL: the rest of the field keeps what it held.
    std::memcpy(field, name, std::strlen(name) + 1);
}

void defaults_set(MachineConfig &record) {
    record.model = 0;
    record.tv_standard = 0;
    record.extended_gfx = 1;
    record.effects = 0;
    record.dos_rom_enabled = 1;
    record.ports_20_enabled = 1;
    record.write_to_rom = 0;
    record.write_to_cartridge = 0;
    record.memory_top = 0xFFFF;
    record.frame_rate_normal = 1;
    record.cassette_audio = 1;
    record.disk_audio = 1;
    set_name(record.rom_file, "vzrom.v20");
    set_name(record.dos_rom_file, "vzdos.rom");
    record.joystick_mode = 0;
}

// Where each field lies in the file, for a file too short to hold them all.
struct FieldSpan {
    size_t offset;
    size_t size;
};

#define CONFIG_FIELD_SPAN(field)                                                                   \
    { offsetof(MachineConfig, field), sizeof(MachineConfig::field) }

constexpr FieldSpan field_spans[] = {
    CONFIG_FIELD_SPAN(model),
    CONFIG_FIELD_SPAN(cpu_mhz),
    CONFIG_FIELD_SPAN(tv_standard),
    CONFIG_FIELD_SPAN(extended_gfx),
    CONFIG_FIELD_SPAN(effects),
    CONFIG_FIELD_SPAN(dos_rom_enabled),
    CONFIG_FIELD_SPAN(ports_20_enabled),
    CONFIG_FIELD_SPAN(write_to_rom),
    CONFIG_FIELD_SPAN(write_to_cartridge),
    CONFIG_FIELD_SPAN(memory_top),
    CONFIG_FIELD_SPAN(frame_rate_normal),
    CONFIG_FIELD_SPAN(cassette_audio),
    CONFIG_FIELD_SPAN(disk_audio),
    CONFIG_FIELD_SPAN(rom_file),
    CONFIG_FIELD_SPAN(dos_rom_file),
    CONFIG_FIELD_SPAN(joystick_mode),
};

#undef CONFIG_FIELD_SPAN

constexpr bool field_spans_cover_the_record() {
    size_t next = 0;
    for (const FieldSpan &span : field_spans) {
        if (span.offset != next) return false;
        next += span.size;
    }
    return next == sizeof(MachineConfig);
}
static_assert(field_spans_cover_the_record());

// A whole record is taken as it stands. A shorter file (cut off, say) sets
// only the fields it holds completely; the others take their defaults, so
// that the machine still works, and one line says so.
void record_read(FILE *file) {
    uint8_t bytes[sizeof(MachineConfig)];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    if (got == sizeof bytes) {
        std::memcpy(&config, bytes, sizeof bytes);
    } else {
        MachineConfig record = {};
        defaults_set(record);
        for (const FieldSpan &span : field_spans)
            if (span.offset + span.size <= got)
                std::memcpy(reinterpret_cast<uint8_t *>(&record) + span.offset, bytes + span.offset,
                            span.size);
        config = record;
        std::fprintf(stderr,
                     "%s: only %zu of %zu bytes; the missing settings take their defaults "
                     "(SAVE CONFIG in the menu writes the whole record)\n",
                     places.config_path, got, sizeof bytes);
    }
    // A hand-edited name may fill its field; every reader relies on the NUL.
    config.rom_file[CONFIG_FILE_NAME_SIZE - 1] = '\0';
    config.dos_rom_file[CONFIG_FILE_NAME_SIZE - 1] = '\0';
    memory_map_update();
}

bool record_write(FILE *file) {
    return std::fwrite(&config, 1, sizeof config, file) == sizeof config;
}

bool record_create() {
    // Installed, the user's configuration folder may not be there yet.
    if (places.mode == PLACES_INSTALLED && places_make_parents(places.config_path) != 0)
        return false;
    FILE *file = std::fopen(places.config_path, "wb");
    if (!file) return false;
    record_write(file);
    std::fclose(file);
    return true;
}

FILE *record_open() {
    // Installed without a home folder there is no place for the file.
    if (!places.config_path[0]) return nullptr;
    return std::fopen(places.config_path, "r+b");
}

} // namespace

void config_load() {
    FILE *file = record_open();
    if (file) {
        record_read(file);
        std::fclose(file);
        return;
    }
    defaults_set(config);
    if (places.config_path[0]) record_create();
    file = record_open();
    if (!file) return;
    record_read(file);
    std::fclose(file);
}

void config_peek() {
    FILE *file = places.config_path[0] ? std::fopen(places.config_path, "rb") : nullptr;
    if (!file) {
        defaults_set(config);
        return;
    }
    record_read(file);
    std::fclose(file);
}

void config_save() {
    FILE *file = record_open();
    if (!file) {
        if (!places.config_path[0] || !record_create()) return;
        file = record_open();
        if (!file) return;
    }
    // Over a longer file only the record's own bytes change.
    std::fseek(file, 0, SEEK_SET);
    record_write(file);
    std::fclose(file);
}

void config_apply_keyword(const char *keyword) {
    if (!keyword) return;
    for (const IntKeyword &entry : int_keywords) {
        if (std::strcmp(keyword, entry.keyword) == 0) {
            memory_setting_set(entry.field, entry.value); // the memory map follows at once
            return;
        }
    }
    for (const ByteKeyword &entry : byte_keywords) {
        if (std::strcmp(keyword, entry.keyword) == 0) {
            config.*entry.field = entry.value;
            return;
        }
    }
    // Session switches outside the record; "4MB" has no setting of its own.
    if (std::strcmp(keyword, "SOUND_OFF") == 0)
        sound_muted = 1;
    else if (std::strcmp(keyword, "SOUND_ON") == 0)
        sound_muted = 0;
}
