// tarn-vz: lists, writes and describes ".VZ" program snapshots from the
// command line, with the same tokeniser and lister the emulator uses, and
// reads and writes the files of VZ disk images.
#include "media/basic_text.h"
#include "media/media_file.h"
#include "media/snapshot.h"
#include "vztool/disk_commands.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int STATUS_OK = 0;
constexpr int STATUS_FAILED = 1;
constexpr int STATUS_NOT_EXACT = 2;

const char USAGE[] =
    "usage: tarn-vz list FILE.VZ\n"
    "       tarn-vz tokenize [--long-lines] IN.BAS OUT.VZ\n"
    "       tarn-vz info FILE.VZ\n"
    "       tarn-vz dir IMAGE.DSK\n"
    "       tarn-vz get IMAGE.DSK NAME OUT\n"
    "       tarn-vz put [--data] IMAGE.DSK FILE [NAME]\n"
    "       tarn-vz format [--force] IMAGE.DSK\n"
    "       tarn-vz --help\n"
    "\n"
    "list      print a BASIC snapshot as a listing that tokenizes back to the same bytes\n"
    "          (bytes that cannot be typed are written {XX}); status 2 when the program's\n"
    "          line chain is damaged and the listing cannot give back the same bytes\n"
    "tokenize  write a listing as a BASIC snapshot for 0x7AE9, named after IN.BAS;\n"
    "          --long-lines takes lines longer than the 64 characters a typed line holds\n"
    "info      print the type, name, start and length of a snapshot\n"
    "\n"
    "Disk images (40 tracks of 2480 bytes, as the emulator's drive keeps them):\n"
    "dir       list the files: type (T BASIC, B binary, D data), name, addresses, size,\n"
    "          and the sectors free\n"
    "get       write file NAME as OUT: a T or B file as a .VZ snapshot, a D file as text\n"
    "put       add a .VZ snapshot (BASIC as T, machine code as B) under NAME (default: the\n"
    "          file's name, cut to 8 characters); --data adds a text file as a D file;\n"
    "          a name that exists or a full disk is refused and the image left unchanged\n"
    "format    write a blank formatted disk; --force formats an existing image anew\n";

// Snapshots hold at most a header and the 64 KB the program can fill.
constexpr size_t SNAPSHOT_FILE_MAX = SNAPSHOT_HEADER_BYTES + 0x10000;

bool read_file(const char *path, size_t max_bytes, const char *what, std::vector<uint8_t> &bytes) {
    switch (media_file_read_all(path, max_bytes, bytes)) {
    case MEDIA_FILE_READ_OK: return true;
    case MEDIA_FILE_READ_UNOPENABLE:
        std::fprintf(stderr, "tarn-vz: %s: cannot be opened\n", path);
        return false;
    case MEDIA_FILE_READ_TOO_LARGE:
        std::fprintf(stderr, "tarn-vz: %s: larger than %zu bytes, too large for %s\n", path,
                     max_bytes, what);
        return false;
    case MEDIA_FILE_READ_FAILED: std::fprintf(stderr, "tarn-vz: %s: cannot be read\n", path); break;
    }
    return false;
}

bool read_snapshot(const char *path, SnapshotHeader &header, std::vector<uint8_t> &program) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, SNAPSHOT_FILE_MAX, "a snapshot", bytes)) return false;
    if (bytes.size() < static_cast<size_t>(SNAPSHOT_HEADER_BYTES)) {
        std::fprintf(stderr, "tarn-vz: %s: %zu bytes, shorter than a snapshot's %d-byte header\n",
                     path, bytes.size(), SNAPSHOT_HEADER_BYTES);
        return false;
    }
    header = snapshot_header_parse(bytes.data());
    program.assign(bytes.begin() + SNAPSHOT_HEADER_BYTES, bytes.end());
    return true;
}

const char *type_name(uint8_t type) {
    if (type == SNAPSHOT_TYPE_BASIC) return "BASIC program";
    if (type == SNAPSHOT_TYPE_MACHINE_CODE) return "machine code";
    return "unknown type";
}

