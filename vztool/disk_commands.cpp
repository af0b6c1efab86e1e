// tarn-vz's disk image commands, on the file system module in media/.
#include "vztool/disk_commands.h"

#include "media/media_file.h"
#include "media/output_file.h"
#include "media/snapshot.h"
#include "media/vzdos_fs.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int STATUS_OK = 0;
constexpr int STATUS_FAILED = 1;

// A header plus 64 KiB is the most that is read in. The content still has to pass a tighter test
// against its start address in disk_command_put.
constexpr size_t SNAPSHOT_FILE_MAX = SNAPSHOT_HEADER_BYTES + 0x10000;
// The limit applies to the host file before its line ends are converted. Conversion never adds
// bytes, so text that passes cannot outgrow the limit on its way to the disk.
constexpr size_t DATA_FILE_MAX = static_cast<size_t>(VZDOS_FILE_SECTORS) * VZDOS_DATA_BYTES;

// Prints the reason itself, so a caller that gets false only has to return its status.
bool image_load(const char *path, VzdosImage &image) {
    std::string message;
    if (vzdos_image_load(path, image, message)) return true;
    std::fprintf(stderr, "tarn-vz: %s: %s\n", path, message.c_str());
    return false;
}

// The one place where put and format write the image file; until it is called, their changes exist
// only in memory.
bool image_save(const char *path, const VzdosImage &image) {
    std::string message;
    if (vzdos_image_save(path, image, message)) return true;
    std::fprintf(stderr, "tarn-vz: %s: %s\n", path, message.c_str());
    return false;
}

// A failure reading the directory most often means the image is no
// formatted disk.
int directory_failed(const char *path, const VzdosResult &r) {
    // The cause from the file system module goes in brackets, and the status is returned so that
    // callers can report and leave in one statement.
    std::fprintf(stderr,
                 "tarn-vz: %s: the directory cannot be read (%s): not a formatted VZ disk\n", path,
                 vzdos_result_text(r).c_str());
    return STATUS_FAILED;
}

// Tells a disk that cannot be read from an ordinary refusal such as an unknown name, so that
// disk_command_get blames the image only for the former.
bool is_sector_error(const VzdosResult &r) {
    return r.error == VZDOS_SECTOR_NOT_FOUND || r.error == VZDOS_DATA_NOT_FOUND ||
           r.error == VZDOS_CHECKSUM;
}

// Bytes as the screen would show them, those outside plain text as {XX}.
std::string printable(const char *bytes, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; i++) {
        // Where char is signed, a byte above 0x7F would be negative and print as more than two hex
        // digits without this cast.
        uint8_t u = static_cast<uint8_t>(bytes[i]);
        // An opening brace is escaped too, as {7B}, so a brace in the output can only be the start
        // of an escape.
        if (u >= 0x20 && u <= 0x7E && u != '{') {
            out += static_cast<char>(u);
        } else {
            // Two braces, two hex digits and the terminating zero, as in {0D}.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "{%02X}", u);
            out += escaped;
        }
    }
    return out;
}

bool write_file(const char *path, const std::vector<uint8_t> &bytes) {
    std::string message;
    if (output_file_replace(path, bytes.data(), bytes.size(), message)) return true;
    std::fprintf(stderr, "tarn-vz: %s: %s\n", path, message.c_str());
    return false;
}

// A running TARN holds a shared lock on each image it has mounted, and
// would go on writing into the old file if this one were renamed over it.
// The lock taken here is held until the process ends. false (after a
// message) when TARN has the image.
bool image_lock(const char *path) {
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO. Read access is
    // enough for flock.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true; // nothing there yet, or nothing to share
    // Only EWOULDBLOCK means that someone else holds a lock; another failure, as on a file system
    // without locks, does not stop the command. The descriptor stays open on purpose, since
    // closing it would give up the lock.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return true;
    close(fd);
    std::fprintf(stderr,
                 "tarn-vz: %s: in use (a running TARN has it mounted); unmount it or end TARN "
                 "first\n",
                 path);
    return false;
}

