#include "sound/sound_recording.h"

#include <cstdio>

#include "shell/picture_numbered.h"
#include "sound/sound_output.h"
#include "sound/wav_writer.h"

namespace {

WavWriter recording;
char recording_name[4096];
bool key_was_held;
int32_t next_recording_number = 1;
// The header is brought up to date about once a second, so that even a run
// killed without a way out leaves a playable file.
int32_t samples_since_header;

} // namespace

int sound_recording_start(const char *path) {
    sound_recording_stop();
    FILE *file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "tarn: cannot write the sound recording \"%s\"\n", path);
        return 1;
    }
    std::snprintf(recording_name, sizeof recording_name, "%s", path);
    samples_since_header = 0;
    if (wav_writer_start(&recording, file, SOUND_RATE) != 0) {
        wav_writer_finish(&recording);
        std::fprintf(stderr, "tarn: cannot write the sound recording \"%s\"\n", path);
        return 1;
    }
    return 0;
}

int sound_recording_stop() {
    if (recording.file == nullptr) return 0;
    if (wav_writer_finish(&recording) == 0) return 0;
    std::fprintf(stderr, "tarn: the sound recording \"%s\" could not be written in full\n",
                 recording_name);
    return 1;
}

bool sound_recording_on() {
    return recording.file != nullptr;
}

void sound_recording_write(const int16_t *samples, int32_t count) {
    if (recording.file == nullptr) return;
    wav_writer_write(&recording, samples, count);
    samples_since_header += count;
    if (samples_since_header >= SOUND_RATE) {
        wav_writer_update_header(&recording);
        samples_since_header = 0;
    }
}

void sound_recording_key(bool held) {
    const bool pressed = held && !key_was_held;
    key_was_held = held;
    if (!pressed) return;
    if (sound_recording_on()) {
        const int failed = sound_recording_stop();
        if (!failed) printf("Sound saved as %s\n", recording_name);
        fflush(stdout);
        return;
    }
    char name[PICTURE_NAME_SIZE];
    FILE *file = numbered_file_create(&next_recording_number, name, "wav");
    if (file == nullptr) {
        printf("Could not record the sound as %s\n", name[0] ? name : "tarn-NNNN.wav");
    } else {
        std::snprintf(recording_name, sizeof recording_name, "%s", name);
        samples_since_header = 0;
        if (wav_writer_start(&recording, file, SOUND_RATE) != 0) {
            wav_writer_finish(&recording);
            printf("Could not record the sound as %s\n", name);
        } else {
            wav_writer_update_header(&recording); // the file shows at once
            printf("Recording the sound as %s (F8 stops)\n", name);
        }
    }
    fflush(stdout);
}
