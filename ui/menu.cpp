/*
 * Runs the menu as a loop that draws a list of labels, polls one event and turns held keys into
 * moves. The current list and highlight live in menu_run; menu_choose changes both through
 * references after looking the label up in the one flat table. Clearing menu_active, here or in an
 * action, ends the loop after that pass.
 */
#include "ui/menu.h"
#include "shell/framebuffer.h"
#include "shell/host.h"
#include "shell/shell_state.h"
#include "ui/menu_text.h"
#include "ui/ui_input.h"
#include <cstring>

int menu_key_state;

// The search spans the whole table, not just the open list, so a label used in two lists would get
// the first entry for both.
const MenuNode *menu_find(const char *label) {
    for (const MenuNode *node = menu_table; node->label; node++)
        if (strcmp(node->label, label) == 0) return node;
    return nullptr;
}

namespace {

void menu_draw_list(const char *const *list, int sel) {
    for (int i = 0; list[i]; i++) {
        const uint8_t fg = i == sel ? MENU_DARK_GREEN : MENU_GREEN;
        const uint8_t bg = i == sel ? MENU_GREEN : MENU_DARK_GREEN;
        menu_draw_text(10, i + 3, "            ", fg, bg);
        menu_draw_text(13, i + 3, list[i], fg, bg);
    }
}

// Needs at least one label: the test starts at index 1, past the terminator of an empty list.
int menu_last_index(const char *const *list) {
    int last = 0;
    while (list[last + 1]) last++;
    return last;
}

// A key acts once per press: only while held and not the key that acted last.
bool menu_key_acts(int scancode) {
    if (!ui_key_held(scancode) || menu_key_state == scancode) return false;
    menu_key_state = scancode;
    return true;
}

void menu_choose(const char *const *&list, int &sel) {
    const MenuNode *node = menu_find(list[sel]);
    sel = 0;
    if (!node) return;
    if (node->children) {
        menu_clear_screen();
        list = node->children;
        return;
    }
    // The action runs before the clear because it may draw a page of its own over the menu.
    node->action();
    menu_clear_screen();
    list = menu_top_level;
}

} // namespace

void menu_run() {
    ui_close_seen = false;
    menu_clear_screen();
    // An Escape still held from before must not act.
    menu_key_state = UI_KEY_ESCAPE;
    if (!menu_active) return;
    const char *const *list = menu_top_level;
    int sel = 0;
    for (;;) {
        menu_draw_list(list, sel);
        const UiEvent event = ui_poll_event();
        if (menu_key_acts(UI_KEY_ESCAPE)) {
            menu_clear_screen();
            menu_active = 0;
        }
        if (menu_key_acts(UI_KEY_DOWN)) {
            const int last = menu_last_index(list);
            // Stops at the last item instead of wrapping to the top.
            sel = sel + 1 < last ? sel + 1 : last;
        }
        if (menu_key_acts(UI_KEY_UP)) sel = sel - 1 > 0 ? sel - 1 : 0;
        if (menu_key_acts(UI_KEY_RETURN))
            menu_choose(list, sel);
        else if (ui_key_held(UI_KEY_RETURN) && menu_key_state == UI_KEY_RETURN)
            sel = 0;
        if (!ui_key_held(UI_KEY_ESCAPE) && !ui_key_held(UI_KEY_DOWN) && !ui_key_held(UI_KEY_UP) &&
            !ui_key_held(UI_KEY_RETURN))
            menu_key_state = 0;
        if (event == UI_EVENT_QUIT) return;
        // Closed here or inside a screen or the browser: the program ends.
        if (ui_close_seen) {
            emulator_running = 0;
            menu_active = 0;
            return;
        }
        host_present_changed(framebuffer.pixels);
        if (!menu_active) return;
    }
}
