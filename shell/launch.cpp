#include "shell/launch.h"

#include "media/archive.h"
#include "media/basic_text.h"
#include "media/cassette.h"
#include "media/disk.h"
#include "media/disk_archive.h"
#include "media/load_kind.h"
#include "media/media_file.h"
#include "media/snapshot.h"
#include "media/tape_bytes.h"
#include "shell/keyboard_matrix.h"
#include "shell/launch_options.h"
#include "shell/typist.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

LaunchState launch_state;

namespace {

// More than any listing that fits the machine's memory, typed or loaded.
constexpr size_t TYPE_FILE_MAX = 1024 * 1024;

constexpr const char *RUN_LINE = "RUN\n";

// Enough for the largest kind read into memory, a BASIC listing; longer
// files can only be tapes, which the deck plays from the file itself.
constexpr size_t LOAD_READ_MAX = BASIC_TEXT_FILE_MAX;
constexpr size_t WAV_HEADER_BYTES = 44;

uint32_t little_endian(const uint8_t *at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; i--) value = value << 8 | at[i];
    return value;
}

// The name that the cassette deck is given for a recording: the deck adds
// ".wav" to a name without a dot, and a recording found by its content may
// have none, so such a name is given one that leads to the same file.
std::string cassette_name_for(const char *path) {
    if (strchr(path, '.')) return path;
    return path[0] == '/' ? std::string("/.") + path : std::string("./") + path;
}

// A tape byte image of one whole program with a right sum is placed at once,
// as its snapshot would be: its bytes become that snapshot.
bool tape_bytes_as_snapshot(const char *name, LaunchLoad &load) {
    const std::vector<uint8_t> &b = load.data.bytes;
    std::vector<TapeProgram> programs = tape_bytes_parse(b.data(), b.size());
    if (programs.size() != 1 || !programs[0].sum_ok) return false;
    const TapeProgram &p = programs[0];
    if (p.type != SNAPSHOT_TYPE_BASIC && p.type != SNAPSHOT_TYPE_MACHINE_CODE) return false;
    std::vector<uint8_t> snapshot(SNAPSHOT_HEADER_BYTES, 0);
    std::memcpy(snapshot.data(), "VZF0", 4);
    std::memcpy(snapshot.data() + 4, p.name.data(), p.name.size());
    snapshot[21] = p.type;
    snapshot[22] = static_cast<uint8_t>(p.start);
    snapshot[23] = static_cast<uint8_t>(p.start >> 8);
    snapshot.insert(snapshot.end(), b.begin() + static_cast<long>(p.data_offset),
                    b.begin() + static_cast<long>(p.data_offset + (p.end - p.start)));
    if (snapshot_check(name, snapshot.data(), snapshot.size()) != SNAPSHOT_LOADED) return false;
    load.data.bytes = std::move(snapshot);
    load.kind = LOAD_KIND_SNAPSHOT;
    return true;
}

// The prepared --load file, kept from the start until the ROM is ready.
LaunchLoad startup_load;

void type_file(const char *path) {
    std::vector<uint8_t> bytes;
    switch (media_file_read_all(path, TYPE_FILE_MAX, bytes)) {
    case MEDIA_FILE_READ_OK:
        typist_append(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        return;
    case MEDIA_FILE_READ_TOO_LARGE:
        fprintf(stderr, "tarn: %s: too large to type (more than %zu bytes); ignored\n", path,
                TYPE_FILE_MAX);
        return;
    default: fprintf(stderr, "tarn: cannot read %s; nothing typed\n", path); return;
    }
}

} // namespace

void launch_begin() {
    const LaunchOptions &o = launch_options;
    launch_state = LaunchState{};
    launch_state.pending = o.load_path || o.type_text || o.type_file;
    launch_state.last_read_count = keyboard_read_count;
}

bool launch_ready_frame(uint32_t keyboard_reads) {
    if (!launch_state.pending) return false;
    launch_state.frames++;
    launch_state.polling_frames =
        keyboard_reads >= LAUNCH_READY_READS ? launch_state.polling_frames + 1 : 0;
    if (launch_state.polling_frames < LAUNCH_READY_FRAMES &&
        launch_state.frames < LAUNCH_READY_LIMIT_FRAMES)
        return false;
    launch_state.pending = 0;
    return true;
}

