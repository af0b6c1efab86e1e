// The menu tree: lists name their items by label, leaves carry their action.
#include "config/config.h"
#include "machine/reset.h"
#include "shell/shell_state.h"
#include "state/state_session.h"
#include "ui/file_actions.h"
#include "ui/menu.h"
#include "ui/screens.h"

#include <cstdio>

// Labels double as lookup keys: menu_find compares them with the table exactly, so a spelling
// changed here must change there too. The closing nullptr stops both the drawing and the search
// for the last index. The highlight starts at FILE, index 0, and five presses of Down reach QUIT,
// index 5.
const char *const menu_top_level[] = {"FILE", "OPTIONS", "UTILS", "HELP", "RESET", "QUIT", nullptr};

namespace {

// Mixes both kinds of entry: DISK and CASSETTE open a further list, while the others run an action
// and bring the menu back to the top level.
const char *const file_list[] = {"LOAD VZ",  "DISK",           "CASSETTE",  "PRINTER",
                                 "LOAD ROM", "LOAD CARTRIDGE", "LOAD FONT", nullptr};
// Reached through UTILS, then STATES. The 13 labels take grid rows 3 to 15, inside the 20 rows;
// text on a row past the grid would not be drawn.
const char *const states_list[] = {"SAVE STATE",
                                   "LOAD STATE",
                                   "SLOT 1",
                                   "SLOT 2",
                                   "SLOT 3",
                                   "SLOT 4",
                                   "SLOT 5",
                                   "SLOT 6",
                                   "SLOT 7",
                                   "SLOT 8",
                                   "SLOT 9",
                                   "REWIND 10 SECONDS",
                                   "REWIND 30 SECONDS",
                                   nullptr};
// The second drive is mounted for the run only, as --disk2 does.
const char *const disk_list[] = {"MOUNT", "UNMOUNT", "MOUNT DRIVE 2", nullptr};
// "STOP" has no entry: choosing it only moves the highlight to the top.
const char *const cassette_list[] = {"LOAD", "EJECT", "STOP", nullptr};
// Likewise "CARTRIDGE".
const char *const options_list[] = {"MODEL",          "MEMORY",         "6847 EFFECTS",
                                    "FRAMERATE",      "CARTRIDGE",      "JOYSTICKS",
                                    "SPEAKER",        "CASSETTE AUDIO", "DISK AUDIO",
                                    "EXTENDED GFX",   "WRITE TO ROM",   "WRITE TO CARTRIDGE",
                                    "DISPLAY CONFIG", "SAVE CONFIG",    nullptr};
// These labels show more than the keyword they apply: the first one hands over just "VZ200". That
// is why the table gives label and keyword separately.
const char *const model_list[] = {"VZ200 (3.5795 MHZ)", "VZ300 (3.5469 MHZ)", "PAL", "NTSC",
                                  nullptr};
// Here label and keyword are the same text.
const char *const memory_list[] = {"8K", "18K", "24K", "34K", "4MB", nullptr};
// The setting's name is part of the label because the lookup is flat. A bare "ON" in several lists
// would run the same first match for all of them.
const char *const effects_list[] = {"EFFECTS ON", "EFFECTS OFF", nullptr};
const char *const framerate_list[] = {"NORMAL", "MAXIMUM", nullptr};
// The position in a list carries no value; only the keyword counts. The config page prints mode 0
// as DISABLED, which stands second here.
const char *const joysticks_list[] = {"JOYSTICKS ENABLED", "JOYSTICKS DISABLED", "CURSOR KEYS",
                                      nullptr};
const char *const speaker_list[] = {"SOUND ON", "SOUND OFF", nullptr};
// "CASSETTE AUDIO" and "CASSETTE" are separate entries; they stay apart because whole labels are
// compared, not prefixes.
const char *const cassette_audio_list[] = {"CASSETTE AUDIO ON", "CASSETTE AUDIO OFF", nullptr};
const char *const disk_audio_list[] = {"DISK AUDIO ON", "DISK AUDIO OFF", nullptr};
// "NONE" is taken by this setting: another list using the same label would change the extended
// graphics instead.
const char *const extended_gfx_list[] = {"NONE", "AUSTRALIAN", "GERMAN", nullptr};
const char *const write_rom_list[] = {"WRITE TO ROM ENABLED", "WRITE TO ROM DISABLED", nullptr};
// The longest label has 27 characters. Drawn from column 13 it ends in column 39, the last of the
// grid; one more character would be cut off.
const char *const write_cartridge_list[] = {"WRITE TO CARTRIDGE ENABLED",
                                            "WRITE TO CARTRIDGE DISABLED", nullptr};
const char *const utils_list[] = {"LOAD BITMAP", "STATES", nullptr};
// Both open a page that waits for Escape; afterwards the menu is back at its top level, not in
// this list.
const char *const help_list[] = {"ABOUT", "INSTRUCTIONS", nullptr};

// Clearing menu_active only marks the menu as closed. menu_run still finishes its pass, presents
// the screen once more and then returns.
void menu_action_reset() {
    machine_reset();
    menu_active = 0;
}

// Both flags are needed: menu_active ends the menu loop, and emulator_running tells the program to
// end.
void menu_action_quit() {
    emulator_running = 0;
    menu_active = 0;
}

// Saves the settings as the option leaves have left them; those leaves only apply a keyword, so a
// choice reaches config_save through this entry.
void menu_action_save_config() {
    config_save();
    menu_active = 0;
}

// The state actions are carried out as the frame ends, with the menu closed.
template <StateRequest Request> void menu_action_state() {
    // The request is a template argument because a table action takes no parameters; each instance
    // is a plain function that fits the pointer in MenuNode.
    state_request(Request);
    menu_active = 0;
}

// Choosing a slot makes it current for F5 and F7 and the two entries above.
template <int Slot> void menu_action_slot() {
    // Only the slot number changes here; no state is saved or loaded. The table instantiates slots
    // 1 to 9.
    state_slot = Slot;
    char name[STATE_SLOT_NAME_SIZE];
    state_slot_name(Slot, name);
    printf("Slot %d: %s\n", Slot, name);
    // Flushed so that the line appears at once even when the output is buffered, as it usually is
    // into a pipe or file.
    fflush(stdout);
    menu_active = 0;
}

void menu_action_load_bitmap() {
    menu_active = 0;
}

} // namespace

