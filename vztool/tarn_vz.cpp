// tarn-vz: lists, writes and describes ".VZ" program snapshots from the
// command line, with the same tokeniser and lister the emulator uses, and
// reads and writes the files of VZ disk images.
#include "media/basic_text.h"
#include "media/media_file.h"
#include "media/output_file.h"
#include "media/snapshot.h"
#include "monitor/symbols.h"
#include "vztool/disk_commands.h"
#include "vztool/tape_commands.h"
#include "z80/disasm.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// main hands these back as the process's exit status. A usage error counts as a failure too, so a
// script cannot tell a mistyped command from an unreadable file by the status alone.
constexpr int STATUS_OK = 0;
constexpr int STATUS_FAILED = 1;
// Kept apart from STATUS_FAILED because the listing has still been printed in full; only its
// promise to tokenize back to the same bytes is broken.
constexpr int STATUS_NOT_EXACT = 2;

// Goes to stdout with STATUS_OK when asked for with --help, and to stderr after the complaint when
// the command line is wrong.
const char USAGE[] =
    "usage: tarn-vz list FILE.VZ\n"
    "       tarn-vz tokenize [--long-lines] IN.BAS OUT.VZ\n"
    "       tarn-vz info FILE.VZ\n"
    "       tarn-vz disasm FILE.VZ [--sym FILE] [--from ADDR] [--to ADDR]\n"
    "       tarn-vz dir IMAGE.DSK\n"
    "       tarn-vz get [--force] IMAGE.DSK NAME OUT\n"
    "       tarn-vz put [--data] IMAGE.DSK FILE [NAME]\n"
    "       tarn-vz format [--force] IMAGE.DSK\n"
    "       tarn-vz tape TAPE\n"
    "       tarn-vz tape IN OUT [NUMBER]\n"
    "       tarn-vz --help\n"
    "       tarn-vz --version\n"
    "\n"
    "list      print a BASIC snapshot as a listing that tokenizes back to the same bytes\n"
    "          (bytes that cannot be typed are written {XX}); status 2 when the program's\n"
    "          line chain is damaged and the listing cannot give back the same bytes\n"
    "tokenize  write a listing as a BASIC snapshot for 0x7AE9, named after IN.BAS;\n"
    "          --long-lines takes lines longer than the 64 characters a typed line holds;\n"
    "          ` | } and ~, which no key makes, are left out with a warning naming the lines\n"
    "info      print the type, name, start and length of a snapshot\n"
    "disasm    disassemble a machine-code snapshot at its load address (Z80, undocumented\n"
    "          instructions included); --sym takes labels from pasmo's symbol table, a\n"
    "          z80asm -L label file or ADDR NAME lines; --from and --to limit the listing\n"
    "          (hexadecimal as 7B00, $7B00 or 0x7B00, #decimal, or a label)\n"
    "\n"
    "Disk images (40 tracks of 2480 bytes, as the emulator's drive keeps them, or\n"
    "2464-byte tracks, a short last track or a stray byte after them, as archives\n"
    "hold them; an image is written back in its own layout and size):\n"
    "dir       list the files: type (T BASIC, B binary, D data), name, addresses, size,\n"
    "          and the sectors free\n"
    "get       write file NAME as OUT: a T or B file as a .VZ snapshot, a D file as text;\n"
    "          an existing OUT is replaced only with --force\n"
    "put       add a .VZ snapshot (BASIC as T, machine code as B) under NAME (default: the\n"
    "          file's name, cut to 8 characters); --data adds a text file as a D file;\n"
    "          a name that exists or a full disk is refused and the image left unchanged\n"
    "format    write a blank formatted disk; --force formats an existing image anew\n"
    "put and format refuse an image a running TARN has mounted; an image or OUT named\n"
    "through a link is replaced where the link points, keeping its mode and owner\n"
    "\n"
    "Tapes (.cvz tape byte images, .wav recordings of any rate, 8 or 16-bit):\n"
    "tape      with one file, list its programs: number, type, name, addresses, size and\n"
    "          whether the checksum is right; with two, convert IN (.vz, .cvz or .wav) to\n"
    "          OUT by OUT's extension: .cvz, .wav (22050 Hz 8-bit mono, the machine's own\n"
    "          signal) or .vz (program NUMBER of the tape, the first by default)\n";

