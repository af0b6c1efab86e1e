// Font files: at most the table's 960 bytes are taken, and a short file
// replaces only its own length.
#include "media/images.h"
#include "tests/fuzz/fuzz_support.h"
#include "video/renderer.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *path = fuzz_write_file("font.fnt", data, size);
    constexpr size_t table = sizeof glyph_table.bytes;
    std::memset(glyph_table.bytes, 0x5A, table);
    font_load(path);
    size_t taken = size < table ? size : table;
    fuzz_check(taken == 0 || std::memcmp(glyph_table.bytes, data, taken) == 0, "font bytes");
    for (size_t i = taken; i < table; i++)
        fuzz_check(glyph_table.bytes[i] == 0x5A, "rest of the table kept");
    return 0;
}
