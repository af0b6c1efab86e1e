/*
 * Builds a listing from either a zip archive or a directory, trying the archive first. A directory
 * is read twice, once to size a single allocation and once to fill it, and is then sorted. Archive
 * entries keep the order archive_list gave them, after the leading "..". Closing returns a listing
 * to its empty state, which is also how the directory failures end.
 */
#include "ui/dir_listing.h"

#include "media/archive.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

void dir_listing_fail(DirListing *listing, DIR *dir) {
    if (dir) closedir(dir);
    dir_listing_close(listing);
}

int dir_entry_compare_qsort(const void *a, const void *b) {
    return dir_entry_compare(static_cast<const DirEntry *>(a), static_cast<const DirEntry *>(b));
}

// A zip archive of several loadable files is shown as a folder of them, with
// ".." back to the folder that holds it; the files' paths are ARCHIVE:NAME.
bool archive_listing(DirListing *listing, const char *path) {
    std::vector<std::string> names;
    std::string why;
    if (!archive_is_zip(path) || !archive_list(path, names, why)) return false;
    listing->entries = static_cast<DirEntry *>(malloc(sizeof(DirEntry) * (names.size() + 1)));
    if (!listing->entries) return true;
    const char *slash = strrchr(path, '/');
    // "games/a.zip" gives "games", "/a.zip" gives "/" and a bare "a.zip" gives ".".
    std::string parent = slash == nullptr ? "." : slash == path ? "/" : std::string(path, slash);
    DirEntry *up = &listing->entries[0];
    if (parent.size() > DIR_PATH_MAX) return true;
    memcpy(up->path, parent.c_str(), parent.size() + 1);
    memcpy(up->name, "..", 3);
    up->is_dir = true;
    listing->count = 1;
    for (const std::string &name : names) {
        std::string joined = std::string(path) + ":" + name;
        // A member too long for the fixed buffers is skipped, so count can end below the number of
        // names.
        if (joined.size() > DIR_PATH_MAX || name.size() > DIR_NAME_MAX) continue;
        DirEntry *entry = &listing->entries[listing->count++];
        memcpy(entry->path, joined.c_str(), joined.size() + 1);
        memcpy(entry->name, name.c_str(), name.size() + 1);
        entry->is_dir = false;
    }
    return true;
}

// An archive with more than one loadable file is entered as a folder.
bool archive_is_folder(const char *path) {
    std::vector<std::string> names;
    std::string why;
    return archive_is_zip(path) && archive_list(path, names, why) && names.size() > 1;
}

} // namespace

// Can be called twice in a row, since free accepts the null left by the first call. A listing must
// be zeroed or previously opened before it gets here.
void dir_listing_close(DirListing *listing) {
    free(listing->entries);
    listing->entries = nullptr;
    listing->count = 0;
    listing->path[0] = '\0';
}

int dir_entry_compare(const DirEntry *a, const DirEntry *b) {
    if (a->is_dir != b->is_dir) return a->is_dir ? -1 : 1;
    // Compares bytes, so in ASCII "Zoo" sorts before "apple".
    return strncmp(a->name, b->name, DIR_NAME_MAX + 1);
}

void dir_listing_open_sorted(DirListing *listing, const char *path) {
    // This frees the entries and empties listing->path, so path must not point into the listing
    // itself.
    dir_listing_close(listing);
    const size_t path_length = strlen(path);
    if (path_length > DIR_PATH_MAX) return;
    memcpy(listing->path, path, path_length + 1);
    if (archive_listing(listing, path)) return;

    DIR *dir = opendir(path);
    if (!dir) return dir_listing_fail(listing, nullptr);
    // Counts "." and ".." and entries that may be dropped later, so it is an upper bound for the
    // allocation.
    int counted = 0;
    while (readdir(dir)) counted++;
    closedir(dir);
    if (counted == 0) return dir_listing_fail(listing, nullptr);

    dir = opendir(path);
    if (!dir) return dir_listing_fail(listing, nullptr);
    listing->entries = static_cast<DirEntry *>(malloc(sizeof(DirEntry) * counted));
    if (!listing->entries) return dir_listing_fail(listing, dir);

    // Entries added between the two passes are not listed.
    const bool root = strcmp(path, "/") == 0;
    while (listing->count < counted) {
        const dirent *found = readdir(dir);
        if (!found) break;
        const size_t name_length = strlen(found->d_name);
        // The root already ends in a slash: "/" and "bin" join as "/bin".
        const size_t separator = root ? 0 : 1;
        // One name that does not fit fails the whole listing. A 10-character path leaves room for
        // names of up to 248, as 10 + 1 + 248 = 259.
        if (name_length > DIR_NAME_MAX || path_length + separator + name_length > DIR_PATH_MAX)
            return dir_listing_fail(listing, dir);
        DirEntry *entry = &listing->entries[listing->count];
        memcpy(entry->path, path, path_length);
        if (!root) entry->path[path_length] = '/';
        memcpy(entry->path + path_length + separator, found->d_name, name_length + 1);
        memcpy(entry->name, found->d_name, name_length + 1);
        // An entry that cannot be looked at (a dangling link, say) is left
        // out rather than hiding the rest of the directory.
        struct stat status;
        // count has not advanced yet, so the next entry overwrites this slot.
        if (stat(entry->path, &status) != 0) continue;
        entry->is_dir =
            S_ISDIR(status.st_mode) || (S_ISREG(status.st_mode) && archive_is_folder(entry->path));
        listing->count++;
    }
    closedir(dir);
    qsort(listing->entries, listing->count, sizeof(DirEntry), dir_entry_compare_qsort);
}