// The disk name for a file: its name without folder and extension, upper
// case, characters a name cannot hold dropped, cut to 8.
std::string name_from_path(const char *path) {
    const char *slash = std::strrchr(path, '/');
    const char *base = slash != nullptr ? slash + 1 : path;
    // The dot is sought only after the last slash, so one in a folder name does not count. A dot
    // that begins the name is no extension either: ".vz" is taken whole.
    const char *dot = std::strrchr(base, '.');
    size_t length =
        dot != nullptr && dot != base ? static_cast<size_t>(dot - base) : std::strlen(base);
    std::string name;
    // The limit counts characters kept, not characters read, so dropped ones use up no room:
    // "a~b_c.vz" becomes AB_C. A name with nothing usable comes out empty, which disk_command_put
    // has to handle.
    for (size_t i = 0; i < length && name.size() < VZDOS_NAME_BYTES; i++) {
        // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
        // first.
        int c = std::toupper(static_cast<unsigned char>(base[i]));
        if (c >= 0x20 && c <= 0x5F && c != '"') name += static_cast<char>(c);
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

} // namespace

// Only reads the image, so it takes no lock and also works while TARN has the disk mounted.
int disk_command_dir(const char *image_path) {
    VzdosImage image;
    if (!image_load(image_path, image)) return STATUS_FAILED;
    std::vector<VzdosEntry> entries;
    VzdosResult r = vzdos_list(image, entries);
    if (r.error != VZDOS_OK) return directory_failed(image_path, r);
    int files = 0;
    for (const VzdosEntry &e : entries) {
        // DIR's own columns, bytes 0-9 of the entry: type, ':', the name.
        char head[2 + VZDOS_NAME_BYTES];
        head[0] = static_cast<char>(e.type);
        head[1] = static_cast<char>(e.separator);
        // The name is copied by its fixed width, so padding and control bytes in it reach
        // printable and show up in the listing.
        std::memcpy(head + 2, e.name, VZDOS_NAME_BYTES);
        std::string line = printable(head, sizeof head);
        // Only these two types show addresses. An entry of a type not handled here is still
        // listed, but not counted as a file.
        if (e.type == VZDOS_TYPE_BASIC || e.type == VZDOS_TYPE_BINARY) {
            char more[64];
            // The end address is exclusive: 8000-8010 is 16 bytes. An end below the start shows 0
            // instead of a negative size.
            std::snprintf(more, sizeof more, "  %04X-%04X %6d bytes", e.start, e.end,
                          e.end >= e.start ? e.end - e.start : 0);
            line += more;
            files++;
        } else if (e.type == VZDOS_TYPE_DATA) {
            line += "  data";
            files++;
        }
        std::printf("%s\n", line.c_str());
    }
    VzdosMap map;
    // The map is read after the listing is printed, so a damaged map costs only the free space
    // figure. The files and their count still appear, but the status is a failure.
    r = vzdos_map_read(image, map);
    if (r.error != VZDOS_OK) {
        std::printf("%d file%s\n", files, files == 1 ? "" : "s");
        std::fprintf(stderr, "tarn-vz: %s: the allocation map cannot be read (%s)\n", image_path,
                     vzdos_result_text(r).c_str());
        return STATUS_FAILED;
    }
    int free = vzdos_map_free_count(map);
    std::printf("%d file%s, %d sector%s free (%d bytes)\n", files, files == 1 ? "" : "s", free,
                free == 1 ? "" : "s", free * VZDOS_DATA_BYTES);
    return STATUS_OK;
}

int disk_command_get(const char *image_path, const char *name, const char *out_path, bool force) {
    // A file already there is replaced only when asked; a device or a FIFO
    // (/dev/stdout) is written to.
    struct stat st;
    // Checked before the image is loaded. stat follows symbolic links, so a link to a regular file
    // counts as an existing file.
    if (!force && stat(out_path, &st) == 0 && S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "tarn-vz: %s: exists; get --force replaces it\n", out_path);
        return STATUS_FAILED;
    }
    VzdosImage image;
    if (!image_load(image_path, image)) return STATUS_FAILED;
    VzdosEntry entry;
    VzdosResult r = vzdos_find(image, name, entry);
    if (is_sector_error(r)) return directory_failed(image_path, r);
    if (r.error != VZDOS_OK) {
        std::fprintf(stderr, "tarn-vz: %s: %s: %s\n", image_path, name,
                     vzdos_result_text(r).c_str());
        return STATUS_FAILED;
    }
    std::vector<uint8_t> bytes;
    // The whole file is read into memory before out_path is touched, so a bad sector leaves no
    // partial output and an old file stays as it was.
    r = vzdos_file_read(image, entry, bytes);
    if (r.error != VZDOS_OK) {
        std::fprintf(stderr, "tarn-vz: %s: %s: %s\n", image_path, name,
                     vzdos_result_text(r).c_str());
        return STATUS_FAILED;
    }
    std::vector<uint8_t> out;
    if (entry.type == VZDOS_TYPE_DATA) {
        // The text ends at the first 0; its lines end with CR.
        for (uint8_t b : bytes) {
            // Whatever follows the zero in the last sector is not part of the text and is dropped.
            if (b == 0) break;
            out.push_back(b == '\r' ? '\n' : b);
        }
    } else {
        SnapshotHeader header;
        // Clearing the header first gives a name shorter than its field zeros after it, as the
        // copy below moves only the characters present.
        std::memset(&header, 0, sizeof header);
        std::memcpy(header.magic, "VZF0", sizeof header.magic);
        std::string stored = vzdos_entry_name(entry);
        std::memcpy(header.name, stored.data(), stored.size());
        // Every type other than data and BASIC is written as machine code.
        header.type =
            entry.type == VZDOS_TYPE_BASIC ? SNAPSHOT_TYPE_BASIC : SNAPSHOT_TYPE_MACHINE_CODE;
        // Only the start is stored here; the end follows from the length of the content.
        header.start = entry.start;
        // The header is built in place, so its room must exist before snapshot_header_build gets
        // the pointer.
        out.resize(SNAPSHOT_HEADER_BYTES);
        snapshot_header_build(header, out.data());
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return write_file(out_path, out) ? STATUS_OK : STATUS_FAILED;
}

// All checks of the host file come first; the image is locked, loaded, changed in memory and saved
// only once there is valid content and a name.
int disk_command_put(const char *image_path, const char *file_path, const char *name, bool data) {
    std::vector<uint8_t> bytes;
    size_t max = data ? DATA_FILE_MAX : SNAPSHOT_FILE_MAX;
    switch (media_file_read_all(file_path, max, bytes)) {
    case MEDIA_FILE_READ_OK: break;
    case MEDIA_FILE_READ_UNOPENABLE:
        std::fprintf(stderr, "tarn-vz: %s: cannot be opened\n", file_path);
        return STATUS_FAILED;
    case MEDIA_FILE_READ_TOO_LARGE:
        std::fprintf(stderr, "tarn-vz: %s: larger than %zu bytes, too large for %s\n", file_path,
                     max, data ? "a data file" : "a snapshot");
        return STATUS_FAILED;
    case MEDIA_FILE_READ_FAILED:
        std::fprintf(stderr, "tarn-vz: %s: cannot be read\n", file_path);
        return STATUS_FAILED;
    }
    // These values stand for a data file; a snapshot's header replaces both below.
    uint8_t type = VZDOS_TYPE_DATA;
    uint16_t start = 0;
    std::vector<uint8_t> content;
    if (data) {
        // Lines end with CR on the disk, whatever ended them here.
        for (size_t i = 0; i < bytes.size(); i++) {
            // A zero ends a data file's text when disk_command_get reads it back, so text holding
            // one would come back cut short.
            if (bytes[i] == 0) {
                std::fprintf(stderr, "tarn-vz: %s: not text (it holds zero bytes)\n", file_path);
                return STATUS_FAILED;
            }
            if (bytes[i] == '\n') {
                content.push_back('\r');
            } else if (bytes[i] == '\r') {
                content.push_back('\r');
                // Skips the LF of a CR LF pair, which would otherwise become a second CR and so an
                // empty line. Thus "a\r\nb\nc" is stored as "a\rb\rc".
                if (i + 1 < bytes.size() && bytes[i + 1] == '\n') i++;
            } else {
                content.push_back(bytes[i]);
            }
        }
    } else {
        // The parser is given only a pointer, so the length must be checked before it is called.
        if (bytes.size() < static_cast<size_t>(SNAPSHOT_HEADER_BYTES)) {
            std::fprintf(stderr,
                         "tarn-vz: %s: %zu bytes, shorter than a snapshot's %d-byte header\n",
                         file_path, bytes.size(), SNAPSHOT_HEADER_BYTES);
            return STATUS_FAILED;
        }
        SnapshotHeader header = snapshot_header_parse(bytes.data());
        if (header.type == SNAPSHOT_TYPE_BASIC) {
            type = VZDOS_TYPE_BASIC;
        } else if (header.type == SNAPSHOT_TYPE_MACHINE_CODE) {
            type = VZDOS_TYPE_BINARY;
        } else {
            std::fprintf(stderr,
                         "tarn-vz: %s: type 0x%02X is neither a BASIC program (0xF0) nor machine "
                         "code (0xF1)\n",
                         file_path, header.type);
            return STATUS_FAILED;
        }
        start = header.start;
        content.assign(bytes.begin() + SNAPSHOT_HEADER_BYTES, bytes.end());
        // Start plus size must fit in the 16-bit end address. From 0x8000 at most 0x7FFF bytes
        // fit, which gives the end 0xFFFF. The subtraction cannot wrap, as start is itself at most
        // 0xFFFF.
        if (content.size() > 0xFFFFu - start) {
            std::fprintf(stderr,
                         "tarn-vz: %s: %zu bytes from 0x%04X run past 0xFFFF, where a file's end "
                         "address stops\n",
                         file_path, content.size(), start);
            return STATUS_FAILED;
        }
    }
    // A name given by the user goes to vzdos_put as it is; only one made from the path is cleaned
    // up here.
    std::string disk_name = name != nullptr ? name : name_from_path(file_path);
    if (name == nullptr && disk_name.empty()) {
        std::fprintf(stderr, "tarn-vz: %s: no disk name can be made of it; give one\n", file_path);
        return STATUS_FAILED;
    }
    // The lock comes before the load, so that a TARN honouring it cannot change the image between
    // reading and saving.
    if (!image_lock(image_path)) return STATUS_FAILED;
    VzdosImage image;
    if (!image_load(image_path, image)) return STATUS_FAILED;
    // Works on the copy in memory. Returning on an error before image_save is what keeps the file
    // as it was.
    VzdosResult r = vzdos_put(image, type, disk_name, start, content.data(), content.size());
    if (r.error != VZDOS_OK) {
        std::fprintf(stderr, "tarn-vz: %s: %s: %s; the image is unchanged\n", image_path,
                     printable(disk_name.data(), disk_name.size()).c_str(),
                     vzdos_result_text(r).c_str());
        return STATUS_FAILED;
    }
    if (!image_save(image_path, image)) return STATUS_FAILED;
    VzdosEntry entry;
    // Looked up again so that the line printed shows the type and name as the image now holds
    // them. The size is that of the content, without the snapshot header and after line end
    // conversion.
    vzdos_find(image, disk_name, entry);
    std::printf("%c:%.8s  %d bytes\n", entry.type, entry.name, static_cast<int>(content.size()));
    return STATUS_OK;
}

int disk_command_format(const char *image_path, bool force) {
    struct stat st;
    // An empty regular file has nothing to lose and is formatted without force.
    if (!force && stat(image_path, &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size > 0)) {
        std::fprintf(stderr,
                     "tarn-vz: %s: exists; format --force formats it anew (its files are lost)\n",
                     image_path);
        return STATUS_FAILED;
    }
    // Runs with force as well, since force skips the test above: a device, folder or FIFO is
    // refused either way.
    if (stat(image_path, &st) == 0 && !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "tarn-vz: %s: not a file\n", image_path);
        return STATUS_FAILED;
    }
    if (!image_lock(image_path)) return STATUS_FAILED;
    VzdosImage image;
    // The old image is never loaded, so a file that cannot be read as a disk can still be
    // formatted.
    vzdos_format(image);
    return image_save(image_path, image) ? STATUS_OK : STATUS_FAILED;
}
