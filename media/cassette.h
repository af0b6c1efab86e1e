// The cassette deck, backed by one 8-bit mono 22050 Hz WAV file.
#pragma once
#include <cstdint>

constexpr int CASSETTE_NAME_SIZE = 512;
constexpr int CASSETTE_CYCLES_PER_BYTE = 145;

extern char cassette_file_name[CASSETTE_NAME_SIZE];
extern uint8_t cassette_level;
extern uint8_t cassette_playing;
extern uint8_t cassette_recording;

void cassette_set_file(const char *name);
// The file named last was chosen to be played (--load, a dropped file), not
// to be recorded over: F2 then records into a new file beside it, the next
// free NAME-1.wav, NAME-2.wav, ..., and says so on standard error. Cleared
// by cassette_set_file.
void cassette_keep_file();
// The name that F2 records into instead of a kept file; false when none is
// free or it would not fit.
bool cassette_free_name_beside(const char *name, char (&free_name)[CASSETTE_NAME_SIZE]);
// A name ending ".cvz" is a tape byte image, played as the signal of its
// bytes; any other a WAV file.
bool cassette_is_tape_bytes(const char *name);
// 0 playing, -1 no name, -2 cannot open, -3 not 22050 Hz 8-bit mono, -4 a
// tape byte image without a recording
int cassette_play();
void cassette_record();
void cassette_stop();
// Takes the tape out: what plays or records stops (a recording keeps what was
// recorded), and no file is named until one is chosen again.
void cassette_eject();
void cassette_record_edge(uint8_t level);
void cassette_tick(int elapsed_cycles);

// Where the deck is, for a machine state: the bytes of the file played so
// far and the timing carried from one call to the next.
struct CassettePlace {
    int64_t position; // in the file, while playing
    int32_t accumulator;
    int32_t last_edge_time;
    uint8_t at_end;
};
void cassette_place_get(CassettePlace *place);
// Playing goes on from the place in cassette_file_name (opened again);
// 0 when it does, nonzero when the file cannot be played from there.
int cassette_place_resume(const CassettePlace *place);