int launch_load_read(const char *given, LaunchLoad &load) {
    load = LaunchLoad{};
    load.path = given;
    if (!archive_resolve(given, load.file, load.archive)) return 1;
    // Messages name a file from an archive as ARCHIVE:NAME, not by the
    // temporary copy that is read.
    load.shown = load.archive.empty()
                     ? load.file
                     : load.archive + ":" + load.file.substr(load.file.find_last_of('/') + 1);
    const char *path = load.file.c_str();
    const char *name = load.shown.c_str();
    switch (media_file_read(path, LOAD_READ_MAX, load.data)) {
    case MEDIA_FILE_READ_OK: break;
    case MEDIA_FILE_READ_UNOPENABLE:
        fprintf(stderr, "tarn: cannot open %s; nothing loaded\n", name);
        return 1;
    case MEDIA_FILE_READ_TOO_LARGE:
        fprintf(stderr, "tarn: %s: more than %zu bytes from a pipe or device; nothing loaded\n",
                name, LOAD_READ_MAX);
        return 1;
    case MEDIA_FILE_READ_FAILED:
        fprintf(stderr, "tarn: cannot read %s (or it sent nothing for %d ms); nothing loaded\n",
                path, MEDIA_FILE_WAIT_MS);
        return 1;
    }
    const MediaFileData &data = load.data;
    load.kind = load_kind_of(path, data.bytes.data(), data.bytes.size(), data.size);
    switch (load.kind) {
    case LOAD_KIND_SNAPSHOT:
        if (!data.whole) {
            fprintf(stderr, "tarn: %s: larger than any snapshot; nothing loaded\n", name);
            return 1;
        }
        return snapshot_check(name, data.bytes.data(), data.bytes.size()) == SNAPSHOT_LOADED ? 0
                                                                                             : 1;
    case LOAD_KIND_BASIC_TEXT:
        if (!data.whole) {
            fprintf(stderr, "tarn: %s: larger than %zu bytes, too large for a BASIC listing\n",
                    name, BASIC_TEXT_FILE_MAX);
            return 1;
        }
        return basic_text_prepare(name, data.bytes.data(), data.bytes.size(), load.program);
    case LOAD_KIND_WAV: {
        // The deck plays from the file, and may record beside it.
        if (!data.regular) {
            fprintf(stderr, "tarn: %s: a tape is played from a file; a pipe or device cannot be\n",
                    name);
            return 1;
        }
        if (cassette_name_for(path).size() + 1 > size_t(CASSETTE_NAME_SIZE)) {
            fprintf(stderr,
                    "tarn: %s: the path is longer than the %d characters the cassette "
                    "deck takes\n",
                    path, CASSETTE_NAME_SIZE - 1);
            return 1;
        }
        const uint8_t *h = data.bytes.data();
        if (data.bytes.size() < WAV_HEADER_BYTES || little_endian(h + 24, 4) != 22050 ||
            little_endian(h + 34, 2) != 8 || little_endian(h + 22, 2) != 1) {
            fprintf(stderr, "tarn: cannot play %s (an 8-bit mono 22050 Hz WAV file is needed)\n",
                    name);
            return 1;
        }
        return 0;
    }
    case LOAD_KIND_TAPE_BYTES: {
        if (!data.whole) {
            fprintf(stderr, "tarn: %s: larger than %zu bytes, too large for a tape byte image\n",
                    name, LOAD_READ_MAX);
            return 1;
        }
        if (tape_bytes_parse(data.bytes.data(), data.bytes.size()).empty()) {
            fprintf(stderr, "tarn: %s: no tape recording found in it; nothing loaded\n", name);
            return 1;
        }
        if (tape_bytes_as_snapshot(name, load)) return 0;
        // Several programs, or a damaged one: played into the cassette, as
        // the machine's loader then reports what it finds.
        if (!data.regular) {
            fprintf(stderr, "tarn: %s: a tape is played from a file; a pipe or device cannot be\n",
                    name);
            return 1;
        }
        if (!cassette_is_tape_bytes(path)) {
            fprintf(stderr, "tarn: %s: a tape byte image is played from a file named .cvz\n", name);
            return 1;
        }
        return 0;
    }
    case LOAD_KIND_DISK:
        if (!data.regular) {
            fprintf(stderr,
                    "tarn: %s: a disk image is kept open and written to; a pipe or "
                    "device cannot be\n",
                    name);
            return 1;
        }
        return 0;
    case LOAD_KIND_UNKNOWN: break;
    }
    fprintf(stderr,
            "tarn: %s is not a snapshot, BASIC listing, cassette recording, tape byte image or "
            "disk image; ignored\n",
            name);
    return 1;
}