// Option leaves apply their keyword and leave the menu open.
#define MENU_OPTION(label, keyword)                                                                \
    {                                                                                              \
        label, nullptr, [] { config_apply_keyword(keyword); }                                      \
    }

// The entries are flat; the tree comes from the lists they point to. For slot 3, "UTILS" gives
// utils_list, "STATES" gives states_list, and "SLOT 3" runs menu_action_slot<3>. With labels
// unique, the order matters only for the last entry, whose null label ends the search.
const MenuNode menu_table[] = {
    {"FILE", file_list, nullptr},
    {"OPTIONS", options_list, nullptr},
    {"UTILS", utils_list, nullptr},
    {"HELP", help_list, nullptr},
    {"RESET", nullptr, menu_action_reset},
    {"QUIT", nullptr, menu_action_quit},

    {"LOAD VZ", nullptr, menu_action_load_vz},
    {"DISK", disk_list, nullptr},
    {"CASSETTE", cassette_list, nullptr},
    {"PRINTER", nullptr, menu_action_map_printer},
    {"LOAD ROM", nullptr, menu_action_load_rom},
    {"LOAD CARTRIDGE", nullptr, menu_action_load_cartridge},
    {"LOAD FONT", nullptr, menu_action_load_font},
    {"STATES", states_list, nullptr},
    {"SAVE STATE", nullptr, menu_action_state<STATE_REQUEST_SAVE_SLOT>},
    {"LOAD STATE", nullptr, menu_action_state<STATE_REQUEST_LOAD_SLOT>},
    {"SLOT 1", nullptr, menu_action_slot<1>},
    {"SLOT 2", nullptr, menu_action_slot<2>},
    {"SLOT 3", nullptr, menu_action_slot<3>},
    {"SLOT 4", nullptr, menu_action_slot<4>},
    {"SLOT 5", nullptr, menu_action_slot<5>},
    {"SLOT 6", nullptr, menu_action_slot<6>},
    {"SLOT 7", nullptr, menu_action_slot<7>},
    {"SLOT 8", nullptr, menu_action_slot<8>},
    {"SLOT 9", nullptr, menu_action_slot<9>},
    {"REWIND 10 SECONDS", nullptr, menu_action_state<STATE_REQUEST_REWIND_10>},
    {"REWIND 30 SECONDS", nullptr, menu_action_state<STATE_REQUEST_REWIND_30>},
    {"MOUNT", nullptr, menu_action_mount_disk},
    {"UNMOUNT", nullptr, menu_action_unmount_disk},
    {"MOUNT DRIVE 2", nullptr, menu_action_mount_disk2},
    {"LOAD", nullptr, menu_action_load_cassette},
    {"EJECT", nullptr, menu_action_eject_cassette},

    {"MODEL", model_list, nullptr},
    {"MEMORY", memory_list, nullptr},
    {"6847 EFFECTS", effects_list, nullptr},
    {"FRAMERATE", framerate_list, nullptr},
    {"JOYSTICKS", joysticks_list, nullptr},
    {"SPEAKER", speaker_list, nullptr},
    {"CASSETTE AUDIO", cassette_audio_list, nullptr},
    {"DISK AUDIO", disk_audio_list, nullptr},
    {"EXTENDED GFX", extended_gfx_list, nullptr},
    {"WRITE TO ROM", write_rom_list, nullptr},
    {"WRITE TO CARTRIDGE", write_cartridge_list, nullptr},
    {"DISPLAY CONFIG", nullptr, screen_display_config},
    {"SAVE CONFIG", nullptr, menu_action_save_config},

    MENU_OPTION("VZ200 (3.5795 MHZ)", "VZ200"),
    MENU_OPTION("VZ300 (3.5469 MHZ)", "VZ300"),
    MENU_OPTION("PAL", "PAL"),
    MENU_OPTION("NTSC", "NTSC"),
    MENU_OPTION("8K", "8K"),
    MENU_OPTION("18K", "18K"),
    MENU_OPTION("24K", "24K"),
    MENU_OPTION("34K", "34K"),
    MENU_OPTION("4MB", "4MB"),
    MENU_OPTION("EFFECTS ON", "EFFECTS_ON"),
    MENU_OPTION("EFFECTS OFF", "EFFECTS_OFF"),
    MENU_OPTION("NORMAL", "NORMAL"),
    MENU_OPTION("MAXIMUM", "MAXIMUM"),
    MENU_OPTION("JOYSTICKS ENABLED", "JOYSTICKS_ENABLED"),
    MENU_OPTION("JOYSTICKS DISABLED", "JOYSTICKS_DISABLED"),
    MENU_OPTION("CURSOR KEYS", "CURSOR_KEYS"),
    MENU_OPTION("SOUND ON", "SOUND_ON"),
    MENU_OPTION("SOUND OFF", "SOUND_OFF"),
    MENU_OPTION("CASSETTE AUDIO ON", "CASSETTE_AUDIO_ON"),
    MENU_OPTION("CASSETTE AUDIO OFF", "CASSETTE_AUDIO_OFF"),
    MENU_OPTION("DISK AUDIO ON", "DISK_AUDIO_ON"),
    MENU_OPTION("DISK AUDIO OFF", "DISK_AUDIO_OFF"),
    MENU_OPTION("NONE", "NONE"),
    MENU_OPTION("AUSTRALIAN", "AUSTRALIAN"),
    MENU_OPTION("GERMAN", "GERMAN"),
    MENU_OPTION("WRITE TO ROM ENABLED", "WRITE_TO_ROM_ENABLED"),
    MENU_OPTION("WRITE TO ROM DISABLED", "WRITE_TO_ROM_DISABLED"),
    MENU_OPTION("WRITE TO CARTRIDGE ENABLED", "WRITE_TO_CARTRIDGE_ENABLED"),
    MENU_OPTION("WRITE TO CARTRIDGE DISABLED", "WRITE_TO_CARTRIDGE_DISABLED"),

    {"LOAD BITMAP", nullptr, menu_action_load_bitmap},
    {"ABOUT", nullptr, screen_about},
    {"INSTRUCTIONS", nullptr, screen_instructions},
    {nullptr, nullptr, nullptr},
};
