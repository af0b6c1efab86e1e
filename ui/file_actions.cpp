/*
 * Carries out the menu's file actions. Those that need a file go through menu_open_with_browser,
 * which shows the browser, joins the picked directory and name, and passes the path to the
 * action's callback. Every action ends by clearing menu_active, whether or not a file was picked.
 */
#include "ui/file_actions.h"
#include "media/archive.h"
#include "media/cassette.h"
#include "media/disk.h"
#include "media/disk_archive.h"
#include "media/images.h"
#include "media/printer.h"
#include "media/snapshot.h"
#include "shell/shell_state.h"
#include "ui/browser.h"
#include <cstdio>
#include <string>

// operation is a plain function pointer, so the lambdas passed here cannot capture anything. The
// path it receives is a local buffer, valid only during the call.
void menu_open_with_browser(const char *title, void (*operation)(const char *path)) {
    char dir[DIR_PATH_MAX + 1];
    char name[DIR_NAME_MAX + 1];
    if (browser_choose_file(dir, name, title)) {
        // Both sizes already count a NUL, so the longest join, 259 + 1 + 255 characters, fits with
        // its terminator.
        char path[sizeof dir + 1 + sizeof name];
        // A file chosen inside an archive is ARCHIVE:NAME.
        snprintf(path, sizeof path, archive_is_zip(dir) ? "%s:%s" : "%s/%s", dir, name);
        operation(path);
    }
    menu_active = 0;
}

// A snapshot that cannot be opened leaves the running machine as it was;
// only the command line's load ends the process.
void menu_action_load_vz() {
    menu_open_with_browser("LOAD VZ", [](const char *path) {
        std::string file, archive;
        if (archive_resolve(path, file, archive))
            snapshot_load_file(file.c_str(), SNAPSHOT_WHILE_RUNNING);
    });
}

void menu_action_mount_disk() {
    // Drives are numbered from 0 here, so the action titled "MOUNT DRIVE 2" passes 1.
    menu_open_with_browser("MOUNT DISK", [](const char *path) { disk_mount_any(0, path); });
}

void menu_action_mount_disk2() {
    menu_open_with_browser("MOUNT DRIVE 2", [](const char *path) { disk_mount_any(1, path); });
}

void menu_action_unmount_disk() {
    // Acts on index 0, the one menu_action_mount_disk fills, and needs no browser.
    disk_unmount(0);
    menu_active = 0;
}

void menu_action_eject_cassette() {
    cassette_eject();
    menu_active = 0;
}

void menu_action_load_cassette() {
    menu_open_with_browser("LOAD CASSETTE", [](const char *path) {
        std::string file, archive;
        // The cassette is set only if the path resolves, and it gets the resolved file rather than
        // the ARCHIVE:NAME form.
        if (archive_resolve(path, file, archive)) cassette_set_file(file.c_str());
    });
}

void menu_action_map_printer() {
    menu_open_with_browser("MAP PRINTER", [](const char *path) { printer_open(path); });
}

void menu_action_load_rom() {
    menu_open_with_browser("LOAD ROM", [](const char *path) { image_load(0x0000, path); });
}

void menu_action_load_cartridge() {
    menu_open_with_browser("LOAD CARTRIDGE", [](const char *path) { image_load(0x4000, path); });
}

void menu_action_load_font() {
    menu_open_with_browser("LOAD FONT", [](const char *path) { font_load(path); });
}
