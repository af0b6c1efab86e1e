// Little-endian byte streams for machine states: a writer that grows a
// buffer, and a reader that never reads past its end (it fails instead, and
// from then on gives zeros).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct StateWriter {
    std::vector<uint8_t> bytes;
};

void state_put_u8(StateWriter *w, uint8_t value);
void state_put_u16(StateWriter *w, uint16_t value);
void state_put_u32(StateWriter *w, uint32_t value);
void state_put_u64(StateWriter *w, uint64_t value);
void state_put_bytes(StateWriter *w, const void *bytes, size_t count);
// A name as a 16-bit length and its bytes.
void state_put_name(StateWriter *w, const char *name);
// A chunk: a four-letter tag and a 32-bit length, then its payload.
// state_chunk_begin returns where the length goes; state_chunk_end fills it.
size_t state_chunk_begin(StateWriter *w, const char (&tag)[5]);
void state_chunk_end(StateWriter *w, size_t length_at);

struct StateReader {
    const uint8_t *at;
    size_t left;
    bool failed;
};

StateReader state_reader(const uint8_t *bytes, size_t count);
uint8_t state_get_u8(StateReader *r);
uint16_t state_get_u16(StateReader *r);
uint32_t state_get_u32(StateReader *r);
uint64_t state_get_u64(StateReader *r);
void state_get_bytes(StateReader *r, void *out, size_t count);
// A name of at most size - 1 bytes, terminated; a longer one fails.
void state_get_name(StateReader *r, char *out, size_t size);

// 64-bit FNV-1a: the digests of ROM and disk images.
uint64_t state_digest(const uint8_t *bytes, size_t count, uint64_t seed = 0xCBF29CE484222325ULL);
