// Placeholder: idle answers until this device is written.
#include "media/cassette.h"

char cassette_file_name[CASSETTE_NAME_SIZE];
uint8_t cassette_level;
uint8_t cassette_playing;
uint8_t cassette_recording;

void cassette_set_file(const char *) {}
int cassette_play() { return -1; }
void cassette_record() {}
void cassette_stop() {}
void cassette_record_edge(uint8_t) {}
void cassette_tick(int) {}