// The name field as text: printable characters up to the first zero byte.
std::string printable_name(const SnapshotHeader &header) {
    std::string name;
    for (char c : header.name) {
        if (c == 0) break;
        uint8_t u = static_cast<uint8_t>(c);
        if (u >= 0x20 && u <= 0x7E) {
            name += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "{%02X}", u);
            name += escaped;
        }
    }
    return name;
}

int command_info(const char *path) {
    SnapshotHeader header;
    std::vector<uint8_t> program;
    if (!read_snapshot(path, header, program)) return STATUS_FAILED;
    std::string magic;
    for (char c : header.magic) {
        uint8_t u = static_cast<uint8_t>(c);
        magic += u >= 0x20 && u <= 0x7E ? c : '.';
    }
    std::printf("magic:  %s\n", magic.c_str());
    std::printf("name:   %s\n", printable_name(header).c_str());
    std::printf("type:   0x%02X (%s)\n", header.type, type_name(header.type));
    std::printf("start:  0x%04X\n", header.start);
    std::printf("length: %zu bytes\n", program.size());
    size_t room = 0x10000u - header.start;
    if (program.size() > room) {
        std::printf("end:    0xFFFF (%zu bytes past it are not loaded)\n", program.size() - room);
    } else {
        std::printf("end:    0x%04zX\n", header.start + program.size());
    }
    return STATUS_OK;
}

int command_list(const char *path) {
    SnapshotHeader header;
    std::vector<uint8_t> program;
    if (!read_snapshot(path, header, program)) return STATUS_FAILED;
    if (header.type != SNAPSHOT_TYPE_BASIC) {
        std::fprintf(stderr, "tarn-vz: %s: not a BASIC program (type 0x%02X, %s)\n", path,
                     header.type, type_name(header.type));
        return STATUS_FAILED;
    }
    // What lies past 0xFFFF never reaches memory.
    size_t room = 0x10000u - header.start;
    if (program.size() > room) program.resize(room);
    BasicListing listing;
    basic_text_list(program.data(), program.size(), header.start, listing);
    std::fwrite(listing.text.data(), 1, listing.text.size(), stdout);
    if (listing.long_lines > 0)
        std::fprintf(stderr,
                     "tarn-vz: %s: %d line%s (the first is line %ld) longer than the %d "
                     "characters a typed line holds; tokenize them with --long-lines\n",
                     path, listing.long_lines, listing.long_lines == 1 ? "" : "s",
                     listing.first_long_line, BASIC_TEXT_TYPED_LINE_MAX);
    if (header.start != BASIC_TEXT_LOAD_ADDRESS)
        std::fprintf(stderr, "tarn-vz: %s: the program starts at 0x%04X; tokenize writes 0x%04X\n",
                     path, header.start, BASIC_TEXT_LOAD_ADDRESS);
    if (!listing.exact) {
        std::fprintf(stderr, "tarn-vz: %s: %s; the listing does not give back the same bytes\n",
                     path, listing.problem);
        return STATUS_NOT_EXACT;
    }
    return STATUS_OK;
}

// The snapshot's name: the file name without folder and extension, upper
// case, characters the machine cannot show dropped, at most 16 characters
// so that a zero byte always ends it.
void name_from_path(const char *path, char (&name)[SNAPSHOT_NAME_BYTES]) {
    std::memset(name, 0, sizeof name);
    const char *slash = std::strrchr(path, '/');
    const char *base = slash != nullptr ? slash + 1 : path;
    const char *dot = std::strrchr(base, '.');
    size_t length =
        dot != nullptr && dot != base ? static_cast<size_t>(dot - base) : std::strlen(base);
    size_t kept = 0;
    for (size_t i = 0; i < length && kept < sizeof name - 1; i++) {
        int c = std::toupper(static_cast<unsigned char>(base[i]));
        if (c >= 0x20 && c <= 0x5F) name[kept++] = static_cast<char>(c);
    }
}

