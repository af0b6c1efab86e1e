/*
 * Builds little-endian streams and takes them apart again. The wider puts are made of two narrower
 * ones, low half first, and the wider gets mirror them, so the byte order does not depend on the
 * host. The reader's `failed` flag is never cleared here, so a caller can read a run of fields and
 * test it once at the end.
 */
#include "state/state_bytes.h"

#include <cstring>

void state_put_u8(StateWriter *w, uint8_t value) {
    w->bytes.push_back(value);
}

void state_put_u16(StateWriter *w, uint16_t value) {
    state_put_u8(w, uint8_t(value));
    state_put_u8(w, uint8_t(value >> 8));
}

void state_put_u32(StateWriter *w, uint32_t value) {
    state_put_u16(w, uint16_t(value));
    state_put_u16(w, uint16_t(value >> 16));
}

void state_put_u64(StateWriter *w, uint64_t value) {
    state_put_u32(w, uint32_t(value));
    state_put_u32(w, uint32_t(value >> 32));
}

void state_put_bytes(StateWriter *w, const void *bytes, size_t count) {
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    w->bytes.insert(w->bytes.end(), p, p + count);
}

// The length has to fit 16 bits, so a name is cut at 65535 bytes.
void state_put_name(StateWriter *w, const char *name) {
    size_t length = strnlen(name, 0xFFFF);
    state_put_u16(w, uint16_t(length));
    state_put_bytes(w, name, length);
}

size_t state_chunk_begin(StateWriter *w, const char (&tag)[5]) {
    state_put_bytes(w, tag, 4);
    const size_t at = w->bytes.size();
    state_put_u32(w, 0);
    return at;
}

// The length counts the payload alone: with length_at 4 and 10 bytes of payload the buffer holds
// 18, and 18 - 4 - 4 = 10.
void state_chunk_end(StateWriter *w, size_t length_at) {
    const uint32_t length = uint32_t(w->bytes.size() - length_at - 4);
    for (int i = 0; i < 4; i++) w->bytes[length_at + i] = uint8_t(length >> (8 * i));
}

StateReader state_reader(const uint8_t *bytes, size_t count) {
    return StateReader{bytes, count, false};
}

// A read that does not fit takes nothing, not even the bytes that are left.
void state_get_bytes(StateReader *r, void *out, size_t count) {
    if (r->failed || r->left < count) {
        r->failed = true;
        std::memset(out, 0, count);
        return;
    }
    std::memcpy(out, r->at, count);
    r->at += count;
    r->left -= count;
}

uint8_t state_get_u8(StateReader *r) {
    uint8_t value;
    state_get_bytes(r, &value, 1);
    return value;
}

uint16_t state_get_u16(StateReader *r) {
    uint8_t b[2];
    state_get_bytes(r, b, 2);
    return uint16_t(b[0] | b[1] << 8);
}

uint32_t state_get_u32(StateReader *r) {
    // Read in a statement of its own, because C++ does not fix which operand of | is evaluated
    // first.
    const uint32_t low = state_get_u16(r);
    return low | uint32_t(state_get_u16(r)) << 16;
}

uint64_t state_get_u64(StateReader *r) {
    const uint64_t low = state_get_u32(r);
    return low | uint64_t(state_get_u32(r)) << 32;
}

// `size` must be at least 1, as a failure writes the terminator too. A length of 32 fails for a
// size of 32.
void state_get_name(StateReader *r, char *out, size_t size) {
    const uint16_t length = state_get_u16(r);
    if (r->failed || length >= size) {
        r->failed = true;
        out[0] = '\0';
        return;
    }
    state_get_bytes(r, out, length);
    out[r->failed ? 0 : length] = '\0';
    // A name with a NUL inside would name another file than it says.
    if (strlen(out) != length) r->failed = true;
}

// Passing an earlier result as the seed carries the digest on over further bytes.
uint64_t state_digest(const uint8_t *bytes, size_t count, uint64_t seed) {
    uint64_t hash = seed;
    for (size_t i = 0; i < count; i++) {
        hash ^= bytes[i];
        hash *= 0x100000001B3ULL;
    }
    return hash;
}