// Snapshots hold at most a header and the 64 KB the program can fill.
constexpr size_t SNAPSHOT_FILE_MAX = SNAPSHOT_HEADER_BYTES + 0x10000;

// Reports its own failures on stderr, so callers just return STATUS_FAILED without printing again.
// `what` completes the sentence "too large for ...".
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
    // Reached after the read failure above, and by a result that has no case of its own.
    return false;
}

// Splits a file into its parsed header and the program bytes behind it. Both outputs are written
// only on success. A file that is exactly one header long passes and gives an empty program, so a
// caller that needs at least one byte must check for that itself.
bool read_snapshot(const char *path, SnapshotHeader &header, std::vector<uint8_t> &program) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, SNAPSHOT_FILE_MAX, "a snapshot", bytes)) return false;
    // This has to come before the parse, which is given a bare pointer and no length.
    if (bytes.size() < static_cast<size_t>(SNAPSHOT_HEADER_BYTES)) {
        std::fprintf(stderr, "tarn-vz: %s: %zu bytes, shorter than a snapshot's %d-byte header\n",
                     path, bytes.size(), SNAPSHOT_HEADER_BYTES);
        return false;
    }
    header = snapshot_header_parse(bytes.data());
    program.assign(bytes.begin() + SNAPSHOT_HEADER_BYTES, bytes.end());
    return true;
}

// An unknown type still gets a text, so that info can describe such a snapshot and list can name
// it when refusing it.
const char *type_name(uint8_t type) {
    if (type == SNAPSHOT_TYPE_BASIC) return "BASIC program";
    if (type == SNAPSHOT_TYPE_MACHINE_CODE) return "machine code";
    return "unknown type";
}

// The name field as text: printable characters up to the first zero byte.
std::string printable_name(const SnapshotHeader &header) {
    std::string name;
    // The loop is bounded by the array itself, so a name field with no zero byte in it is still
    // read no further than its end.
    for (char c : header.name) {
        if (c == 0) break;
        // Plain char may be signed: without the cast a byte such as 0x9F would be widened to a
        // negative int, fail the range test for the wrong reason and print as more than two
        // hexadecimal digits.
        uint8_t u = static_cast<uint8_t>(c);
        if (u >= 0x20 && u <= 0x7E) {
            name += c;
        } else {
            // Two braces, two digits and the terminating zero: 0x9F becomes {9F}.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "{%02X}", u);
            name += escaped;
        }
    }
    return name;
}

// Takes a snapshot of any type, unlike list and disasm, so it is the command to try on a file
// those two refuse.
int command_info(const char *path) {
    SnapshotHeader header;
    std::vector<uint8_t> program;
    if (!read_snapshot(path, header, program)) return STATUS_FAILED;
    std::string magic;
    for (char c : header.magic) {
        uint8_t u = static_cast<uint8_t>(c);
        // Bytes that do not print become dots, which keeps control codes in a damaged file away
        // from the terminal.
        magic += u >= 0x20 && u <= 0x7E ? c : '.';
    }
    std::printf("magic:  %s\n", magic.c_str());
    std::printf("name:   %s\n", printable_name(header).c_str());
    std::printf("type:   0x%02X (%s)\n", header.type, type_name(header.type));
    std::printf("start:  0x%04X\n", header.start);
    std::printf("length: %zu bytes\n", program.size());
    // The bytes from the start address up to 0xFFFF. For a start of 0x7AE9 that is 0x8517, or
    // 34071. The start is 16 bits wide, so room is at least 1.
    size_t room = 0x10000u - header.start;
    if (program.size() > room) {
        std::printf("end:    0xFFFF (%zu bytes past it are not loaded)\n", program.size() - room);
    } else {
        std::printf("end:    0x%04zX\n", header.start + program.size());
    }
    return STATUS_OK;
}

