/*
 * Runs a modal loop that draws the listing, polls the host and acts on four keys until a file is
 * picked or the user leaves. The listing belongs to a local view, and every return closes it
 * first. Entering a directory replaces the listing and starts again at its top. browser_key_state
 * makes a held key act once rather than on every pass.
 */
#include "ui/browser.h"
#include "shell/framebuffer.h"
#include "shell/host.h"
#include "ui/menu_text.h"
#include "ui/ui_input.h"
#include <cstring>

int browser_key_state;

namespace {

constexpr const char *BAR = "                                        "; // 40 spaces
constexpr const char *HIGHLIGHT = "                    ";               // 20 spaces

// The selected entry is top + cursor: top is the first entry shown and cursor a screen row from 0
// to BROWSER_ROWS - 1.
struct BrowserView {
    DirListing listing;
    int top;
    int cursor;
};

void browser_draw(const BrowserView &view, const char *title) {
    menu_clear_screen();
    menu_draw_text(0, 0, BAR, MENU_DARK_GREEN, MENU_GREEN);
    menu_draw_text(16, 0, title, MENU_DARK_GREEN, MENU_GREEN);
    for (int row = 0; row < BROWSER_ROWS && view.top + row < view.listing.count; row++) {
        const DirEntry &entry = view.listing.entries[view.top + row];
        if (row == view.cursor) {
            menu_draw_text(0, row + 3, HIGHLIGHT, MENU_DARK_GREEN, MENU_GREEN);
            menu_draw_text(0, row + 3, entry.name, MENU_DARK_GREEN, MENU_GREEN);
        } else {
            menu_draw_text(0, row + 3, entry.name, MENU_GREEN, MENU_DARK_GREEN);
        }
        if (entry.is_dir) menu_draw_text(30, row + 3, "<DIR>", MENU_GREEN, MENU_DARK_GREEN);
    }
    menu_draw_text(0, 19, BAR, MENU_DARK_GREEN, MENU_GREEN);
    menu_draw_text(0, 19, view.listing.path, MENU_DARK_GREEN, MENU_GREEN);
}

// Tells whether a key is newly pressed, and records it as the last one to act. Since the state
// outlives a directory change, a Return still held down does not also open the first entry of the
// new listing.
bool browser_key_acts(int scancode) {
    if (!ui_key_held(scancode) || browser_key_state == scancode) return false;
    browser_key_state = scancode;
    return true;
}

void browser_list(BrowserView &view, const char *path) {
    dir_listing_open_sorted(&view.listing, path);
    view.top = 0;
    view.cursor = 0;
}

} // namespace

bool browser_choose_file(char *dir_out, char *name_out, const char *title) {
    // Zeroed because opening a listing first frees the old entries pointer, which must be null
    // here.
    BrowserView view = {};
    browser_list(view, ".");
    for (;;) {
        browser_draw(view, title);
        // A quit request does not end the browser; a close does, without a pick.
        if (ui_poll_event() == UI_EVENT_CLOSE) {
            dir_listing_close(&view.listing);
            return false;
        }
        bool leaving = false;
        if (browser_key_acts(UI_KEY_ESCAPE)) {
            menu_clear_screen();
            leaving = true;
        }
        if (browser_key_acts(UI_KEY_DOWN) && view.top + view.cursor < view.listing.count - 1) {
            // At the bottom row the window scrolls instead: with top 0 and cursor 15, Down gives
            // top 1 and cursor 15, which selects entry 16.
            if (++view.cursor == BROWSER_ROWS) {
                view.top++;
                view.cursor = BROWSER_ROWS - 1;
            }
        }
        if (browser_key_acts(UI_KEY_UP)) {
            if (view.cursor > 0)
                view.cursor--;
            else if (view.top > 0)
                view.top--;
        }
        // An empty listing (a failed one) has nothing to choose.
        if (browser_key_acts(UI_KEY_RETURN) && view.top + view.cursor < view.listing.count) {
            const DirEntry &entry = view.listing.entries[view.top + view.cursor];
            if (!entry.is_dir) {
                memcpy(dir_out, view.listing.path, strlen(view.listing.path) + 1);
                memcpy(name_out, entry.name, strlen(entry.name) + 1);
                host_present(framebuffer.pixels);
                dir_listing_close(&view.listing);
                return true;
            }
            char next[DIR_PATH_MAX + 1];
            // entry points into the listing's allocation, so its path is copied out before the
            // close frees it.
            memcpy(next, entry.path, strlen(entry.path) + 1);
            dir_listing_close(&view.listing);
            browser_list(view, next);
        }
        // Only when all four keys are up can the same key act again.
        if (!ui_key_held(UI_KEY_ESCAPE) && !ui_key_held(UI_KEY_DOWN) && !ui_key_held(UI_KEY_UP) &&
            !ui_key_held(UI_KEY_RETURN))
            browser_key_state = 0;
        host_present_changed(framebuffer.pixels);
        if (leaving) {
            dir_listing_close(&view.listing);
            return false;
        }
    }
}
