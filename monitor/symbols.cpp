// Reading assemblers' symbol files into a SymbolTable.
#include "monitor/symbols.h"

#include "media/media_file.h"

#include <cctype>

namespace {

// The cast matters: isalpha is undefined for negative values, which bytes from 0x80 up can be
// where char is signed.
bool is_name_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@' ||
           c == '?';
}
bool is_name_char(char c) {
    return is_name_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$';
}
// Counting '\r' as blank lets trim remove it from lines that end in CR LF.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits off the leading run of characters for which keep() holds.
template <typename Keep> std::string_view take(std::string_view &s, Keep keep) {
    // The word and what remains in s are both views of the caller's text, nothing is copied. When
    // every character passes, s ends up empty.
    size_t n = 0;
    while (n < s.size() && keep(s[n])) ++n;
    std::string_view word = s.substr(0, n);
    s.remove_prefix(n);
    return word;
}

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A hexadecimal number in one of the written forms: 7B00, $7B00, 0x7B00,
// 07B00H. Values up to 32 bits are read; `value` may exceed 16 bits.
bool parse_hex(std::string_view s, uint32_t &value) {
    // Only one mark is taken off: "07B00H" loses its H and then its leading zero, leaving 7B00,
    // while "$7B00H" keeps the H and fails.
    if (!s.empty() && s.front() == '$') {
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
    } else if (!s.empty() && (s.back() == 'h' || s.back() == 'H')) {
        s.remove_suffix(1);
    }
    if (s.empty()) return false;
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
    // Leading zeros are gone by now, so eight digits are exactly 32 bits and the shift below loses
    // nothing.
    if (s.size() > 8) return false;
    uint32_t v = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        int digit = std::isdigit(static_cast<unsigned char>(c))
                        ? c - '0'
                        : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        v = v << 4 | static_cast<uint32_t>(digit);
    }
    value = v;
    return true;
}

bool valid_name(std::string_view name) {
    if (name.empty() || name.size() > SYMBOL_NAME_MAX || !is_name_start(name.front())) return false;
    for (char c : name)
        if (!is_name_char(c)) return false;
    return true;
}

// pasmo lists its automatic local labels under 8-digit hexadecimal numbers.
bool is_pasmo_local(std::string_view name) {
    if (name.size() != 8) return false;
    for (char c : name)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A bad line is counted and reported to the user; a skipped one has a known form but gives no
// symbol.
enum class LineKind { bad, symbol, skipped };

// One line in any of the three forms.
LineKind parse_line(std::string_view line, std::string_view &name, uint32_t &value,
                    SymbolFormat &format) {
    std::string_view rest = line;
    std::string_view first = take(rest, [](char c) { return !is_blank(c); });
    rest = trim(rest);
    auto kind = [](bool good) { return good ? LineKind::symbol : LineKind::bad; };
    if (first.empty()) return LineKind::bad;
    // The colon must touch the name. "name : equ 1" does not come this way and ends as a bad line.
    if (first.back() == ':') { // z80asm: "name:	equ $7b00"
        first.remove_suffix(1);
        std::string_view keyword = take(rest, [](char c) { return !is_blank(c); });
        if (!iequal(keyword, "equ")) return LineKind::bad;
        name = first;
        format = SymbolFormat::z80asm;
        return kind(valid_name(name) && parse_hex(trim(rest), value));
    }
    std::string_view second = take(rest, [](char c) { return !is_blank(c); });
    rest = trim(rest);
    if (iequal(second, "equ")) { // pasmo: "name		EQU 07B00H"
        name = first;
        format = SymbolFormat::pasmo;
        // The value is checked before the name, so even a local label with an unreadable number is
        // a bad line.
        if (!parse_hex(rest, value)) return LineKind::bad;
        // Must come before valid_name: a label such as 0000001A starts with a digit and would
        // otherwise count as bad.
        if (is_pasmo_local(name)) return LineKind::skipped;
        return kind(valid_name(name));
    }
    // A third word rules out the plain form, as in "7B00 start x".
    if (!rest.empty()) return LineKind::bad;
    name = second; // plain: "7B00 name"
    format = SymbolFormat::plain;
    return kind(valid_name(name) && parse_hex(first, value));
}

// Keeps the three containers in step: both maps hold indexes into table.symbols, which stay right
// because symbols are only appended, never removed one by one.
void add_symbol(SymbolTable &table, std::string_view name, uint16_t value,
                SymbolLoadResult &result) {
    std::string key(name);
    auto found = table.by_name.find(key);
    if (found != table.by_name.end()) {
        Symbol &old = table.symbols[found->second];
        // Loading the same file twice changes nothing and counts nothing as added.
        if (old.value == value) return;
        // The name moves: drop it from its old address if it was shown there.
        auto at = table.by_value.find(old.value);
        // If another name is shown at the old address, that entry stays. Otherwise, with "a" and
        // "b" both at 7B00 and "a" moving to 8000, 7B00 passes to "b", the earliest loaded of
        // those left.
        if (at != table.by_value.end() && at->second == found->second) {
            table.by_value.erase(at);
            for (size_t i = 0; i < table.symbols.size(); ++i) // an alias there takes over
                if (i != found->second && table.symbols[i].value == old.value) {
                    table.by_value.emplace(old.value, i);
                    break;
                }
        }
        old.value = value;
        // emplace does not overwrite, so a name already shown at the new address stays there.
        table.by_value.emplace(value, found->second);
        return;
    }
    size_t index = table.symbols.size();
    table.symbols.push_back({key, value});
    table.by_name.emplace(std::move(key), index);
    table.by_value.emplace(value, index);
    result.added++;
}

} // namespace