// The listing goes to stdout and every remark to stderr, so redirected output holds program text
// alone. The remarks on long lines and on the start address leave the status at STATUS_OK; only an
// inexact listing changes it.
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
    // With a start of 0xFFF0, room is 16, so a 100-byte program is listed from its first 16 bytes.
    if (program.size() > room) program.resize(room);
    BasicListing listing;
    basic_text_list(program.data(), program.size(), header.start, listing);
    // Written by length rather than as a format string or C string, so nothing in the program's
    // text is interpreted or cuts the output short.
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
    // Tested last, after the text is out: a damaged program still gives as much of a listing as
    // could be made.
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
    // The search starts at the base name, so a dot in a folder's name is not taken for an
    // extension.
    const char *dot = std::strrchr(base, '.');
    // Only the last dot counts, and a leading one does not: games/my_prog.v2.bas gives MY_PROG.V2,
    // while .bas keeps its whole name instead of becoming empty.
    size_t length =
        dot != nullptr && dot != base ? static_cast<size_t>(dot - base) : std::strlen(base);
    size_t kept = 0;
    // `name` is a reference to an array, so sizeof gives the field's full size; one byte less is
    // filled and the memset's zero stays at the end.
    for (size_t i = 0; i < length && kept < sizeof name - 1; i++) {
        // toupper is defined only for unsigned char values and EOF, hence the cast before the
        // call.
        int c = std::toupper(static_cast<unsigned char>(base[i]));
        if (c >= 0x20 && c <= 0x5F) name[kept++] = static_cast<char>(c);
    }
}

// The whole snapshot is built in memory before the output is opened, so a listing that cannot be
// read or tokenized leaves OUT untouched.
int command_tokenize(const char *in, const char *out, bool long_lines) {
    std::vector<uint8_t> text;
    if (!read_file(in, BASIC_TEXT_FILE_MAX, "a BASIC listing", text)) return STATUS_FAILED;
    // A zero byte marks a binary file, such as a snapshot given by mistake. The test for empty
    // comes first because data() of an empty vector may be null, which memchr must not be given.
    if (!text.empty() && std::memchr(text.data(), 0, text.size()) != nullptr) {
        std::fprintf(stderr, "tarn-vz: %s: not a BASIC listing (it holds zero bytes)\n", in);
        return STATUS_FAILED;
    }
    std::vector<uint8_t> program;
    BasicTextError error;
    // A limit of 0 stands for no limit.
    int limit = long_lines ? 0 : BASIC_TEXT_TYPED_LINE_MAX;
    if (!basic_text_tokenize(reinterpret_cast<const char *>(text.data()), text.size(),
                             BASIC_TEXT_LOAD_ADDRESS, limit, program, error)) {
        // A line number above zero ties the error to one line of the listing; otherwise the
        // message concerns the file as a whole.
        if (error.file_line > 0) {
            std::fprintf(stderr, "tarn-vz: %s: line %d: %s\n", in, error.file_line, error.reason);
        } else {
            std::fprintf(stderr, "tarn-vz: %s: %s\n", in, error.reason);
        }
        return STATUS_FAILED;
    }
    // Only a warning: the snapshot is still written, without the characters it names.
    const std::string untypable =
        basic_text_untypable_warning(reinterpret_cast<const char *>(text.data()), text.size());
    if (!untypable.empty()) std::fprintf(stderr, "tarn-vz: %s: %s\n", in, untypable.c_str());
    // The header starts uninitialised, so magic, name, type and start must all be filled in before
    // the build below reads them.
    SnapshotHeader header;
    std::memcpy(header.magic, "VZF0", sizeof header.magic);
    name_from_path(in, header.name);
    header.type = SNAPSHOT_TYPE_BASIC;
    header.start = BASIC_TEXT_LOAD_ADDRESS;
    // The header takes the first SNAPSHOT_HEADER_BYTES and the program is appended behind it, the
    // same layout that read_snapshot splits.
    std::vector<uint8_t> bytes(SNAPSHOT_HEADER_BYTES);
    snapshot_header_build(header, bytes.data());
    bytes.insert(bytes.end(), program.begin(), program.end());

    // A failed write leaves whatever the path held: never a half-written
    // snapshot, and never a removed device or link.
    OutputFile output;
    FILE *file = output_file_open(output, out);
    if (file == nullptr) {
        std::fprintf(stderr, "tarn-vz: %s: cannot be written\n", out);
        return STATUS_FAILED;
    }
    // A short write is remembered rather than returned at once, because output_file_close must run
    // in either case and is told whether the contents are complete.
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing can fail even when every byte was accepted, so success is reported only after it.
    if (output_file_close(output, written) != 0) {
        std::fprintf(stderr, "tarn-vz: %s: cannot be written\n", out);
        return STATUS_FAILED;
    }
    return STATUS_OK;
}

