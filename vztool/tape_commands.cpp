// tarn-vz tape: tapes listed and converted.
#include "vztool/tape_commands.h"

#include "media/load_kind.h"
#include "media/media_file.h"
#include "media/output_file.h"
#include "media/snapshot.h"
#include "media/tape_bytes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// A minute of a 16-bit stereo 48 kHz recording holds a few tapes' worth.
constexpr size_t WAV_FILE_MAX = 256 * 1024 * 1024;
constexpr size_t SNAPSHOT_FILE_MAX = SNAPSHOT_HEADER_BYTES + 0x10000;
// 12 bytes of RIFF header, 24 of format chunk and 8 that open the data chunk.
constexpr int WAV_HEADER_BYTES = 44;

// The extension is passed without its dot and compared without regard to case. A dot before the
// last slash belongs to a folder, so "tapes.wav/out" has no extension.
bool has_extension(const char *path, const char *extension) {
    const char *slash = std::strrchr(path, '/');
    const char *dot = std::strrchr(path, '.');
    return dot != nullptr && (slash == nullptr || dot > slash) &&
           strcasecmp(dot + 1, extension) == 0;
}

// Prints the reason for each failure, so callers only pass the false on.
bool read_all(const char *path, size_t max, std::vector<uint8_t> &bytes) {
    switch (media_file_read_all(path, max, bytes)) {
    case MEDIA_FILE_READ_OK: return true;
    case MEDIA_FILE_READ_UNOPENABLE:
        std::fprintf(stderr, "tarn-vz: %s: cannot be opened\n", path);
        break;
    case MEDIA_FILE_READ_TOO_LARGE:
        std::fprintf(stderr, "tarn-vz: %s: larger than %zu bytes, too large for a tape\n", path,
                     max);
        break;
    case MEDIA_FILE_READ_FAILED: std::fprintf(stderr, "tarn-vz: %s: cannot be read\n", path); break;
    }
    return false;
}

// The tape bytes of a file: a recording decoded, a tape byte image as it
// is, a snapshot as a one-program tape.
bool tape_bytes_of(const char *path, std::vector<uint8_t> &tape) {
    std::vector<uint8_t> file;
    if (!read_all(path, WAV_FILE_MAX, file)) return false;
    // A recording is known by its first bytes, whatever its file name. The size test keeps the
    // comparison inside the buffer.
    if (file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0) {
        std::vector<uint8_t> samples;
        int rate = 0;
        std::string why;
        if (!tape_wave_samples(file.data(), file.size(), samples, rate, why)) {
            std::fprintf(stderr, "tarn-vz: %s: %s\n", path, why.c_str());
            return false;
        }
        tape = tape_bytes_from_wave(samples, rate);
        return true;
    }
    LoadKind kind =
        load_kind_of(path, file.data(), file.size(), static_cast<long long>(file.size()));
    if (kind == LOAD_KIND_SNAPSHOT) {
        // The file was read under the far larger limit for recordings, so a snapshot's own bounds
        // are checked here, before the parser reads the header.
        if (file.size() > SNAPSHOT_FILE_MAX || file.size() < size_t(SNAPSHOT_HEADER_BYTES)) {
            std::fprintf(stderr, "tarn-vz: %s: not a snapshot of the machine's memory\n", path);
            return false;
        }
        SnapshotHeader header = snapshot_header_parse(file.data());
        size_t size = file.size() - SNAPSHOT_HEADER_BYTES;
        if (size > 0x10000u - header.start) {
            std::fprintf(stderr, "tarn-vz: %s: runs past 0xFFFF\n", path);
            return false;
        }
        std::string name;
        // Stops at a zero or at the end of the field, so a name that fills the field needs no
        // terminator.
        for (char c : header.name) {
            if (c == 0) break;
            name.push_back(c);
        }
        // Putting the snapshot into tape form lets list and convert handle it through
        // tape_bytes_parse like any other tape.
        tape = tape_bytes_record(header.type, name, header.start,
                                 file.data() + SNAPSHOT_HEADER_BYTES, size);
        return true;
    }
    // Every other kind passes through unexamined; if it is no tape, that shows only when the
    // callers find no programs in it.
    tape = std::move(file);
    return true;
}

// Writes two parts in a row so that a header need not be copied in front of a large body. Either
// part may be empty.
bool write_out(const char *path, const std::vector<uint8_t> &head,
               const std::vector<uint8_t> &body) {
    OutputFile out;
    FILE *file = output_file_open(out, path);
    if (file == nullptr) {
        std::fprintf(stderr, "tarn-vz: %s: cannot be written\n", path);
        return false;
    }
    bool written =
        (head.empty() || std::fwrite(head.data(), 1, head.size(), file) == head.size()) &&
        (body.empty() || std::fwrite(body.data(), 1, body.size(), file) == body.size());
    // Called even after a failed write, with the outcome passed along, so the output is closed on
    // both paths. A failure in closing counts as a failed write too.
    if (output_file_close(out, written) != 0) {
        std::fprintf(stderr, "tarn-vz: %s: cannot be written\n", path);
        return false;
    }
    return true;
}

