// Labels from an assembler's symbol file, for the monitor and the
// disassembler. Three kinds of file are read, told apart line by line:
//   pasmo's symbol table (also with --public):  start		EQU 07B00H
//   z80asm's label file (-L):                  start:	equ $7b00
//   a plain list, one symbol a line:           7B00 start   ($7B00, 0x7B00, 7B00H too)
// Blank lines and lines starting with ';' or '#' are skipped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct Symbol {
    std::string name;
    uint16_t value;
};

struct SymbolTable {
    std::vector<Symbol> symbols; // in the order they were loaded
    std::unordered_map<std::string, size_t> by_name;
    std::unordered_map<uint16_t, size_t> by_value; // the first symbol loaded at each value
};

enum class SymbolFormat { none, pasmo, z80asm, plain };

struct SymbolLoadResult {
    bool ok = false;                          // false: nothing loaded; `message` says why
    std::string message;                      // the reason, or what was skipped, for the user
    SymbolFormat format = SymbolFormat::none; // of the first symbol line
    size_t added = 0;                         // symbols new to the table
    size_t bad_lines = 0;                     // lines of no known form
    long first_bad_line = 0;                  // 1-based, 0 when none
};

// Longest name kept; longer ones count as bad lines.
constexpr size_t SYMBOL_NAME_MAX = 64;
// Largest symbol file read.
constexpr size_t SYMBOL_FILE_MAX = 8u << 20;

// Adds the symbols of a file (or of text already read) to the table. A name
// already in the table takes its new value. Values beyond 16 bits are
// constants, not addresses, and are left out without complaint.
SymbolLoadResult symbols_load(SymbolTable &table, const char *path);
SymbolLoadResult symbols_parse(SymbolTable &table, std::string_view text);
void symbols_clear(SymbolTable &table);
const char *symbols_format_name(SymbolFormat format);

// The name at an address (the first one loaded there), or nullptr.
const char *symbols_name_at(const SymbolTable &table, uint16_t addr);
// The value of a name; an exact match first, then one that differs only in
// case. False when there is none.
bool symbols_value_of(const SymbolTable &table, std::string_view name, uint16_t &value);