// A full 64 KB memory for the disassembler to read from. It starts as zeros, so a look past the
// program's end finds 0 instead of undefined data.
struct DisasmImage {
    uint8_t memory[0x10000] = {};
    // Borrowed, not owned. It must be set before the label callback runs, which dereferences it
    // unchecked.
    const SymbolTable *symbols = nullptr;
};

// The disassembler passes back the context it was given; a 16-bit address cannot index outside the
// 64 KB array.
uint8_t disasm_image_read(void *ctx, uint16_t addr) {
    return static_cast<DisasmImage *>(ctx)->memory[addr];
}

const char *disasm_image_label(void *ctx, uint16_t addr) {
    return symbols_name_at(*static_cast<DisasmImage *>(ctx)->symbols, addr);
}

// An address as the monitor takes it: hexadecimal (7B00, $7B00, 0x7B00),
// #decimal, or a label.
bool parse_address(const char *text, const SymbolTable &symbols, uint16_t &addr) {
    // Numbers are tried first and labels second, so text that reads as hexadecimal is an address
    // even if a label has the same name: BEEF means 0xBEEF. The label lookup gets the original
    // text, prefix included.
    const char *digits = text;
    int base = 16;
    if (*digits == '$') {
        digits++;
    } else if (*digits == '#') {
        digits++;
        base = 10;
    } else if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits += 2;
    }
    // Five digits are enough for 65535 in decimal and too few to overflow strtoul. Longer text can
    // only be a label.
    if (*digits != '\0' && std::strlen(digits) <= 5) {
        char *end = nullptr;
        unsigned long value = std::strtoul(digits, &end, base);
        // The whole text must be used up, so #7B is no number. The isxdigit test turns away a
        // leading sign or space, which strtoul would skip. As an example, #31465 gives 0x7AE9.
        if (*end == '\0' && std::isxdigit(static_cast<unsigned char>(*digits)) && value <= 0xFFFF) {
            addr = static_cast<uint16_t>(value);
            return true;
        }
    }
    return symbols_value_of(symbols, text, addr);
}

// A null field means the option was not given. The strings belong to argv and are not copied.
struct DisasmOptions {
    const char *sym = nullptr;
    const char *from = nullptr;
    const char *to = nullptr;
};

