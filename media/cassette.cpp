// The cassette deck: plays an 8-bit mono 22050 Hz WAV file into the input
// level, and records latch changes as canned wave shapes.
#include "media/cassette.h"

#include "machine/reset.h"
#include "machine/scanline_clock.h"

#include "media/media_file.h"
#include "media/tape_bytes.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

// Turns a file into a changing input level, and latch changes into a file. Choosing a file only
// stores its name; cassette_play and cassette_record first stop the deck, then open that name and
// raise their flag. While playing, cassette_tick spends elapsed CPU cycles on samples and puts
// them into cassette_level; while recording, cassette_record_edge times the gap since the last
// edge and appends a matching wave shape. Both directions share cassette_file, open just while one
// flag is set, and cassette_stop completes a recording's header before closing it.
char cassette_file_name[CASSETTE_NAME_SIZE];
uint8_t cassette_level;
uint8_t cassette_playing;
uint8_t cassette_recording;

namespace {

constexpr int WAV_HEADER_BYTES = 44;
constexpr int SILENCE_INTERVAL = 1700;
constexpr int SHORT_INTERVAL = 700;

FILE *cassette_file;
uint32_t recorded_count;
int32_t last_edge_time;
int32_t playback_accumulator;
bool playback_at_end;
bool keep_file; // the named file is to be played, never recorded over
// The signal of a tape byte image, played from memory as a WAV file's
// samples are played from the file.
std::vector<uint8_t> tape_signal;

constexpr uint8_t LOW_LONG[] = {89, 72, 62, 60, 59, 59, 60, 61, 62, 63, 65, 66, 118};
constexpr uint8_t HIGH_LONG[] = {139, 170, 183, 188, 190, 190, 189, 188, 187, 187, 184, 186, 141};
constexpr uint8_t LOW_SHORT[] = {112, 84, 73, 67, 67, 65, 109};
constexpr uint8_t HIGH_SHORT[] = {157, 177, 188, 189, 193, 172};
constexpr uint8_t SILENCE[39] = {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
                                 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128,
                                 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128};

void put_u16(uint8_t *at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put_u32(uint8_t *at, uint32_t value) {
    for (int i = 0; i < 4; i++) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get_u32(const uint8_t *at) {
    // The top byte is widened before its shift because 0x80 << 24 does not fit an int. Low byte
    // first, the hex bytes 22 56 00 00 read as 0x5622, which is 22050.
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

uint16_t get_u16(const uint8_t *at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

void wav_header(uint8_t *header, uint32_t data_size) {
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own 8 bytes of tag and length, hence 44 - 8 = 36 plus the
    // samples. An empty header gets 0 here until cassette_stop fills in both sizes.
    put_u32(header + 4, data_size == 0 ? 0 : data_size + 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put_u32(header + 16, 16);
    put_u16(header + 20, 1);
    put_u16(header + 22, 1);
    put_u32(header + 24, 22050);
    put_u32(header + 28, 22050);
    put_u16(header + 32, 1);
    put_u16(header + 34, 8);
    std::memcpy(header + 36, "data", 4);
    put_u32(header + 40, data_size);
}

void append(const uint8_t *bytes, uint32_t count) {
    std::fwrite(bytes, 1, count, cassette_file);
    recorded_count += count;
}

bool has_extension(const char *name, const char *extension) {
    const char *slash = std::strrchr(name, '/');
    const char *dot = std::strrchr(name, '.');
    return dot != nullptr && (slash == nullptr || dot > slash) &&
           strcasecmp(dot + 1, extension) == 0;
}

// A tape byte image turned into its signal, open for reading.
int open_tape_bytes(const char *name, FILE *&file) {
    std::vector<uint8_t> bytes;
    MediaFileRead read = media_file_read_all(name, TAPE_BYTES_FILE_MAX, bytes);
    if (read == MEDIA_FILE_READ_UNOPENABLE) return -2;
    if (read != MEDIA_FILE_READ_OK || tape_bytes_parse(bytes.data(), bytes.size()).empty())
        return -4;
    // The stream from fmemopen reads straight from this vector, which must stay untouched while it
    // is open. cassette_play closes any earlier stream before coming here.
    tape_signal.clear();
    tape_bytes_to_wave(bytes.data(), bytes.size(), tape_signal);
    file = fmemopen(tape_signal.data(), tape_signal.size(), "rb");
    return file != nullptr ? 0 : -2;
}

} // namespace

bool cassette_is_tape_bytes(const char *name) {
    return has_extension(name, "cvz");
}

void cassette_set_file(const char *name) {
    keep_file = false;
    size_t length = std::strlen(name);
    bool has_dot = std::strchr(name, '.') != nullptr;
    // Counts the ".wav" to be added and the closing null: 507 characters without a dot need 507 +
    // 4 + 1 = 512 and just fit, 508 are refused.
    size_t needed = length + (has_dot ? 0 : 4) + 1;
    // A name cut short would point at some other file: refuse it instead.
    if (needed > sizeof cassette_file_name) {
        cassette_file_name[0] = '\0';
        return;
    }
    std::memcpy(cassette_file_name, name, length + 1);
    if (!has_dot) std::memcpy(cassette_file_name + length, ".wav", 5);
}

void cassette_keep_file() {
    keep_file = cassette_file_name[0] != '\0';
}

// Tries numbers upward from 1 until a name is unused: "tape.wav" and "tape.cvz" both give
// "tape-1.wav", then "tape-2.wav". On failure free_name is left empty. The two buffers must not
// overlap, since name is read again for each number.
bool cassette_free_name_beside(const char *name, char (&free_name)[CASSETTE_NAME_SIZE]) {
    const char *slash = std::strrchr(name, '/');
    const char *dot = std::strrchr(name, '.');
    // The number goes before the extension of the file's own name.
    size_t stem = dot != nullptr && (slash == nullptr || dot > slash) ? size_t(dot - name)
                                                                      : std::strlen(name);
    // A recording is a WAV file, also beside a tape byte image.
    const char *extension = cassette_is_tape_bytes(name) ? ".wav" : name + stem;
    for (int number = 1; number < 10000; number++) {
        int length = std::snprintf(free_name, sizeof free_name, "%.*s-%d%s", int(stem), name,
                                   number, *extension != '\0' ? extension : ".wav");
        if (length < 0 || size_t(length) >= sizeof free_name) break;
        struct stat info;
        // lstat looks at a link itself, so a dangling link counts as taken. Errors other than
        // ENOENT do not prove the name free.
        if (lstat(free_name, &info) != 0 && errno == ENOENT) return true;
    }
    free_name[0] = '\0';
    return false;
}

int cassette_play() {
    // Stopping first finishes a recording, so that it can be played back at once, and closes the
    // stream over tape_signal before that is refilled.
    cassette_stop();
    if (cassette_file_name[0] == '\0') return -1;
    if (cassette_is_tape_bytes(cassette_file_name)) {
        FILE *signal = nullptr;
        int result = open_tape_bytes(cassette_file_name, signal);
        if (result != 0) return result;
        cassette_file = signal;
        playback_at_end = false;
        cassette_playing = 1;
        clock_resync();
        return 0;
    }
    FILE *file = media_file_open(cassette_file_name, "rb");
    if (file == nullptr) return -2;
    uint8_t header[WAV_HEADER_BYTES];
    if (std::fread(header, 1, sizeof header, file) != sizeof header ||
        get_u32(header + 24) != 22050 || get_u16(header + 34) != 8 || get_u16(header + 22) != 1) {
        std::fclose(file);
        return -3;
    }
    cassette_file = file;
    playback_at_end = false;
    cassette_playing = 1;
    clock_resync(); // the clock reads the tape on every call from now on
    return 0;
}

void cassette_record() {
    cassette_stop();
    if (cassette_file_name[0] == '\0') return;
    // A tape byte image is never recorded over: recordings are WAV files.
    if (keep_file || cassette_is_tape_bytes(cassette_file_name)) {
        char free_name[CASSETTE_NAME_SIZE];
        if (!cassette_free_name_beside(cassette_file_name, free_name)) {
            std::fprintf(stderr, "tarn: no free name beside %s to record into; not recording\n",
                         cassette_file_name);
            return;
        }
        std::fprintf(stderr, "tarn: recording into %s (%s, loaded to be played, is kept)\n",
                     free_name, cassette_file_name);
        std::memcpy(cassette_file_name, free_name, sizeof free_name);
        keep_file = false; // the new recording is the user's to record over again
    }
    FILE *file = media_file_open(cassette_file_name, "w+b");
    if (file == nullptr) return;
    uint8_t header[WAV_HEADER_BYTES];
    wav_header(header, 0);
    std::fwrite(header, 1, sizeof header, file);
    std::fflush(file); // a recording cut off by a crash still starts with a header
    cassette_file = file;
    recorded_count = 0;
    cassette_recording = 1;
    clock_resync();
}

void cassette_stop() {
    if (cassette_recording) {
        cassette_recording = 0;
        uint8_t header[WAV_HEADER_BYTES];
        // The sizes are known only now: 1000 samples give a data size of 1000 and a RIFF size of
        // 1036, in a file of 1044 bytes. C also requires a seek between writing and reading on one
        // stream.
        std::fseek(cassette_file, 0, SEEK_SET);
        if (std::fread(header, 1, sizeof header, cassette_file) != sizeof header)
            wav_header(header, 0);
        put_u32(header + 40, recorded_count);
        put_u32(header + 4, recorded_count + 36);
        std::fseek(cassette_file, 0, SEEK_SET);
        std::fwrite(header, 1, sizeof header, cassette_file);
        std::fclose(cassette_file);
        cassette_file = nullptr;
    }
    if (cassette_playing) {
        cassette_playing = 0;
        // 0x80 is the middle of the sample range; a tape that runs out in cassette_tick leaves 0
        // instead.
        cassette_level = 0x80;
        std::fclose(cassette_file);
        cassette_file = nullptr;
    }
}

void cassette_eject() {
    cassette_stop();
    cassette_file_name[0] = '\0';
    keep_file = false;
}

// Picks a canned shape by the cycles since the last edge: above 1700 silence whatever the level,
// between 700 and 1700 a long pulse, below 700 a short one. Only levels 0x00 and 0xFF have pulses.
void cassette_record_edge(uint8_t level) {
    if (!cassette_recording) return;
    int32_t now = cpu.cycles_left;
    // cycles_left runs down within a frame, so a larger value means a new frame has begun. With
    // frames of 1000 cycles, say, an edge at 200 left and one at 900 left are 200 + 1000 - 900 =
    // 300 apart.
    if (now > last_edge_time) last_edge_time += cpu.cycles_per_frame;
    int32_t interval = last_edge_time - now;
    if (interval > SILENCE_INTERVAL) {
        append(SILENCE, sizeof SILENCE);
    } else if (interval > SHORT_INTERVAL && interval < SILENCE_INTERVAL) {
        if (level == 0x00) append(LOW_LONG, sizeof LOW_LONG);
        if (level == 0xFF) append(HIGH_LONG, sizeof HIGH_LONG);
    } else if (interval < SHORT_INTERVAL) {
        if (level == 0x00) append(LOW_SHORT, sizeof LOW_SHORT);
        if (level == 0xFF) append(HIGH_SHORT, sizeof HIGH_SHORT);
    }
    last_edge_time = now;
}

void cassette_tick(int elapsed_cycles) {
    if (!cassette_playing) return;
    playback_accumulator += elapsed_cycles;
    // The remainder carries over to the next call: 300 cycles on an empty accumulator take two
    // samples and leave 10. Exactly 145 still waits, as the test is strict.
    while (playback_accumulator > CASSETTE_CYCLES_PER_BYTE) {
        if (playback_at_end) {
            cassette_level = 0;
            cassette_playing = 0;
            playback_accumulator = 0;
            std::fclose(cassette_file);
            cassette_file = nullptr;
            return;
        }
        int sample = std::fgetc(cassette_file);
        // The last sample is held for one more sample time; the pass after that drops the level to
        // 0 and closes the file.
        if (sample == EOF)
            playback_at_end = true;
        else
            cassette_level = static_cast<uint8_t>(sample);
        playback_accumulator -= CASSETTE_CYCLES_PER_BYTE;
    }
}

void cassette_place_get(CassettePlace *place) {
    // A deck that is not playing gives position 0, which cassette_place_resume turns down as lying
    // inside the header.
    place->position = cassette_playing && cassette_file ? std::ftell(cassette_file) : 0;
    place->accumulator = playback_accumulator;
    place->last_edge_time = last_edge_time;
    place->at_end = playback_at_end ? 1 : 0;
}

int cassette_place_resume(const CassettePlace *place) {
    last_edge_time = place->last_edge_time;
    playback_accumulator = place->accumulator;
    if (cassette_play() != 0) return 1;
    if (place->position < WAV_HEADER_BYTES ||
        std::fseek(cassette_file, long(place->position), SEEK_SET) != 0) {
        cassette_stop();
        return 1;
    }
    // Restored after cassette_play, which clears the end flag and calls clock_resync. The earlier
    // assignment stands even when no file can be opened.
    playback_accumulator = place->accumulator;
    playback_at_end = place->at_end != 0;
    return 0;
}
