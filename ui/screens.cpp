/*
 * Draws full-screen pages and holds them until the user leaves. A page clears the grid, writes its
 * title and lines into the framebuffer, then presents it once and waits. Since nothing is redrawn
 * during the wait, the config page shows the values from the moment it opened. A close ends only
 * the wait here; ui_close_seen carries it on to menu_run.
 */
#include "ui/screens.h"
#include "config/config.h"
#include "joystick/joystick_ports.h"
#include "media/images.h"
#include "shell/framebuffer.h"
#include "shell/host.h"
#include "ui/menu_text.h"
#include "ui/ui_input.h"

namespace {

// The spaces go first so that the whole top row becomes a bar in swapped colours; the title is
// then written over it.
void screen_frame(int title_col, const char *title) {
    menu_clear_screen();
    menu_draw_text(0, 0, "                                        ", MENU_DARK_GREEN, MENU_GREEN);
    menu_draw_text(title_col, 0, title, MENU_DARK_GREEN, MENU_GREEN);
}

void screen_line(int col, int row, const char *text) {
    menu_draw_text(col, row, text, MENU_GREEN, MENU_DARK_GREEN);
}

void screen_show() {
    host_present(framebuffer.pixels);
    screen_wait_escape();
}

// Only these four exact addresses have a word. 0xB7FF gives "18K"; any other value leaves the
// field blank.
const char *config_memory_word(int32_t memory_top) {
    switch (memory_top) {
    case 0x8FFF: return "8K";
    case 0xB7FF: return "18K";
    case 0xCFFF: return "24K";
    case 0xFFFF: return "34K";
    default: return "";
    }
}

// Whose ROM the last reset loaded: the project's free one or the user's own.
// The free DOS is known only where it was installed; another DOS file may be
// a copy of it, so it is only said to be loaded.
const char *rom_word(const RomInUse &rom, const char *other) {
    // The found test comes first, so the free flag counts only for a ROM that was loaded.
    if (!rom.found) return "NONE";
    return rom.free ? "FREE" : other;
}

// The range check keeps an unexpected setting from indexing past the words: with three words, 1
// gives the second and 3 gives an empty text.
const char *config_word(int32_t value, const char *const *words, int count) {
    return value >= 0 && value < count ? words[value] : "";
}

} // namespace

// A close ends the wait at once; the menu then ends the program. The picture
// is shown again if the window lost it meanwhile.
void screen_wait_escape() {
    // Polls before testing the key, so at least one event is taken before Escape can count.
    do {
        if (ui_poll_event() == UI_EVENT_CLOSE) return;
        host_present_if_damaged(framebuffer.pixels);
    } while (!ui_key_held(UI_KEY_ESCAPE));
    // The second wait lets the press end here. Otherwise the menu would find Escape still held,
    // with Return as the last key that acted, and close as well.
    for (;;) {
        const UiEvent event = ui_poll_event();
        if (event == UI_EVENT_KEYUP || event == UI_EVENT_CLOSE) return;
        host_present_if_damaged(framebuffer.pixels);
    }
}

void screen_display_config() {
    static const char *const models[] = {"VZ200", "VZ300"};
    static const char *const off_on[] = {"OFF", "ON"};
    static const char *const graphics[] = {"NONE", "AUSTRALIAN", "GERMAN"};
    static const char *const joystick_modes[] = {"DISABLED", "ENABLED", "CURSOR KEYS"};
    screen_frame(16, "CONFIG");
    screen_line(5, 3, "MODEL        : ");
    // Values start in column 25, clear of the longest caption.
    screen_line(25, 3, config_word(config.model, models, 2));
    screen_line(5, 4, "MEMORY       : ");
    screen_line(25, 4, config_memory_word(config.memory_top));
    screen_line(5, 5, "6847 EFFECTS : ");
    screen_line(25, 5, config_word(config.effects, off_on, 2));
    screen_line(5, 6, "FRAME RATE   : ");
    screen_line(25, 6, config.frame_rate_normal ? "NORMAL" : "MAXIMUM");
    screen_line(5, 7, "CASSETTE AUDIO : ");
    screen_line(25, 7, config.cassette_audio ? "ON" : "OFF");
    screen_line(5, 8, "DISK AUDIO : ");
    screen_line(25, 8, config.disk_audio ? "ON" : "OFF");
    screen_line(5, 9, "EXTENDED GFX : ");
    screen_line(25, 9, config_word(config.extended_gfx, graphics, 3));
    screen_line(5, 10, "JOYSTICKS    : ");
    // The words are indexed by the mode's number, so their order must follow it: 0, 1, 2.
    screen_line(25, 10, config_word(joystick_mode(), joystick_modes, 3));
    screen_line(5, 12, "SYSTEM ROM   : ");
    screen_line(25, 12, rom_word(system_rom_in_use, "YOUR OWN"));
    screen_line(5, 13, "DOS ROM      : ");
    // Only the value 1 counts as enabled; anything else shows "OFF" without looking at the loaded
    // ROM.
    screen_line(25, 13, config.dos_rom_enabled == 1 ? rom_word(dos_rom_in_use, "LOADED") : "OFF");
    screen_show();
}

void screen_about() {
    screen_frame(16, "ABOUT");
    screen_line(10, 1, "    *** TARN ***    ");
    screen_line(10, 3, "VZ200/VZ300 EMULATOR");
    screen_line(10, 4, "BY THE TARN PROJECT ");
    screen_line(10, 6, "     CREDITS        ");
    screen_line(2, 8, "Z80 CORE       - TARN PROJECT");
    screen_line(2, 9, "MC6847 VIDEO   - TARN PROJECT");
    screen_line(2, 10, "DISK AND TAPE  - TARN PROJECT");
    screen_line(2, 11, "SOUND AND MENU - TARN PROJECT");
    screen_line(2, 13, "SPECIAL THANKS TO -   ");
    screen_line(2, 14, "THE VZ200 USER GROUPS");
    screen_line(2, 15, "THE HOMEBREW COMMUNITY");
    screen_line(2, 17, "FOR THEIR CONTRIBUTIONS");
    screen_line(2, 18, "SPANNING 4 DECADES");
    screen_show();
}

// Fixed text: the keys and switches listed here do not follow the code that handles them and must
// be kept in step by hand.
void screen_instructions() {
    screen_frame(13, "INSTRUCTIONS");
    screen_line(5, 3, "USAGE: TARN -F SNAPSHOT.VZ");
    screen_line(5, 4, "            -D DISK.DSK");
    screen_line(5, 5, "            -C CASSETTE.WAV");
    screen_line(5, 7, "<TAB>     MENU");
    screen_line(5, 8, "<F1>      PLAY CASSETTE");
    screen_line(5, 9, "<F2>      RECORD CASSETTE");
    screen_line(5, 10, "<F3>      STOP CASSETTE");
    screen_line(5, 12, "<F5>      SAVE STATE");
    screen_line(5, 13, "<F6>      REWIND (HOLD)");
    screen_line(5, 14, "<F7>      LOAD STATE");
    screen_show();
}
