// Telling the kinds of program and media files apart, so that one option or
// one dropped file can go to the right loader.
#pragma once
#include <cstddef>
#include <cstdint>

enum LoadKind {
    LOAD_KIND_UNKNOWN,
    LOAD_KIND_SNAPSHOT,
    LOAD_KIND_BASIC_TEXT,
    LOAD_KIND_WAV,
    LOAD_KIND_DISK,
    LOAD_KIND_TAPE_BYTES,
};

// Content that names its kind decides first: a RIFF/WAVE header, the "VZF0"
// or "VZF1" snapshot magic, or printable text whose first line starts with a
// line number. Then the extension (.vz .bas .txt .wav .dsk .cvz, any case). Last,
// weaker content: a file of whole disk tracks (2480 bytes each, up to 41, or
// an archive's layout of them: 99184, 99185, 98560 or 98561 bytes), or
// a snapshot header without its magic (type 0xF0 or 0xF1, name printable), or
// a tape's leader (at least 32 bytes 0x80, then five 0xFE).
// A missing or unreadable file, or a folder, is UNKNOWN.
LoadKind load_kind_detect(const char *path);

// The same rule for a file already read: its name, its first bytes (at
// least the first 4096 when it has them) and its size.
LoadKind load_kind_of(const char *path, const uint8_t *bytes, size_t count, long long size);

// "snapshot", "BASIC listing", "cassette recording", "disk image", "tape
// byte image" or "unknown", for messages.
const char *load_kind_name(LoadKind kind);
