// The keyboard/latch area 0x6800-0x6FFF and the processor's I/O port map.
#pragma once
#include <cstdint>

// Bits of the output latch.
constexpr uint8_t LATCH_SPEAKER_A = 0x01;
constexpr uint8_t LATCH_CASSETTE_OUT = 0x06;
constexpr uint8_t LATCH_GRAPHICS = 0x08;
constexpr uint8_t LATCH_CSS = 0x10;
constexpr uint8_t LATCH_SPEAKER_B = 0x20;

// The last byte written anywhere in 0x6800-0x6FFF.
extern uint8_t output_latch;

uint8_t keyboard_area_read(uint16_t address);
void latch_write(uint8_t value);
uint8_t port_in(uint8_t port);
void port_out(uint8_t port, uint8_t value);
