#include "shell/launch.h"

#include "media/basic_text.h"
#include "media/cassette.h"
#include "media/disk.h"
#include "media/load_kind.h"
#include "media/media_file.h"
#include "media/snapshot.h"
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

// The snapshot's type byte; 0 when the header cannot be read.
uint8_t snapshot_type_of(const char *path) {
    FILE *file = media_file_open(path, "rb");
    if (!file) return 0;
    uint8_t header[SNAPSHOT_HEADER_BYTES];
    const size_t got = fread(header, 1, sizeof header, file);
    fclose(file);
    if (got != sizeof header) return 0;
    return snapshot_header_parse(header).type;
}

// The cassette deck adds ".wav" to a name without a dot; a recording found
// by its content may have none, so such a name is given one that leads to
// the same file.
int cassette_play_file(const char *path) {
    if (strchr(path, '.')) {
        cassette_set_file(path);
    } else {
        std::string same = path[0] == '/' ? std::string("/.") + path : std::string("./") + path;
        cassette_set_file(same.c_str());
    }
    if (cassette_file_name[0] == '\0') return -1; // too long for the deck
    return cassette_play();
}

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

int launch_load_file(const char *path, bool *basic_program) {
    *basic_program = false;
    FILE *probe = media_file_open(path, "rb");
    if (!probe) {
        fprintf(stderr, "tarn: cannot open %s; nothing loaded\n", path);
        return 1;
    }
    fclose(probe);
    switch (load_kind_detect(path)) {
    case LOAD_KIND_SNAPSHOT: {
        const uint8_t type = snapshot_type_of(path);
        if (snapshot_load_file(path) != 0) {
            fprintf(stderr, "tarn: cannot open %s; nothing loaded\n", path);
            return 1;
        }
        *basic_program = type == SNAPSHOT_TYPE_BASIC;
        return 0;
    }
    case LOAD_KIND_BASIC_TEXT:
        if (basic_text_load_file(path) != 0) return 1; // it has said why
        *basic_program = true;
        return 0;
    case LOAD_KIND_WAV:
        if (cassette_play_file(path) != 0) {
            fprintf(stderr, "tarn: cannot play %s (an 8-bit mono 22050 Hz WAV file is needed)\n",
                    path);
            return 1;
        }
        return 0;
    case LOAD_KIND_DISK:
        if (disk_mount(0, path) != 0) {
            fprintf(stderr, "tarn: cannot mount %s\n", path);
            return 1;
        }
        return 0;
    case LOAD_KIND_UNKNOWN: break;
    }
    fprintf(stderr,
            "tarn: %s is not a snapshot, BASIC listing, cassette recording or disk image; "
            "ignored\n",
            path);
    return 1;
}

void launch_startup_actions() {
    const LaunchOptions &o = launch_options;
    bool basic_program = false;
    if (o.load_path) launch_load_file(o.load_path, &basic_program);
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
    if (launch_state.pending) {
        const uint32_t reads = keyboard_read_count - launch_state.last_read_count;
        launch_state.last_read_count = keyboard_read_count;
        if (launch_ready_frame(reads)) launch_startup_actions();
    }
    launch_paste_key(SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_F4] != 0);
    typist_frame(key_matrix);
}