const char *symbols_format_name(SymbolFormat format) {
    switch (format) {
    case SymbolFormat::pasmo: return "pasmo symbol table";
    case SymbolFormat::z80asm: return "z80asm label file";
    case SymbolFormat::plain: return "address and name list";
    case SymbolFormat::none: break;
    }
    return "no symbols";
}

SymbolLoadResult symbols_parse(SymbolTable &table, std::string_view text) {
    SymbolLoadResult result;
    size_t symbol_lines = 0;
    long line_number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; then find gives npos and the rest of the text is used
        // up, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++line_number;
        line = trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        std::string_view name;
        uint32_t value = 0;
        SymbolFormat format = SymbolFormat::none;
        LineKind kind = parse_line(line, name, value, format);
        if (kind == LineKind::bad) {
            // The old count is tested, so only the first bad line's number is kept.
            if (result.bad_lines++ == 0) result.first_bad_line = line_number;
            continue;
        }
        // Counts every line of a known form, including skipped labels and values above FFFF. A
        // file of nothing but such constants is therefore ok with added still 0.
        if (symbol_lines++ == 0) result.format = format;
        if (kind == LineKind::symbol && value <= 0xFFFF)
            add_symbol(table, name, static_cast<uint16_t>(value), result);
    }
    result.ok = symbol_lines > 0;
    if (!result.ok) {
        result.message = "no symbols found (not a pasmo symbol table, z80asm label file or "
                         "list of ADDR NAME lines)";
    } else if (result.bad_lines > 0) {
        result.message = std::to_string(result.bad_lines) + " line" +
                         (result.bad_lines == 1 ? "" : "s") + " of no known form skipped (the " +
                         "first is line " + std::to_string(result.first_bad_line) + ")";
    }
    return result;
}

SymbolLoadResult symbols_load(SymbolTable &table, const char *path) {
    std::vector<uint8_t> bytes;
    SymbolLoadResult result;
    switch (media_file_read_all(path, SYMBOL_FILE_MAX, bytes)) {
    case MEDIA_FILE_READ_OK:
        // The views point into bytes, which lives until the parse returns; add_symbol copies the
        // names into strings, so the table does not depend on it.
        return symbols_parse(
            table, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    case MEDIA_FILE_READ_UNOPENABLE: result.message = "cannot be opened"; break;
    case MEDIA_FILE_READ_TOO_LARGE:
        result.message = "larger than " + std::to_string(SYMBOL_FILE_MAX) +
                         " bytes, too large for a symbol file";
        break;
    case MEDIA_FILE_READ_FAILED: result.message = "cannot be read"; break;
    }
    // Reached only when reading failed: ok is still false and the table has not been touched.
    return result;
}

void symbols_clear(SymbolTable &table) {
    // All three go together, since an index left in a map would point past the emptied list.
    table.symbols.clear();
    table.by_name.clear();
    table.by_value.clear();
}

const char *symbols_name_at(const SymbolTable &table, uint16_t addr) {
    auto found = table.by_value.find(addr);
    // The pointer belongs to the table's string. Use it before the next load or clear, which may
    // move or free that string.
    return found == table.by_value.end() ? nullptr : table.symbols[found->second].name.c_str();
}

bool symbols_value_of(const SymbolTable &table, std::string_view name, uint16_t &value) {
    auto found = table.by_name.find(std::string(name));
    if (found != table.by_name.end()) {
        value = table.symbols[found->second].value;
        return true;
    }
    // Without an exact match the list is searched in loading order: with "Start" and then "START"
    // loaded, "start" finds "Start". If nothing fits, value is left alone.
    for (const Symbol &symbol : table.symbols) {
        if (iequal(symbol.name, name)) {
            value = symbol.value;
            return true;
        }
    }
    return false;
}
