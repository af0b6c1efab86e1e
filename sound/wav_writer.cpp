/*
 * Puts samples behind a header whose sizes are provisional until the data is counted. Starting
 * writes that header and finds out whether the file can be rewound; each write adds to the byte
 * count, from which a header update rewrites the sizes. Finishing updates once more and closes. A
 * failure sticks: later writes and updates do nothing, and finishing still closes the file and
 * reports it.
 */
#include "sound/wav_writer.h"

#include <cstring>
#include <sys/stat.h>

namespace {

// Little-endian, whatever the host.
void put_u32(uint8_t *at, uint32_t value) {
    for (int i = 0; i < 4; i++) at[i] = uint8_t(value >> (8 * i));
}

void put_u16(uint8_t *at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void header_make(uint8_t (&header)[WAV_HEADER_SIZE], int32_t rate, uint32_t data_bytes) {
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 44 - 8 = 36 of header, plus the data.
    put_u32(header + 4, 36 + data_bytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put_u32(header + 16, 16);
    put_u16(header + 20, 1); // PCM
    put_u16(header + 22, 1); // mono
    put_u32(header + 24, uint32_t(rate));
    put_u32(header + 28, uint32_t(rate) * 2);
    put_u16(header + 32, 2);
    put_u16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put_u32(header + 40, data_bytes);
}

// The largest data that keeps the RIFF size within 32 bits.
constexpr uint32_t WAV_DATA_LIMIT = 0xFFFFFFFFu - 36 - 1;

} // namespace

int wav_writer_start(WavWriter *wav, FILE *file, int32_t rate) {
    struct stat info;
    // A file that fstat cannot describe counts as a stream too, so no seek is tried on it.
    const bool stream = fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode);
    *wav = WavWriter{file, 0, rate, false, stream};
    uint8_t header[WAV_HEADER_SIZE];
    // A reader of a stream takes the data to run until the stream ends.
    header_make(header, rate, stream ? WAV_DATA_LIMIT & ~1u : 0);
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header) wav->failed = true;
    return wav->failed ? 1 : 0;
}

void wav_writer_write(WavWriter *wav, const int16_t *samples, int32_t count) {
    if (wav->file == nullptr || wav->failed || count <= 0) return;
    // At the limit the count becomes 0 and the loop is skipped, without setting the failed flag.
    if (uint64_t(wav->data_bytes) + uint64_t(count) * 2 > WAV_DATA_LIMIT)
        count = int32_t((WAV_DATA_LIMIT - wav->data_bytes) / 2);
    uint8_t bytes[1024];
    while (count > 0) {
        const int32_t run = count < 512 ? count : 512;
        for (int32_t i = 0; i < run; i++) put_u16(bytes + 2 * i, uint16_t(samples[i]));
        if (std::fwrite(bytes, 2, size_t(run), wav->file) != size_t(run)) {
            wav->failed = true;
            return;
        }
        wav->data_bytes += uint32_t(run) * 2;
        samples += run;
        count -= run;
    }
}

void wav_writer_update_header(WavWriter *wav) {
    if (wav->file == nullptr || wav->failed) return;
    if (wav->stream) {
        if (std::fflush(wav->file) != 0) wav->failed = true;
        return;
    }
    uint8_t header[WAV_HEADER_SIZE];
    header_make(header, wav->rate, wav->data_bytes);
    const long end = long(WAV_HEADER_SIZE) + long(wav->data_bytes);
    // The position must return to the end, or the next samples would overwrite the first ones.
    if (std::fseek(wav->file, 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, sizeof header, wav->file) != sizeof header ||
        std::fseek(wav->file, end, SEEK_SET) != 0 || std::fflush(wav->file) != 0)
        wav->failed = true;
}

int wav_writer_finish(WavWriter *wav) {
    if (wav->file == nullptr) return 1;
    wav_writer_update_header(wav);
    // Closing flushes what is still buffered, so a full disk may show only here.
    if (std::fclose(wav->file) != 0) wav->failed = true;
    wav->file = nullptr;
    return wav->failed ? 1 : 0;
}
