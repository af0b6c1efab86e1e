// Native stand-ins for the machine side of the interpreter (see basic.h).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rom/basic.h"

// One recording on the native cassette.
struct HostRecording {
    uint8_t type = TAPE_BASIC;
    std::string name;
    uint16_t start = PROG_DEFAULT;
    std::vector<uint8_t> bytes;
    bool bad_sum = false;
};

struct BasicHost {
    std::string screen; // everything shown, CR as '\n'
    uint8_t column = 0; // along the printed line, as the screen counts it
    std::string keys;               // INKEY$ keys, first first
    std::vector<std::string> input; // lines for INPUT
    int break_after = -1;           // BREAK seen after this many checks
    std::string printed;
    std::vector<std::pair<uint8_t, uint8_t>> ports;
    std::vector<std::pair<uint8_t, uint8_t>> notes;
    std::pair<uint8_t, uint8_t> color{0, 0};
    uint8_t mode = 0;
    uint8_t pixels[128 * 64]{};
    uint16_t usr_address = 0;
    std::vector<HostRecording> tape; // CSAVE appends, CLOAD plays from tape_pos
    size_t tape_pos = 0;
};

extern BasicHost basic_host;

// Clears memory and sets up an empty program with the given top.
void basic_host_reset(uint16_t memory_top = 0x8FFF);
// Handles one typed line as the command loop does; returns what it showed.
std::string basic_host_run(const std::string &line);
