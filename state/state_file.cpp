/*
 * Packs the machine's chunk stream into a compressed file with a checksum, and unpacks it again.
 * Saving goes from state_save_file through state_encode to machine_state_write; loading goes from
 * state_load_file through state_decode to machine_state_read. Decoding finishes its checks of
 * header, length and CRC before machine_state_read gets the stream, so a file refused by them does
 * not reach the machine.
 */
#include "state/state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <zlib.h>

#include "media/media_file.h"
#include "media/output_file.h"
#include "state/machine_state.h"

namespace {

// Has no terminating NUL, so that sizeof gives the 8 bytes that go into the file.
constexpr char STATE_MAGIC[8] = {'T', 'A', 'R', 'N', 'S', 'T', 'A', 'T'};

} // namespace

bool state_encode(std::vector<uint8_t> *file) {
    StateWriter stream;
    stream.bytes.reserve(0x20000);
    machine_state_write(&stream);
    // `packed` goes into compress2 as the room there is, the worst case for this length, and comes
    // out as the bytes used.
    uLongf packed = compressBound(uLong(stream.bytes.size()));
    StateWriter out;
    out.bytes.reserve(STATE_HEADER_SIZE + packed);
    state_put_bytes(&out, STATE_MAGIC, sizeof STATE_MAGIC);
    state_put_u16(&out, STATE_FORMAT_VERSION);
    state_put_u16(&out, 0);
    state_put_u32(&out, uint32_t(stream.bytes.size()));
    state_put_u32(&out, uint32_t(crc32(0, stream.bytes.data(), uInt(stream.bytes.size()))));
    // Holds the place of the compressed length, which is not known before compress2 has run.
    state_put_u32(&out, 0);
    out.bytes.resize(STATE_HEADER_SIZE + packed);
    // The fastest level: the zeros and repeats of memory pack well anyway.
    if (compress2(out.bytes.data() + STATE_HEADER_SIZE, &packed, stream.bytes.data(),
                  uLong(stream.bytes.size()), Z_BEST_SPEED) != Z_OK) {
        file->clear();
        return false;
    }
    // Cuts off the unused room, since state_decode wants the compressed length to match the rest
    // of the file exactly. The length then goes to offset 20, after 8 + 2 + 2 + 4 + 4 bytes.
    out.bytes.resize(STATE_HEADER_SIZE + packed);
    for (int i = 0; i < 4; i++) out.bytes[20 + i] = uint8_t(packed >> (8 * i));
    *file = std::move(out.bytes);
    return true;
}

int state_decode(const uint8_t *bytes, size_t count, std::string *reason, std::string *warnings) {
    if (count < STATE_HEADER_SIZE || std::memcmp(bytes, STATE_MAGIC, sizeof STATE_MAGIC) != 0) {
        *reason = "it is not a TARN state";
        return 1;
    }
    StateReader header = state_reader(bytes + 8, STATE_HEADER_SIZE - 8);
    const uint16_t version = state_get_u16(&header);
    const uint16_t reserved = state_get_u16(&header);
    const uint32_t length = state_get_u32(&header);
    const uint32_t crc = state_get_u32(&header);
    const uint32_t packed = state_get_u32(&header);
    // Tested before the other fields, so that a newer format is reported as newer and not as
    // damaged.
    if (version > 0 && version > STATE_FORMAT_VERSION) {
        *reason = "it is of a newer format (" + std::to_string(version) + ") than this TARN reads";
        return 1;
    }
    // The limit on `length` comes before the buffer is allocated: the field alone could ask for
    // nearly 4 GB.
    if (version == 0 || reserved != 0 || length > STATE_MAX_STREAM ||
        packed != count - STATE_HEADER_SIZE) {
        *reason = "it is damaged (its header does not fit the file)";
        return 1;
    }
    std::vector<uint8_t> stream(length);
    uLongf got = length;
    // uncompress also succeeds when the data ends early, hence the separate test of `got`.
    if (uncompress(stream.data(), &got, bytes + STATE_HEADER_SIZE, packed) != Z_OK ||
        got != length || uint32_t(crc32(0, stream.data(), uInt(length))) != crc) {
        *reason = "it is damaged (its contents do not unpack as written)";
        return 1;
    }
    return machine_state_read(stream.data(), stream.size(), version, reason, warnings);
}

int state_save_file(const char *path, std::string *reason) {
    std::vector<uint8_t> file;
    // Packed before the output is opened, so a failure here leaves the path alone.
    if (!state_encode(&file)) {
        *reason = "it could not be packed";
        return 1;
    }
    OutputFile out;
    if (output_file_open(out, path) == nullptr) {
        *reason = std::strerror(errno);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out.file) == file.size();
    // Closed after a short write too; `written` tells it whether all the bytes were accepted.
    if (output_file_close(out, written) != 0) {
        *reason = "it could not be written";
        return 1;
    }
    return 0;
}

int state_load_file(const char *path, std::string *reason, std::string *warnings) {
    std::vector<uint8_t> bytes;
    switch (media_file_read_all(path, STATE_MAX_FILE, bytes)) {
    case MEDIA_FILE_READ_OK: break;
    case MEDIA_FILE_READ_TOO_LARGE: *reason = "it is too large to be a TARN state"; return 1;
    case MEDIA_FILE_READ_UNOPENABLE: *reason = "it cannot be opened"; return 1;
    default: *reason = "it cannot be read"; return 1;
    }
    return state_decode(bytes.data(), bytes.size(), reason, warnings);
}

int state_save_reported(const char *path) {
    std::string reason;
    if (state_save_file(path, &reason) != 0) {
        std::fprintf(stderr, "tarn: cannot write the state \"%s\": %s\n", path, reason.c_str());
        return 1;
    }
    return 0;
}

int state_load_reported(const char *path) {
    std::string reason, warnings;
    const int result = state_load_file(path, &reason, &warnings);
    // Printed whatever the result, as a state that loads can have warnings too.
    std::fputs(warnings.c_str(), stderr);
    if (result != 0)
        std::fprintf(stderr, "tarn: the state \"%s\" was not loaded: %s\n", path, reason.c_str());
    return result;
}
