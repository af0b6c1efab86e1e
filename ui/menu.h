// The on-screen menu opened with Tab.
#pragma once

// One entry of the menu tree: a submenu (children) or a leaf (action), never both.
struct MenuNode {
    const char *label;
    const char *const *children; // NULL-terminated labels, or nullptr
    void (*action)();            // or nullptr
};

// Ends with an entry whose label is nullptr.
extern const MenuNode menu_table[];
extern const char *const menu_top_level[];

// The key that last acted (a scancode), or 0; kept from one call to the next.
extern int menu_key_state;

// The first entry whose label equals the text exactly, or nullptr.
const MenuNode *menu_find(const char *label);

// Keeps control until the menu is closed, or returns at once on a quit request.
void menu_run();
