// One directory's entries, sorted directories first, for the file browser.
#pragma once

constexpr int DIR_PATH_MAX = 259; // characters, without the NUL
constexpr int DIR_NAME_MAX = 255;

struct DirEntry {
    char path[DIR_PATH_MAX + 1]; // the listing's path, "/", name
    char name[DIR_NAME_MAX + 1];
    bool is_dir;
};

struct DirListing {
    char path[DIR_PATH_MAX + 1]; // empty after a failed listing
    DirEntry *entries;           // one allocation, owned by the listing
    int count;
};

// A zip archive of several loadable files lists as a folder: ".." to the
// folder holding it, then its files, whose paths are ARCHIVE:NAME.
// Any failure (directory unreadable, no memory, a name or path too long)
// leaves the listing empty with an empty path. An entry whose status cannot
// be taken is left out.
void dir_listing_open_sorted(DirListing *listing, const char *path);
void dir_listing_close(DirListing *listing);
int dir_entry_compare(const DirEntry *a, const DirEntry *b);