int launch_load_apply(const LaunchLoad &load, bool *basic_program) {
    *basic_program = false;
    const char *path = load.file.c_str();
    const char *name = load.shown.empty() ? path : load.shown.c_str();
    switch (load.kind) {
    case LOAD_KIND_SNAPSHOT: {
        const std::vector<uint8_t> &bytes = load.data.bytes;
        if (snapshot_load_bytes(name, bytes.data(), bytes.size(), SNAPSHOT_WHILE_RUNNING) !=
            SNAPSHOT_LOADED)
            return 1; // it has said why
        *basic_program = snapshot_header_parse(bytes.data()).type == SNAPSHOT_TYPE_BASIC;
        return 0;
    }
    case LOAD_KIND_BASIC_TEXT:
        basic_text_place(load.program);
        *basic_program = true;
        return 0;
    case LOAD_KIND_WAV:
        cassette_set_file(cassette_name_for(path).c_str());
        if (cassette_play() != 0) {
            fprintf(stderr, "tarn: cannot play %s (an 8-bit mono 22050 Hz WAV file is needed)\n",
                    name);
            return 1;
        }
        // Chosen to be played: F2 records beside it, not over it.
        cassette_keep_file();
        return 0;
    case LOAD_KIND_TAPE_BYTES:
        cassette_set_file(cassette_name_for(path).c_str());
        if (cassette_play() != 0) {
            fprintf(stderr, "tarn: cannot play %s\n", name);
            return 1;
        }
        cassette_keep_file();
        return 0;
    case LOAD_KIND_DISK:
        if ((load.archive.empty() ? disk_mount(0, path)
                                  : disk_archive_mount(0, path, load.archive)) != 0) {
            fprintf(stderr, "tarn: cannot mount %s\n", name);
            return 1;
        }
        return 0;
    case LOAD_KIND_UNKNOWN: break;
    }
    return 1;
}

int launch_load_file(const char *path, bool *basic_program) {
    *basic_program = false;
    LaunchLoad load;
    if (launch_load_read(path, load) != 0) return 1;
    return launch_load_apply(load, basic_program);
}

int launch_prepare() {
    startup_load = LaunchLoad{};
    if (!launch_options.load_path) return 0;
    return launch_load_read(launch_options.load_path, startup_load);
}

bool launch_input_entered() {
    return !launch_state.pending && !typist_busy();
}

void launch_startup_actions() {
    const LaunchOptions &o = launch_options;
    bool basic_program = false;
    if (o.load_path) {
        // Read and checked at the start (launch_prepare); read now when the
        // start-up was not the program's own (tests).
        if (startup_load.path != o.load_path && launch_load_read(o.load_path, startup_load) != 0)
            startup_load = LaunchLoad{};
        if (!startup_load.path.empty()) launch_load_apply(startup_load, &basic_program);
        startup_load = LaunchLoad{}; // the bytes are not needed again
    }
    if (o.type_text) typist_append(typist_unescape(o.type_text));
    if (o.type_file) type_file(o.type_file);
    // A program typed in is run as one loaded.
    if (o.run && (basic_program || typist_busy())) typist_append(RUN_LINE, strlen(RUN_LINE));
}

void launch_drop_file(const char *path) {
    bool basic_program = false;
    if (launch_load_file(path, &basic_program) == 0 && basic_program)
        typist_append(RUN_LINE, strlen(RUN_LINE));
}

void launch_paste_key(bool held) {
    const bool pressed = held && !launch_state.paste_key_held;
    launch_state.paste_key_held = held;
    if (!pressed) return;
    // Only the pause after the last key left: a new paste goes after it.
    if (typist_typing()) {
        typist_stop();
        return;
    }
    char *text = SDL_GetClipboardText();
    if (text) {
        typist_append(text, strlen(text));
        SDL_free(text);
    }
}

void launch_frame(uint8_t *key_matrix) {
    const uint32_t reads = keyboard_read_count - launch_state.last_read_count;
    launch_state.last_read_count = keyboard_read_count;
    const bool polled = typist_keyboard_polled(reads, keyboard_rows_read);
    keyboard_rows_read = 0;
    if (launch_state.pending && launch_ready_frame(reads)) launch_startup_actions();
    launch_paste_key(SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_F4] != 0);
    typist_frame(key_matrix, polled);
}
