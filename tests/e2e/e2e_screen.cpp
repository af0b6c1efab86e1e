/*
 * Turns a captured PPM picture back into the text on the emulated screen. e2e_screen_from_ppm
 * checks the header and maps every pixel to a palette index; e2e_text_from_screen then cuts the
 * text area into 8 x 12 cells and decode_cell matches each against the glyph table or the
 * semigraphics shapes. E2eText::row and dump render the cells as ASCII for comparing and printing.
 * Cells that match nothing stay marked unknown instead of failing the decode.
 */
#include "tests/e2e/e2e_screen.h"

#include "shell/framebuffer.h"
#include "video/renderer.h"

#include <cctype>
#include <cstring>

namespace {

constexpr int TEXT_LEFT = 32;
constexpr int TEXT_TOP = 25;
constexpr uint8_t TEXT_BACKGROUND = COLOUR_DARK_GREEN;

// Picks the smallest squared RGB distance. The strict comparison lets the lower index win a tie,
// so palette entries of equal colour all decode as the first of them.
uint8_t nearest_palette_index(uint8_t r, uint8_t g, uint8_t b) {
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < PALETTE_SIZE; i++) {
        long dr = long((palette[i] >> 16) & 0xFF) - r;
        long dg = long((palette[i] >> 8) & 0xFF) - g;
        long db = long(palette[i] & 0xFF) - b;
        long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return uint8_t(best);
}

// Skips whitespace and '#' comments of a PPM header; returns the next number.
bool ppm_number(const std::vector<uint8_t> &ppm, size_t *pos, int *value) {
    while (*pos < ppm.size()) {
        if (ppm[*pos] == '#') {
            while (*pos < ppm.size() && ppm[*pos] != '\n') ++*pos;
        } else if (isspace(ppm[*pos])) {
            ++*pos;
        } else {
            break;
        }
    }
    if (*pos >= ppm.size() || !isdigit(ppm[*pos])) return false;
    long v = 0;
    // Stops adding digits once the value reaches 1000000, so it never passes 9999999 and cannot
    // overflow; the caller's limits reject numbers that large.
    while (*pos < ppm.size() && isdigit(ppm[*pos]) && v < 1000000)
        v = v * 10 + (ppm[(*pos)++] - '0');
    *value = int(v);
    return true;
}

// Reduces the cell to one foreground colour and a bit pattern per row, bit 7 being the leftmost
// pixel. An early return leaves known false.
E2eCell decode_cell(const E2eScreen &screen, int column, int row) {
    E2eCell cell;
    int x0 = TEXT_LEFT + 8 * column, y0 = TEXT_TOP + 12 * row;
    int foreground = -1;
    uint8_t pattern[GLYPH_ROWS];
    for (int y = 0; y < GLYPH_ROWS; y++) {
        pattern[y] = 0;
        for (int x = 0; x < 8; x++) {
            uint8_t colour = screen.at(x0 + x, y0 + y);
            if (colour == TEXT_BACKGROUND) continue;
            if (foreground >= 0 && colour != foreground) return cell; // two foregrounds
            foreground = colour;
            pattern[y] |= uint8_t(0x80 >> x);
        }
    }
    if (foreground < 0) { // all background: a space
        cell.code = 0x20;
        cell.known = true;
        return cell;
    }
    if (foreground == COLOUR_GREEN || foreground == COLOUR_BRIGHT_ORANGE) {
        // Normal glyphs are tried before inverse ones, and both before semigraphics, so a pattern
        // that fits several takes the earliest. The complement is cast back to uint8_t because ~
        // works on int and would never equal a pattern byte.
        for (int inverse = 0; inverse < 2; inverse++) {
            for (int g = 0; g < 64; g++) {
                const uint8_t *glyph = glyph_table.bytes + g * GLYPH_ROWS;
                int y = 0;
                while (y < GLYPH_ROWS && uint8_t(inverse ? ~glyph[y] : glyph[y]) == pattern[y]) y++;
                if (y == GLYPH_ROWS) {
                    cell.code = uint8_t(inverse ? 0x40 + g : g);
                    cell.inverse = inverse;
                    cell.known = true;
                    return cell;
                }
            }
        }
    }
    // Semigraphics: four solid 4 x 6 quarters in one colour 0-7.
    if (foreground > 7) return cell;
    // The quarters become four bits: upper left 8, upper right 4, lower left 2, lower right 1.
    // Colour 3 with rows 0xF0 above and 0x0F below gives value 9 and code 0xB9.
    uint8_t value = 0;
    for (int half = 0; half < 2; half++) {
        uint8_t first = pattern[half * 6];
        if (first != 0x00 && first != 0xF0 && first != 0x0F && first != 0xFF) return cell;
        for (int y = 1; y < 6; y++)
            if (pattern[half * 6 + y] != first) return cell;
        value = uint8_t(value << 2 | ((first & 0xF0) ? 2 : 0) | ((first & 0x0F) ? 1 : 0));
    }
    cell.code = uint8_t(0x80 | foreground << 4 | value);
    cell.known = true;
    return cell;
}

} // namespace