// Symbols are loaded before --from and --to are looked at, because either may be a label. Types
// other than BASIC, unknown ones included, are disassembled.
int command_disasm(const char *path, const DisasmOptions &options) {
    SymbolTable symbols;
    if (options.sym != nullptr) {
        SymbolLoadResult loaded = symbols_load(symbols, options.sym);
        if (!loaded.ok) {
            std::fprintf(stderr, "tarn-vz: %s: %s\n", options.sym, loaded.message.c_str());
            return STATUS_FAILED;
        }
        // A successful load may still carry a message; it is shown and the work goes on.
        if (!loaded.message.empty())
            std::fprintf(stderr, "tarn-vz: %s: %s\n", options.sym, loaded.message.c_str());
    }
    SnapshotHeader header;
    std::vector<uint8_t> program;
    if (!read_snapshot(path, header, program)) return STATUS_FAILED;
    if (header.type == SNAPSHOT_TYPE_BASIC) {
        std::fprintf(stderr,
                     "tarn-vz: %s: a BASIC program, nothing to disassemble; use tarn-vz list\n",
                     path);
        return STATUS_FAILED;
    }
    // Without this check, `last` below would come out one less than `first`, and for a start of 0
    // it would wrap round.
    if (program.empty()) {
        std::fprintf(stderr, "tarn-vz: %s: holds no program bytes\n", path);
        return STATUS_FAILED;
    }
    // What lies past 0xFFFF never reaches memory.
    size_t room = 0x10000u - header.start;
    if (program.size() > room) program.resize(room);
    // Both bounds are inclusive: 16 bytes at 0x8000 give 0x8000 and 0x800F. They are wider than 16
    // bits so that the sums below cannot wrap at 0xFFFF.
    unsigned first = header.start;
    unsigned last = header.start + static_cast<unsigned>(program.size()) - 1;

    unsigned from = first, to = last;
    // Each tuple carries a pointer to `from` or `to`, so one body checks both options and stores
    // the result in the right variable. An option left out keeps its default, the program's first
    // or last byte.
    for (auto [option, text, value] :
         {std::tuple{"--from", options.from, &from}, std::tuple{"--to", options.to, &to}}) {
        if (text == nullptr) continue;
        uint16_t addr = 0;
        if (!parse_address(text, symbols, addr)) {
            std::fprintf(stderr, "tarn-vz: %s %s: not an address or a known label\n", option, text);
            return STATUS_FAILED;
        }
        if (addr < first || addr > last) {
            std::fprintf(stderr, "tarn-vz: %s %04X: outside the program (%04X-%04X)\n", option,
                         addr, first, last);
            return STATUS_FAILED;
        }
        *value = addr;
    }
    if (from > to) {
        std::fprintf(stderr, "tarn-vz: --from %04X lies after --to %04X\n", from, to);
        return STATUS_FAILED;
    }

    // Allocated on the heap because the image is over 64 KB, a lot to put on the stack.
    auto image = std::make_unique<DisasmImage>();
    // Fits because the program was cut to `room` above.
    std::memcpy(image->memory + header.start, program.data(), program.size());
    image->symbols = &symbols;
    DisasmSource src{disasm_image_read, disasm_image_label, image.get()};
    // An instruction that would run past the program's last byte is shown as
    // the bytes that are there.
    unsigned addr = from;
    // `addr` must stay wider than 16 bits: when `to` is 0xFFFF the loop ends by `addr` reaching
    // 0x10000, where a uint16_t would wrap to 0 and never finish.
    while (addr <= to) {
        char text[DISASM_TEXT_MAX + 16];
        int length = z80_disasm(src, static_cast<uint16_t>(addr), text, sizeof text);
        // The test is against the program's end, not `to`, so an instruction that starts at or
        // before `to` is shown whole. With `last` at 0x800F, a three-byte CD at 0x800E would end
        // at 0x8010; it is cut to two bytes and shown as DB $CD and the byte after it.
        if (addr + static_cast<unsigned>(length) - 1 > last) {
            length = static_cast<int>(last - addr + 1);
            std::string data = "DB ";
            for (int i = 0; i < length; ++i) {
                // A comma, the dollar sign, two digits and the terminating zero.
                char byte[5];
                std::snprintf(byte, sizeof byte, i == 0 ? "$%02X" : ",$%02X",
                              image->memory[addr + i]);
                data += byte;
            }
            std::snprintf(text, sizeof text, "%s", data.c_str());
        }
        // Only a label at the first byte of an instruction gets a line of its own; one that points
        // into the middle of an instruction is passed over here.
        if (const char *name = symbols_name_at(symbols, static_cast<uint16_t>(addr)))
            std::printf("%s:\n", name);
        // Each byte takes three characters. The longest Z80 instruction has four bytes, so 12
        // characters and the zero fit, and the column below is 12 wide to match.
        char hex[16] = "";
        for (int i = 0; i < length; ++i)
            std::snprintf(hex + 3 * i, sizeof hex - 3 * i, "%02X ", image->memory[addr + i]);
        std::printf("%04X  %-12s  %s\n", addr, hex, text);
        addr += static_cast<unsigned>(length);
    }
    return STATUS_OK;
}

