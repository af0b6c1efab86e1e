// Zip archives read through libzip; files extracted into a private folder
// that is removed at the exit.
#include "media/archive.h"

#include "media/media_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

// Turns a path the user gave into a file that can be opened, unpacking it first when it lies in a
// zip. archive_resolve tells a zip from a plain path, has archive_list gather the acceptable
// entries, picks one and extracts it into a temporary folder shared by the whole process. That
// folder is made at the first extraction and emptied and removed at exit. Failures travel back as
// text in a why string, which archive_resolve prints.
const char *const LOADABLE[] = {"vz", "cvz", "wav", "dsk", "bas", "txt"};

std::string extracted_folder; // created on first use

// One pass without recursion is enough: extract writes under base names only, so the folder never
// gains subfolders from here. rmdir needs the folder empty, hence the unlinks before it.
void remove_extracted() {
    if (extracted_folder.empty()) return;
    DIR *folder = opendir(extracted_folder.c_str());
    if (folder != nullptr) {
        while (dirent *entry = readdir(folder)) {
            if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
            unlink((extracted_folder + "/" + entry->d_name).c_str());
        }
        closedir(folder);
    }
    rmdir(extracted_folder.c_str());
}

// The stat notices a folder deleted while the program runs, and a new one is then made. On failure
// errno is still mkdtemp's, which extract puts into its message.
bool folder_ready() {
    struct stat info;
    if (!extracted_folder.empty() && stat(extracted_folder.c_str(), &info) == 0) return true;
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarn-zip-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) return false;
    static bool cleanup_set = false;
    if (!cleanup_set) std::atexit(remove_extracted);
    cleanup_set = true;
    extracted_folder = pattern;
    return true;
}

// The result points into name's own buffer, so name must outlive it. "a/b.vz" gives "b.vz", and
// "a/" gives an empty string.
const char *base_name(const std::string &name) {
    size_t slash = name.find_last_of('/');
    return name.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

bool loadable(const std::string &name) {
    const char *base = base_name(name);
    // The dot is sought in the base name, so "games.vz/readme" has no extension.
    const char *dot = std::strrchr(base, '.');
    if (dot == nullptr) return false;
    for (const char *extension : LOADABLE)
        if (!strcasecmp(dot + 1, extension)) return true;
    return false;
}

// A name that stays inside the archive's own folder.
bool safe_name(const std::string &name) {
    if (name.empty() || name[0] == '/' || name.back() == '/') return false;
    size_t at = 0;
    while (at <= name.size()) {
        size_t end = name.find('/', at);
        if (end == std::string::npos) end = name.size();
        // Whole components are compared: "a/../b.vz" is refused, while "a..b.vz" passes.
        if (name.compare(at, end - at, "..") == 0) return false;
        at = end + 1;
    }
    return *base_name(name) != '\0';
}

zip_t *open_archive(const char *path, std::string &why) {
    int error = 0;
    zip_t *archive = zip_open(path, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        // The text is copied into why before zip_error_fini releases what it may belong to.
        why = zip_error_strerror(&e);
        zip_error_fini(&e);
    }
    return archive;
}

// Both size checks come before anything is written, and out is set only once a folder exists. On a
// read or write failure the partial file is removed.
bool extract(zip_t *archive, const std::string &name, std::string &out, std::string &why) {
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat(archive, name.c_str(), 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE)) {
        why = "cannot be read";
        return false;
    }
    if (info.size > ARCHIVE_FILE_MAX) {
        why = "larger than " + std::to_string(ARCHIVE_FILE_MAX) + " bytes";
        return false;
    }
    if (!folder_ready()) {
        why = std::string("no temporary folder: ") + std::strerror(errno);
        return false;
    }
    out = extracted_folder + "/" + base_name(name);
    zip_file_t *in = zip_fopen(archive, name.c_str(), 0);
    FILE *file = in ? std::fopen(out.c_str(), "wb") : nullptr;
    bool ok = in != nullptr && file != nullptr;
    zip_uint64_t total = 0;
    char chunk[65536];
    while (ok) {
        zip_int64_t got = zip_fread(in, chunk, sizeof chunk);
        if (got < 0) ok = false;
        if (got <= 0) break;
        total += static_cast<zip_uint64_t>(got);
        // The declared size is the limit: a stream that inflates to more lies.
        if (total > info.size || std::fwrite(chunk, 1, size_t(got), file) != size_t(got))
            ok = false;
    }
    // A stream that ends early fails too: the total must match the declared size exactly.
    ok = ok && total == info.size;
    if (in != nullptr) zip_fclose(in);
    // fclose writes out what is still buffered, so a full disk may show only here.
    if (file != nullptr && std::fclose(file) != 0) ok = false;
    if (!ok) {
        why = "cannot be extracted (damaged)";
        std::remove(out.c_str());
    }
    return ok;
}

} // namespace

