// BASIC listings: whatever tokenises lists back to the same bytes, and any
// bytes taken as a program list without reading past them; a listing the
// lister calls exact gives those bytes back.
#include "media/basic_text.h"
#include "tests/fuzz/fuzz_support.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    std::vector<uint8_t> program;
    std::vector<uint8_t> again;
    BasicTextError error;
    BasicListing listing;

    // The typed-line pass runs first and only its verdict is kept, because the next call reuses
    // program and error.
    bool typed = basic_text_tokenize(text, size, BASIC_TEXT_LOAD_ADDRESS, BASIC_TEXT_TYPED_LINE_MAX,
                                     program, error);
    if (basic_text_tokenize(text, size, BASIC_TEXT_LOAD_ADDRESS, 0, program, error)) {
        basic_text_list(program.data(), program.size(), BASIC_TEXT_LOAD_ADDRESS, listing);
        fuzz_check(listing.exact, "a tokenised program lists exactly");
        fuzz_check(basic_text_tokenize(listing.text.data(), listing.text.size(),
                                       BASIC_TEXT_LOAD_ADDRESS, 0, again, error),
                   "its listing tokenises");
        // The comparison is between program bytes; the listing's text is not required to match the
        // input text.
        fuzz_check(again == program, "its listing gives the same bytes");
    } else {
        // Reached when limit 0 refuses the text, so the pass with the typed limit must have
        // refused it too; a text accepted only under that limit fails here.
        fuzz_check(!typed, "the typed-line limit only refuses more");
        fuzz_check(program.empty(), "a refused listing makes no program");
    }

    basic_text_list(data, size, BASIC_TEXT_LOAD_ADDRESS, listing);
    // Arbitrary bytes need not form a program, so an inexact listing is no failure; the call above
    // then only has to return without a bad read.
    if (listing.exact) {
        fuzz_check(basic_text_tokenize(listing.text.data(), listing.text.size(),
                                       BASIC_TEXT_LOAD_ADDRESS, 0, again, error),
                   "an exact listing tokenises");
        fuzz_check(again == std::vector<uint8_t>(data, data + size),
                   "an exact listing gives the program's bytes");
    }
    return 0;
}
