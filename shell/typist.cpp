#include "shell/typist.h"

#include <cstdio>
#include <cstring>

namespace {

// The key legends by row * 6 + bit, as the VZ keyboard prints them: plain,
// then with SHIFT. NO_KEY marks a place without a legend: row 1 bit 2 is
// CTRL, row 2 bit 2 SHIFT, and rows 0, 3 and 4 have no key at bit 2.
constexpr char NO_KEY = '~';
constexpr char legend_plain[] = "TW~EQR"
                                "GS~DAF"
                                "BX~CZV"
                                "52~314"
                                "N.~, M"
                                "69-807"
                                "YO\nIPU"
                                "HL:K;J";
constexpr char legend_shift[] = "~~~~~~"
                                "~~~~~~"
                                "~~~~~~"
                                "%\"~#!$"
                                "^>~< \\"
                                "&)=(@'"
                                "~~~[]~"
                                "~?*/+~";
constexpr int LEGEND_KEYS = 48;
static_assert(sizeof legend_plain == LEGEND_KEYS + 1 && sizeof legend_shift == LEGEND_KEYS + 1);

constexpr uint8_t SHIFT_ROW = 2;
constexpr uint8_t SHIFT_MASK = 0x04;

enum TypistPhase : uint8_t { PHASE_IDLE, PHASE_HOLD, PHASE_GAP };

struct TypistState {
    std::string text;
    size_t next; // the next byte of text to type
    TypistPhase phase;
    int frames_left; // of the phase
    TypistKey key;   // held in PHASE_HOLD
    bool key_is_return;
    int line_chars;     // keys typed since the last RETURN
    int ended_line;     // the length of the line that the last RETURN ended
    bool skipping_high; // the previous byte was a skipped byte of 0x80 or more
    int polled_frames;  // frames in a row the keyboard was polled, since the RETURN
    TypistCounts counts;
};

TypistState typist;

void typist_report() {
    const TypistCounts &c = typist.counts;
    if (c.skipped == 0) return;
    const unsigned char first = static_cast<unsigned char>(c.first_skipped[0]);
    char shown[16];
    if (first < 0x20 || first == 0x7F)
        snprintf(shown, sizeof shown, "byte 0x%02X", first);
    else
        snprintf(shown, sizeof shown, "'%s'", c.first_skipped);
    fprintf(stderr,
            "tarn: typing skipped %u character%s that the VZ keyboard has no key for; the first "
            "was %s\n",
            c.skipped, c.skipped == 1 ? "" : "s", shown);
}

void typist_finish() {
    typist_report();
    typist.text.clear();
    typist.next = 0;
    typist.phase = PHASE_IDLE;
    typist.frames_left = 0;
}

// Notes a byte that cannot be typed. The bytes of one UTF-8 character count
// once, and the first such character is kept whole for the report.
void typist_skip(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    TypistCounts &counts = typist.counts;
    const bool continuation = byte >= 0x80 && byte < 0xC0 && typist.skipping_high;
    typist.skipping_high = byte >= 0x80;
    if (continuation) {
        size_t length = strlen(counts.first_skipped);
        if (counts.skipped == 1 && length > 0 && length + 1 < sizeof counts.first_skipped) {
            counts.first_skipped[length] = c;
            counts.first_skipped[length + 1] = '\0';
        }
        return;
    }
    if (counts.skipped++ == 0) {
        counts.first_skipped[0] = c;
        counts.first_skipped[1] = '\0';
    }
}

// Moves past what cannot be typed (and the CR of CR LF) to the next key;
// false when the text has no more keys.
bool typist_more() {
    while (typist.next < typist.text.size()) {
        const char c = typist.text[typist.next];
        TypistKey key;
        const bool cr_lf = c == '\r' && typist.next + 1 < typist.text.size() &&
                           typist.text[typist.next + 1] == '\n';
        if (!cr_lf && typist_key_for(c, &key)) return true;
        if (!cr_lf) typist_skip(c);
        typist.next++;
    }
    return false;
}

// At the end of a gap: the next key goes down, or the text has ended.
void typist_next_key() {
    if (!typist_more()) {
        typist_finish();
        return;
    }
    const char c = typist.text[typist.next++];
    typist_key_for(c, &typist.key);
    typist.skipping_high = false;
    typist.key_is_return = c == '\n' || c == '\r';
    if (typist.key_is_return) {
        typist.ended_line = typist.line_chars;
        typist.line_chars = 0;
    } else {
        typist.line_chars++;
    }
    typist.counts.typed++;
    typist.phase = PHASE_HOLD;
    typist.frames_left = typist_timing.hold_frames;
}

} // namespace