bool e2e_screen_from_ppm(const std::vector<uint8_t> &ppm, E2eScreen *screen) {
    if (ppm.size() < 2 || ppm[0] != 'P' || ppm[1] != '6') return false;
    size_t pos = 2;
    int width, height, maxval;
    if (!ppm_number(ppm, &pos, &width) || !ppm_number(ppm, &pos, &height) ||
        !ppm_number(ppm, &pos, &maxval))
        return false;
    if ((maxval != 255 && maxval != 65535) || width <= 0 || height <= 0 || width > 8192 ||
        height > 8192)
        return false;
    pos++;                               // the single whitespace byte after maxval
    size_t step = maxval == 255 ? 1 : 2; // 16-bit samples: the high byte first
    // The size is checked before the screen is touched, so a rejected picture leaves the caller's
    // screen as it was. Bytes after the last pixel are ignored.
    if (ppm.size() < pos + size_t(width) * height * 3 * step) return false;
    screen->width = width;
    screen->height = height;
    screen->pixels.resize(size_t(width) * height);
    screen->rgb.resize(size_t(width) * height);
    for (size_t i = 0; i < screen->pixels.size(); i++, pos += 3 * step) {
        uint8_t r = ppm[pos], g = ppm[pos + step], b = ppm[pos + 2 * step];
        screen->rgb[i] = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        screen->pixels[i] = nearest_palette_index(r, g, b);
    }
    return true;
}

E2eText e2e_text_from_screen(const E2eScreen &screen) {
    E2eText text;
    // The area needs at least 288 x 217 pixels. A smaller picture returns all cells unknown, so
    // each row reads as 32 "~".
    if (screen.width < TEXT_LEFT + 256 || screen.height < TEXT_TOP + 192) return text;
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 32; c++) text.cells[r][c] = decode_cell(screen, c, r);
    return text;
}

char e2e_char_from_code(uint8_t code) {
    // Dropping the inverse bit makes 0x41 and 0x01 both "A". Codes 0x20 to 0x3F already equal
    // their ASCII characters.
    code &= 0x3F;
    if (code == 0x00) return '@';
    if (code <= 0x1A) return char('A' + code - 1);
    if (code < 0x20) return "[\\]^_"[code - 0x1B];
    return char(code);
}

std::string E2eText::row(int r) const {
    std::string s;
    for (const E2eCell &cell : cells[r]) {
        if (!cell.known)
            s += '~';
        else if (cell.code >= 0x80)
            s += '|';
        else
            s += e2e_char_from_code(cell.code);
    }
    return s;
}

std::string E2eText::dump() const {
    std::string s;
    for (int r = 0; r < 16; r++) s += row(r) + "\n";
    return s;
}
