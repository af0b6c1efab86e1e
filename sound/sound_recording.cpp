#include "sound/sound_recording.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "media/output_file.h"
#include "shell/picture_numbered.h"
#include "sound/sound_output.h"
#include "sound/wav_writer.h"

namespace {

struct Recording {
    WavWriter wav;
    OutputFile out; // --audio's file, written beside an existing one
    char name[4096];
    // The header is brought up to date about once a second, so that even a
    // run killed without a way out leaves a playable file.
    int32_t samples_since_header;
};

// --audio's, for the whole run, and F8's numbered ones: each goes on
// whatever the other does.
Recording run_recording;
Recording key_recording;
bool key_was_held;
int32_t next_recording_number = 1;

void recording_write(Recording &r, const int16_t *samples, int32_t count) {
    if (r.wav.file == nullptr) return;
    wav_writer_write(&r.wav, samples, count);
    r.samples_since_header += count;
    if (r.samples_since_header >= SOUND_RATE) {
        wav_writer_update_header(&r.wav);
        r.samples_since_header = 0;
    }
}

// 0 when everything was written (or nothing was recording).
int recording_stop(Recording &r) {
    if (r.wav.file == nullptr) return 0;
    int failed;
    if (r.out.file != nullptr) {
        // The header's sizes, then the file takes the path's place.
        wav_writer_update_header(&r.wav);
        failed = output_file_close(r.out, !r.wav.failed);
        r.wav.file = nullptr;
    } else {
        failed = wav_writer_finish(&r.wav);
    }
    if (failed)
        std::fprintf(stderr, "tarn: the sound recording \"%s\" could not be written in full\n",
                     r.name);
    return failed;
}

} // namespace

int sound_recording_start(const char *path) {
    recording_stop(run_recording);
    Recording &r = run_recording;
    r.out = OutputFile{};
    // A new file is written under its name from the start, so that a run
    // killed outright still leaves it; an existing one keeps what it holds
    // until the recording is complete (output_file_open: beside it, then a
    // rename), and a pipe or device is written as it is.
    FILE *file = nullptr;
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        file = fdopen(fd, "wb");
        if (file == nullptr) close(fd);
    } else if (errno == EEXIST) {
        file = output_file_open(r.out, path);
    }
    if (file == nullptr) {
        std::fprintf(stderr, "tarn: cannot write the sound recording \"%s\"\n", path);
        return 1;
    }
    std::snprintf(r.name, sizeof r.name, "%s", path);
    r.samples_since_header = 0;
    if (wav_writer_start(&r.wav, file, SOUND_RATE) != 0) {
        recording_stop(r);
        std::fprintf(stderr, "tarn: cannot write the sound recording \"%s\"\n", path);
        return 1;
    }
    return 0;
}

int sound_recording_stop() {
    const int run_failed = recording_stop(run_recording);
    const int key_failed = recording_stop(key_recording);
    return run_failed || key_failed;
}

bool sound_recording_on() {
    return run_recording.wav.file != nullptr || key_recording.wav.file != nullptr;
}

void sound_recording_write(const int16_t *samples, int32_t count) {
    recording_write(run_recording, samples, count);
    recording_write(key_recording, samples, count);
}

void sound_recording_key(bool held) {
    const bool pressed = held && !key_was_held;
    key_was_held = held;
    if (!pressed) return;
    Recording &r = key_recording;
    if (r.wav.file != nullptr) {
        const int failed = recording_stop(r);
        if (!failed) printf("Sound saved as %s\n", r.name);
        fflush(stdout);
        return;
    }
    char name[PICTURE_NAME_SIZE];
    FILE *file = numbered_file_create(&next_recording_number, name, "wav");
    if (file == nullptr) {
        printf("Could not record the sound as %s\n", name[0] ? name : "tarn-NNNN.wav");
    } else {
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.samples_since_header = 0;
        if (wav_writer_start(&r.wav, file, SOUND_RATE) != 0) {
            wav_writer_finish(&r.wav);
            printf("Could not record the sound as %s\n", name);
        } else {
            wav_writer_update_header(&r.wav); // the file shows at once
            printf("Recording the sound as %s (F8 stops)\n", name);
        }
    }
    fflush(stdout);
}