// Measured with the free ROM (the typist tests on its image): while it waits
// for a key it reads the matrix a few hundred times a frame, so a key held for
// one frame and released for one is seen; after RETURN it is busy storing the
// line for up to 22 frames (a 62-character line; tokenising takes the time).
// The counts leave about twice that, for ROMs that scan or store more slowly.
TypistTiming typist_timing = {
    .hold_frames = 3,
    .release_frames = 2,
    .return_frames = 10,
    .return_chars_per_frame = 2,
};

int typist_return_frames(int line_chars) {
    return typist_timing.return_frames + line_chars / typist_timing.return_chars_per_frame;
}

bool typist_key_for(char c, TypistKey *key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '\t') c = ' ';
    if (c == '\r') c = '\n';
    if (c == NO_KEY) return false;
    for (int shift = 0; shift < 2; shift++) {
        const char *legend = shift ? legend_shift : legend_plain;
        for (int i = 0; i < LEGEND_KEYS; i++) {
            if (legend[i] != c) continue;
            key->row = static_cast<uint8_t>(i / 6);
            key->mask = static_cast<uint8_t>(1u << (i % 6));
            key->shift = static_cast<uint8_t>(shift);
            return true;
        }
    }
    return false;
}

void typist_append(const char *text, size_t length) {
    if (length == 0) return;
    if (typist.phase == PHASE_IDLE) {
        typist.text.clear();
        typist.next = 0;
        typist.counts = TypistCounts{};
        typist.skipping_high = false;
        typist.line_chars = 0;
        typist.key_is_return = false;
        // The first key goes down on the next frame.
        typist.phase = PHASE_GAP;
        typist.frames_left = 0;
    }
    typist.text.append(text, length);
}

void typist_append(const std::string &text) {
    typist_append(text.data(), text.size());
}

void typist_stop() {
    if (typist.phase != PHASE_IDLE) typist_finish();
}

bool typist_busy() {
    return typist.phase != PHASE_IDLE;
}

bool typist_typing() {
    return typist.phase == PHASE_HOLD || (typist.phase == PHASE_GAP && typist_more());
}

void typist_frame(uint8_t *key_matrix, bool keyboard_polled) {
    if (typist.phase == PHASE_IDLE) return;
    if (typist.phase == PHASE_GAP)
        typist.polled_frames = keyboard_polled ? typist.polled_frames + 1 : 0;
    if (typist.frames_left <= 0) {
        if (typist.phase == PHASE_HOLD) {
            typist.phase = PHASE_GAP;
            typist.polled_frames = 0;
            typist.frames_left = typist.key_is_return ? typist_return_frames(typist.ended_line)
                                                      : typist_timing.release_frames;
        } else if (typist.key_is_return && typist.polled_frames < TYPIST_POLLED_FRAMES) {
            // The line is still being run: the next keys would be lost.
            return;
        } else {
            typist_next_key();
            if (typist.phase == PHASE_IDLE) return;
        }
    }
    if (typist.phase == PHASE_HOLD) {
        key_matrix[typist.key.row] &= static_cast<uint8_t>(~typist.key.mask);
        if (typist.key.shift) key_matrix[SHIFT_ROW] &= static_cast<uint8_t>(~SHIFT_MASK);
    }
    if (typist.frames_left > 0) typist.frames_left--;
    // Idle as soon as the last gap ends, not a frame later.
    if (typist.phase == PHASE_GAP && typist.frames_left <= 0 && !typist_more()) typist_finish();
}

bool typist_keyboard_polled(uint32_t reads, uint8_t rows) {
    return reads >= TYPIST_POLLING_READS && rows == 0xFF;
}

void typist_report_untyped() {
    if (!typist_typing()) return;
    size_t left = 0;
    for (size_t i = typist.next; i < typist.text.size(); i++) {
        TypistKey key;
        if (typist_key_for(typist.text[i], &key)) left++;
    }
    fprintf(stderr,
            "tarn: the run ended with %zu typed character%s not yet typed (the machine did not "
            "come back to read the keyboard)\n",
            left, left == 1 ? "" : "s");
}

std::string typist_unescape(const char *text) {
    std::string out;
    for (const char *p = text; *p; p++) {
        if (p[0] == '\\' && p[1] == 'n') {
            out += '\n';
            p++;
        } else if (p[0] == '\\' && p[1] == '\\') {
            out += '\\';
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

const TypistCounts &typist_counts() {
    return typist.counts;
}