bool archive_is_zip(const char *path) {
    // Only a regular file is looked at: a pipe's bytes would be used up.
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    FILE *file = media_file_open(path, "rb");
    if (file == nullptr) return false;
    uint8_t magic[4] = {};
    size_t got = std::fread(magic, 1, 4, file);
    std::fclose(file);
    // A zip starts with a local header, or is empty (an end record alone).
    return got == 4 && magic[0] == 'P' && magic[1] == 'K' &&
           ((magic[2] == 3 && magic[3] == 4) || (magic[2] == 5 && magic[3] == 6));
}

// names is cleared first, so a failure leaves it empty. Sorting frees the order from the archive's
// own, and archive_resolve relies on it for its default choice.
bool archive_list(const char *path, std::vector<std::string> &names, std::string &why) {
    names.clear();
    zip_t *archive = open_archive(path, why);
    if (archive == nullptr) return false;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || static_cast<zip_uint64_t>(count) > ARCHIVE_ENTRIES_MAX) {
        why = "more than " + std::to_string(ARCHIVE_ENTRIES_MAX) + " entries";
        zip_discard(archive);
        return false;
    }
    for (zip_int64_t i = 0; i < count; i++) {
        const char *name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (name != nullptr && safe_name(name) && loadable(name)) names.push_back(name);
    }
    zip_discard(archive);
    std::sort(names.begin(), names.end());
    return true;
}

// For a plain file this returns true with path as given and archive_path empty. For an archive,
// path becomes the extracted copy; false means a message has already been printed.
bool archive_resolve(const char *given, std::string &path, std::string &archive_path) {
    archive_path.clear();
    path = given;
    std::string member;
    if (!archive_is_zip(given)) {
        // ARCHIVE.zip:NAME
        const char *colon = std::strrchr(given, ':');
        if (colon == nullptr) return true;
        std::string head(given, colon);
        // Only a head that is itself a zip makes the colon a separator, so a plain file called
        // "tape:1.vz" passes through unchanged.
        if (!archive_is_zip(head.c_str())) return true;
        archive_path = head;
        // "pack.zip:" leaves member empty and is treated like "pack.zip" alone.
        member = colon + 1;
    } else {
        archive_path = given;
    }
    const char *shown = archive_path.c_str();
    std::vector<std::string> names;
    std::string why;
    if (!archive_list(shown, names, why)) {
        std::fprintf(stderr, "tarn: %s: not a readable zip archive (%s)\n", shown, why.c_str());
        return false;
    }
    std::string chosen;
    // Either the full entry name or its base name matches, ignoring case. With "x/a.vz" and
    // "y/a.vz", asking for "A.VZ" takes the first in sorted order, "x/a.vz".
    if (!member.empty()) {
        for (const std::string &name : names)
            if (!strcasecmp(name.c_str(), member.c_str()) ||
                !strcasecmp(base_name(name), member.c_str())) {
                chosen = name;
                break;
            }
        if (chosen.empty()) {
            std::fprintf(stderr, "tarn: %s holds no loadable file named %s\n", shown,
                         member.c_str());
            return false;
        }
    } else if (names.empty()) {
        std::fprintf(stderr, "tarn: %s holds no loadable file (.vz .cvz .wav .dsk .bas .txt)\n",
                     shown);
        return false;
    } else {
        chosen = names[0];
        if (names.size() > 1) {
            std::string others;
            for (size_t i = 1; i < names.size(); i++) others += (i > 1 ? ", " : "") + names[i];
            std::fprintf(stderr, "tarn: %s: taking %s; it also holds %s (ARCHIVE:NAME chooses)\n",
                         shown, chosen.c_str(), others.c_str());
        }
    }
    zip_t *archive = open_archive(shown, why);
    bool ok = archive != nullptr && extract(archive, chosen, path, why);
    if (archive != nullptr) zip_discard(archive);
    if (!ok) std::fprintf(stderr, "tarn: %s: %s %s\n", shown, chosen.c_str(), why.c_str());
    return ok;
}

// Only finds a name and creates nothing. "/g/pack.zip" with member "a.vz" tries "/g/pack-a.vz",
// then "/g/pack-a-1.vz", and so on up to 9999.
bool archive_beside_name(const std::string &archive, const std::string &member_path,
                         std::string &beside) {
    std::string stem = archive;
    size_t slash = stem.find_last_of('/');
    size_t dot = stem.find_last_of('.');
    // A dot before the last slash belongs to a folder: "v1.2/pack" keeps its whole name.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
    std::string name = base_name(member_path);
    for (int number = 0; number < 10000; number++) {
        beside = stem + "-" + name;
        if (number > 0) {
            // The number goes before the extension, but only if the dot lies past the stem;
            // otherwise a dot in a folder name could be taken for it.
            size_t name_dot = beside.find_last_of('.');
            std::string suffix(1, '-');
            suffix += std::to_string(number);
            if (name_dot != std::string::npos && name_dot > stem.size())
                beside.insert(name_dot, suffix);
            else
                beside += suffix;
        }
        struct stat info;
        // lstat counts a dangling symbolic link as a taken name. Any error but ENOENT, such as a
        // folder that may not be searched, also counts as taken.
        if (lstat(beside.c_str(), &info) != 0 && errno == ENOENT) return true;
    }
    return false;
}