// Returns the status so that callers can complain and leave in one statement. The message is used
// only during the call, so the c_str() of a temporary string may be passed.
int usage_error(const char *message) {
    std::fprintf(stderr, "tarn-vz: %s\n%s", message, USAGE);
    return STATUS_FAILED;
}

} // namespace

// The command word comes first; options and operands may then be mixed in any order. Options are
// gathered in one pass, and only afterwards is the number of operands checked against what the
// command takes.
int main(int argc, char **argv) {
    if (argc < 2) return usage_error("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(USAGE, stdout);
        return STATUS_OK;
    }
    if (command == "--version") {
        std::printf("tarn-vz %s\n", TARN_VERSION);
        return STATUS_OK;
    }
    std::vector<const char *> operands;
    bool long_lines = false;
    DisasmOptions disasm;
    bool data = false;
    bool force = false;
    for (int i = 2; i < argc; i++) {
        const char **disasm_option = nullptr;
        // An option is recognised only with its own command. With another one it falls through to
        // the unknown-option error instead of being ignored.
        if (command == "disasm") {
            if (std::strcmp(argv[i], "--sym") == 0) disasm_option = &disasm.sym;
            if (std::strcmp(argv[i], "--from") == 0) disasm_option = &disasm.from;
            if (std::strcmp(argv[i], "--to") == 0) disasm_option = &disasm.to;
        }
        if (disasm_option != nullptr) {
            // The next argument is taken as the value whatever it looks like, even if it begins
            // with dashes; `++i` keeps it from being read again as an operand.
            if (i + 1 >= argc)
                return usage_error((std::string(argv[i]) + " needs a value").c_str());
            *disasm_option = argv[++i];
        } else if (std::strcmp(argv[i], "--long-lines") == 0 && command == "tokenize") {
            long_lines = true;
        } else if (std::strcmp(argv[i], "--data") == 0 && command == "put") {
            data = true;
        } else if (std::strcmp(argv[i], "--force") == 0 &&
                   (command == "format" || command == "get")) {
            force = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            // Ends the run wherever it stands among the arguments, before the operands are
            // counted, though an unknown option to its left is reported first.
            std::fputs(USAGE, stdout);
            return STATUS_OK;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            // Only a double dash marks an option, so a file whose name begins with a single dash
            // is taken as an operand.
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
    if (command == "disasm") {
        if (operands.size() != 1) return usage_error("disasm takes one file");
        return command_disasm(operands[0], disasm);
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
        return disk_command_get(operands[0], operands[1], operands[2], force);
    }
    if (command == "put") {
        if (operands.size() != 2 && operands.size() != 3)
            return usage_error("put takes a disk image, a file and an optional name");
        // A null name asks for the default made from the file's name.
        return disk_command_put(operands[0], operands[1],
                                operands.size() == 3 ? operands[2] : nullptr, data);
    }
    if (command == "tape") {
        // The number of operands alone decides between listing and converting.
        if (operands.size() == 1) return tape_command_list(operands[0]);
        if (operands.size() == 2 || operands.size() == 3) {
            int number = 1;
            if (operands.size() == 3) {
                char *end = nullptr;
                long n = std::strtol(operands[2], &end, 10);
                // Refuses text without digits, trailing characters as in 2x, and numbers out of
                // range. A value too big for long comes back from strtol as LONG_MAX and fails the
                // upper bound, which also makes the cast to int lossless.
                if (end == operands[2] || *end != '\0' || n < 1 || n > 10000)
                    return usage_error("the program number is a number from 1");
                number = static_cast<int>(n);
            }
            return tape_command_convert(operands[0], operands[1], number);
        }
        return usage_error("tape takes a tape to list, or a file to convert and the file to write");
    }
    return usage_error(("unknown command " + command).c_str());
}