int command_tokenize(const char *in, const char *out, bool long_lines) {
    std::vector<uint8_t> text;
    if (!read_file(in, BASIC_TEXT_FILE_MAX, "a BASIC listing", text)) return STATUS_FAILED;
    if (!text.empty() && std::memchr(text.data(), 0, text.size()) != nullptr) {
        std::fprintf(stderr, "tarn-vz: %s: not a BASIC listing (it holds zero bytes)\n", in);
        return STATUS_FAILED;
    }
    std::vector<uint8_t> program;
    BasicTextError error;
    int limit = long_lines ? 0 : BASIC_TEXT_TYPED_LINE_MAX;
    if (!basic_text_tokenize(reinterpret_cast<const char *>(text.data()), text.size(),
                             BASIC_TEXT_LOAD_ADDRESS, limit, program, error)) {
        if (error.file_line > 0) {
            std::fprintf(stderr, "tarn-vz: %s: line %d: %s\n", in, error.file_line, error.reason);
        } else {
            std::fprintf(stderr, "tarn-vz: %s: %s\n", in, error.reason);
        }
        return STATUS_FAILED;
    }
    SnapshotHeader header;
    std::memcpy(header.magic, "VZF0", sizeof header.magic);
    name_from_path(in, header.name);
    header.type = SNAPSHOT_TYPE_BASIC;
    header.start = BASIC_TEXT_LOAD_ADDRESS;
    std::vector<uint8_t> bytes(SNAPSHOT_HEADER_BYTES);
    snapshot_header_build(header, bytes.data());
    bytes.insert(bytes.end(), program.begin(), program.end());

    FILE *file = media_file_open(out, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "tarn-vz: %s: cannot be written\n", out);
        return STATUS_FAILED;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "tarn-vz: %s: cannot be written\n", out);
        std::remove(out);
        return STATUS_FAILED;
    }
    return STATUS_OK;
}

int usage_error(const char *message) {
    std::fprintf(stderr, "tarn-vz: %s\n%s", message, USAGE);
    return STATUS_FAILED;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage_error("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(USAGE, stdout);
        return STATUS_OK;
    }
    std::vector<const char *> operands;
    bool long_lines = false;
    bool data = false;
    bool force = false;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--long-lines") == 0 && command == "tokenize") {
            long_lines = true;
        } else if (std::strcmp(argv[i], "--data") == 0 && command == "put") {
            data = true;
        } else if (std::strcmp(argv[i], "--force") == 0 && command == "format") {
            force = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return STATUS_OK;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            std::fprintf(stderr, "tarn-vz: unknown option %s\n%s", argv[i], USAGE);
            return STATUS_FAILED;
        } else {
            operands.push_back(argv[i]);
        }
    }
    if (command == "list" || command == "info") {
        if (operands.size() != 1) return usage_error((command + " takes one file").c_str());
        return command == "list" ? command_list(operands[0]) : command_info(operands[0]);
    }
    if (command == "tokenize") {
        if (operands.size() != 2)
            return usage_error("tokenize takes a listing and the snapshot to write");
        return command_tokenize(operands[0], operands[1], long_lines);
    }
    if (command == "dir" || command == "format") {
        if (operands.size() != 1) return usage_error((command + " takes one disk image").c_str());
        return command == "dir" ? disk_command_dir(operands[0])
                                : disk_command_format(operands[0], force);
    }
    if (command == "get") {
        if (operands.size() != 3)
            return usage_error("get takes a disk image, a file name and the file to write");
        return disk_command_get(operands[0], operands[1], operands[2]);
    }
    if (command == "put") {
        if (operands.size() != 2 && operands.size() != 3)
            return usage_error("put takes a disk image, a file and an optional name");
        return disk_command_put(operands[0], operands[1],
                                operands.size() == 3 ? operands[2] : nullptr, data);
    }
    return usage_error(("unknown command " + command).c_str());
}