std::vector<uint8_t> wav_header(uint32_t samples) {
    // The vector starts as zeros, so the two-byte fields below need only their low byte set.
    std::vector<uint8_t> h(WAV_HEADER_BYTES);
    // Stores the low byte first whatever the host's byte order, as WAV requires: 0x1234 becomes 34
    // 12 00 00.
    auto u32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus one byte per sample.
    u32(4, samples + 36);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    u32(16, 16);
    h[20] = 1; // PCM
    h[22] = 1; // mono
    u32(24, TAPE_SAMPLE_RATE);
    // Bytes per second equal samples per second, because one 8-bit mono sample is one byte. The
    // block size of 1 and the 8 bits set next must agree with this.
    u32(28, TAPE_SAMPLE_RATE);
    h[32] = 1;
    h[34] = 8;
    std::memcpy(h.data() + 36, "data", 4);
    u32(40, samples);
    return h;
}

// Escapes bytes outside printable ASCII, so control codes in a name cannot disturb the terminal or
// the columns.
std::string shown_name(const std::string &name) {
    std::string out;
    for (char c : name) {
        uint8_t u = static_cast<uint8_t>(c);
        if (u >= 0x20 && u <= 0x7E) {
            out += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "{%02X}", u);
            out += escaped;
        }
    }
    return out;
}

} // namespace

// A tape without programs prints a count of 0 and returns 1, so a script can tell it from a useful
// tape.
int tape_command_list(const char *path) {
    std::vector<uint8_t> tape;
    if (!tape_bytes_of(path, tape)) return 1;
    std::vector<TapeProgram> programs = tape_bytes_parse(tape.data(), tape.size());
    int number = 0;
    for (const TapeProgram &p : programs) {
        // Programs that are cut short are numbered too, so the numbers agree with those
        // tape_command_convert takes.
        number++;
        char type = p.type == SNAPSHOT_TYPE_BASIC          ? 'T'
                    : p.type == SNAPSHOT_TYPE_MACHINE_CODE ? 'B'
                                                           : '?';
        // For a program cut short, the addresses, size and checksum are left out.
        if (!p.complete) {
            std::printf("%2d  %c %02X  %-17s  cut short\n", number, type, p.type,
                        shown_name(p.name).c_str());
            continue;
        }
        std::printf("%2d  %c %02X  %-17s  %04X-%04X  %5u bytes  %s\n", number, type, p.type,
                    shown_name(p.name).c_str(), p.start, p.end,
                    p.end >= p.start ? unsigned(p.end - p.start) : 0u,
                    p.sum_ok ? "checksum right" : "checksum WRONG");
    }
    std::printf("%d program%s\n", number, number == 1 ? "" : "s");
    return programs.empty() ? 1 : 0;
}

int tape_command_convert(const char *in_path, const char *out_path, int number) {
    std::vector<uint8_t> tape;
    if (!tape_bytes_of(in_path, tape)) return 1;
    std::vector<TapeProgram> programs = tape_bytes_parse(tape.data(), tape.size());
    // Applies to all three output formats: input in which no program is found is not converted at
    // all.
    if (programs.empty()) {
        std::fprintf(stderr, "tarn-vz: %s: no tape recording found\n", in_path);
        return 1;
    }
    // For .wav and .cvz the whole tape is written, and the program number plays no part. Damaged
    // programs go along unchanged, as the checks on them come only for .vz.
    if (has_extension(out_path, "wav")) {
        std::vector<uint8_t> samples;
        tape_bytes_to_wave(tape.data(), tape.size(), samples);
        return write_out(out_path, wav_header(static_cast<uint32_t>(samples.size())), samples) ? 0
                                                                                               : 1;
    }
    if (has_extension(out_path, "cvz")) return write_out(out_path, {}, tape) ? 0 : 1;
    if (!has_extension(out_path, "vz")) {
        std::fprintf(stderr, "tarn-vz: %s: the file to write must end .vz, .cvz or .wav\n",
                     out_path);
        return 1;
    }
    // Numbers start at 1. Testing the lower bound first keeps a negative number from turning into
    // a huge one in the cast.
    if (number < 1 || static_cast<size_t>(number) > programs.size()) {
        std::fprintf(stderr, "tarn-vz: %s: no program %d (the tape holds %zu)\n", in_path, number,
                     programs.size());
        return 1;
    }
    const TapeProgram &p = programs[number - 1];
    // A snapshot has no checksum field to carry the damage along, so a bad program is refused
    // instead of being saved as if it were whole.
    if (!p.complete || !p.sum_ok) {
        std::fprintf(stderr, "tarn-vz: %s: program %d (%s) is %s; nothing written\n", in_path,
                     number, shown_name(p.name).c_str(),
                     p.complete ? "damaged (checksum wrong)" : "cut short");
        return 1;
    }
    if (programs.size() > 1 && number == 1)
        std::fprintf(stderr, "tarn-vz: %s: the tape holds %zu programs; wrote the first\n", in_path,
                     programs.size());
    std::vector<uint8_t> header(SNAPSHOT_HEADER_BYTES, 0);
    std::memcpy(header.data(), "VZF0", 4);
    // The name takes bytes 4 to 20, at most 17, and stops short of the type at byte 21. A shorter
    // name is followed by the zeros already there.
    std::memcpy(header.data() + 4, p.name.data(), p.name.size() < 17 ? p.name.size() : 17);
    header[21] = p.type;
    // The start address goes low byte first: 0x7AE9 is stored as E9 7A.
    header[22] = static_cast<uint8_t>(p.start);
    header[23] = static_cast<uint8_t>(p.start >> 8);
    // The end is exclusive, so 7AE9 to 7B00 copies 23 bytes from data_offset on.
    std::vector<uint8_t> body(tape.begin() + static_cast<long>(p.data_offset),
                              tape.begin() + static_cast<long>(p.data_offset + (p.end - p.start)));
    return write_out(out_path, header, body) ? 0 : 1;
}
