// 16-bit mono PCM WAV files, written as they grow: the header's sizes are
// brought up to date now and then and when the file is closed. Into a pipe
// or a device, which cannot go back to the header, the file is a stream: its
// header gives the largest sizes and is written once.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int WAV_HEADER_SIZE = 44;

struct WavWriter {
    FILE *file;
    uint32_t data_bytes;
    int32_t rate;
    bool failed; // a write or seek went wrong
    bool stream; // not a regular file: the header is never rewritten
};

// Takes over `file` (opened for binary writing) and writes the header.
// Returns 0 on success.
int wav_writer_start(WavWriter *wav, FILE *file, int32_t rate);
// Appends samples; a file that would pass 4 GB stops growing.
void wav_writer_write(WavWriter *wav, const int16_t *samples, int32_t count);
// Writes the header's sizes as they stand, and flushes.
void wav_writer_update_header(WavWriter *wav);
// Updates the header and closes; returns 0 when everything was written.
int wav_writer_finish(WavWriter *wav);
