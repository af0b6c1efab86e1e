// Symbol files: whatever the file holds, every symbol kept has a name of the
// allowed length that finds its value again, and every address with a name
// gives a symbol of that value.
#include "monitor/symbols.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    SymbolTable table;
    SymbolLoadResult result = symbols_load(table, fuzz_write_file("labels.sym", data, size));
    fuzz_check(result.ok || table.symbols.empty(), "nothing kept from a refused file");
    fuzz_check(result.ok || !result.message.empty(), "a refusal says why");
    fuzz_check(result.added == table.symbols.size(), "every added symbol counted");
    for (const Symbol &symbol : table.symbols) {
        fuzz_check(!symbol.name.empty() && symbol.name.size() <= SYMBOL_NAME_MAX, "name length");
        uint16_t value = 0;
        fuzz_check(symbols_value_of(table, symbol.name, value) && value == symbol.value,
                   "name finds its value");
        const char *at = symbols_name_at(table, symbol.value);
        uint16_t at_value = 0;
        fuzz_check(at != nullptr && symbols_value_of(table, at, at_value) &&
                       at_value == symbol.value,
                   "the value finds a name of that value");
    }
    return 0;
}
