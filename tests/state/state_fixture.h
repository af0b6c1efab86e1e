// A machine running a small program, for the state and rewind tests: the
// frame interrupt counts frames into RAM, the main loop writes the count
// across video memory and toggles the speaker, so that memory, the picture,
// the sound and the processor all move from frame to frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Powers on (no ROM file: the program is put at 0x0000) and puts the program
// in place.
void state_fixture_start(int32_t memory_top);
// Runs whole frames as the frame loop does, with rewind counting them when
// `rewind` is set.
void state_fixture_run(int frames, bool rewind);
// The state's chunk stream as it is now (the file's contents, unpacked).
std::vector<uint8_t> state_fixture_stream();
// A state file with `stream` as its chunk stream and the given version.
std::vector<uint8_t> state_fixture_pack(const std::vector<uint8_t> &stream, uint16_t version);
// The chunk stream of a state file.
std::vector<uint8_t> state_fixture_unpack(const std::vector<uint8_t> &file);
