// The menu leaves that ask the browser for a file and hand its path to a device.
#pragma once

// Runs the browser with the title; on a pick passes "dir/name" to the operation.
// Escape skips the operation. Closes the menu either way.
void menu_open_with_browser(const char *title, void (*operation)(const char *path));

void menu_action_load_vz();
void menu_action_mount_disk();
void menu_action_mount_disk2();
// Closes the first drive's image: the drive is empty.
void menu_action_unmount_disk();
// Takes the tape out of the cassette deck.
void menu_action_eject_cassette();
void menu_action_load_cassette();
void menu_action_map_printer();
void menu_action_load_rom();
void menu_action_load_cartridge();
void menu_action_load_font();
