// The machine side of the interpreter for the native tests: output into
// a string, scripted input lines, a fake printer and cassette.
#include "tests/rom/basic_host.h"

#include <cstdlib>
#include <cstring>

// One byte for each 16-bit address, so an address indexes the array directly.
uint8_t vz_mem[65536];
BasicHost basic_host;

extern "C" {

void con_putc(uint8_t c) {
    basic_host.screen += c == 0x0D ? '\n' : static_cast<char>(c);
    // The column counts along the whole printed line and not along the 32 columns of the screen.
    // After 40 characters con_pos gives 40 while con_column gives 40 & 31 = 8. Being a byte, it
    // goes from 255 back to 0.
    if (c == 0x0D || c == 0x0A)
        basic_host.column = 0;
    else
        basic_host.column++;
}
uint8_t con_column(void) {
    return basic_host.column & 31;
}
uint8_t con_pos(void) {
    return basic_host.column;
}
void con_at(uint16_t addr) {
    // The cursor address is stored low byte first. Its low five bits are the column: 7046, which
    // is position 70, gives 6.
    vz_mem[V_CURSOR] = static_cast<uint8_t>(addr);
    vz_mem[V_CURSOR + 1] = static_cast<uint8_t>(addr >> 8);
    basic_host.column = addr & 31;
}
void con_cls(void) {
    basic_host.screen += "<CLS>";
    basic_host.column = 0;
}
uint8_t key_get(void) {
    if (basic_host.keys.empty()) return 0;
    uint8_t k = static_cast<uint8_t>(basic_host.keys[0]);
    basic_host.keys.erase(0, 1);
    return k;
}
uint8_t key_break(void) {
    // The count goes down only while it is not negative. With 2, the first two checks give 0 and
    // the third gives 1, which leaves -1, so BREAK is seen once and then not again.
    return basic_host.break_after >= 0 && basic_host.break_after-- == 0;
}
uint8_t edit_line(void) {
    // The result 1 means that the script has no line left. Otherwise the line is echoed to the
    // screen as typed text would be, and copied with its closing zero, for which the size needs
    // the + 1.
    if (basic_host.input.empty()) return 1;
    std::string line = basic_host.input.front();
    basic_host.input.erase(basic_host.input.begin());
    basic_host.screen += line + "\n";
    basic_host.column = 0;
    std::memcpy(vz_mem + INPUT_BUF, line.c_str(), line.size() + 1);
    return 0;
}
uint8_t prn_putc(uint8_t c) {
    basic_host.printed += static_cast<char>(c);
    return 0;
}
uint8_t io_in(uint8_t port) {
    return static_cast<uint8_t>(port + 1);
}
void io_out(uint8_t port, uint8_t value) {
    basic_host.ports.push_back({port, value});
}
uint16_t usr_call(uint16_t addr) {
    if (addr == V_HOOK_C) return 0; // the loaders' hook an error calls: a RET here
    basic_host.usr_address = addr;
    // The argument is read from V_USR_VAL low byte first, doubled, and both stored there again and
    // returned, so USR(21) shows 42.
    uint16_t v = vz_mem[V_USR_VAL] | vz_mem[V_USR_VAL + 1] << 8;
    v = static_cast<uint16_t>(v * 2);
    vz_mem[V_USR_VAL] = static_cast<uint8_t>(v);
    vz_mem[V_USR_VAL + 1] = static_cast<uint8_t>(v >> 8);
    return v;
}
void sound_note(uint8_t pitch, uint8_t duration) {
    // The check comes before the note is recorded, and bas_error must not return here, or the
    // refused note would be added all the same.
    if (pitch > 31 || duration < 1 || duration > 9) bas_error(E_FC); // as the ROM's
    basic_host.notes.push_back({pitch, duration});
}
void gfx_mode(uint8_t m) {
    basic_host.mode = m;
}
void gfx_color(uint8_t fg, uint8_t bg) {
    basic_host.color = {fg, bg};
}
void gfx_plot(uint8_t x, uint8_t y, uint8_t on) {
    // Rows are 128 pixels wide, so (5,6) is at 6 * 128 + 5 = 773. The caller has to keep x below
    // 128 and y below 64.
    basic_host.pixels[y * 128 + x] = on;
}
uint8_t gfx_point(uint8_t x, uint8_t y) {
    return basic_host.pixels[y * 128 + x];
}
uint8_t tape_type;
uint16_t tape_start, tape_end;
void tape_save(void) {
    HostRecording r;
    r.name = reinterpret_cast<char *>(tape_name);
    r.start = RAMW(V_PROG_START);
    // V_PROG_END is the first address after the program, so start plus length gives exactly that
    // address.
    r.bytes.assign(vz_mem + r.start, vz_mem + RAMW(V_PROG_END));
    basic_host.tape.push_back(r);
}
// As the cassette code does it: each name shown, other names passed
// over, BASIC at the program's start and only when it fits, machine code
// at its own address. The end of the tape counts as BREAK.
uint8_t tape_load(uint8_t verify) {
    const std::string want(reinterpret_cast<char *>(tape_name));
    tape_type = 0;
    while (basic_host.tape_pos < basic_host.tape.size()) {
        // The position moves on before the name is compared, so a recording passed over or refused
        // is also behind the head. Tests set tape_pos to 0 to rewind.
        const HostRecording &r = basic_host.tape[basic_host.tape_pos++];
        for (char c : "FOUND " + r.name) con_putc(static_cast<uint8_t>(c));
        if (!want.empty() && want != r.name) {
            con_putc('\r');
            continue;
        }
        tape_type = r.type;
        tape_start = r.start;
        tape_end = static_cast<uint16_t>(r.start + r.bytes.size());
        size_t at = r.type == TAPE_BASIC ? RAMW(V_PROG_START) : r.start;
        // The size is checked before the first byte is written, so a recording that is too long
        // changes nothing in memory.
        if (r.type == TAPE_BASIC &&
            at + r.bytes.size() > static_cast<size_t>(RAMW(V_STR_START) - STACK_RESERVE))
            return E_TP;
        bool differs = false;
        for (size_t i = 0; i < r.bytes.size(); i++) {
            uint8_t &m = vz_mem[(at + i) & 0xFFFF];
            // When loading, the byte has just been written and cannot differ, so only a verify can
            // set the flag. A bad sum is reported after the bytes are in memory.
            if (!verify) m = r.bytes[i];
            differs |= m != r.bytes[i];
        }
        return differs || r.bad_sum ? E_TP : 0;
    }
    return E_BREAK;
}
void rom_warm(void) {
    std::abort();
}
}

void basic_host_reset(uint16_t memory_top) {
    // Memory and host are cleared first, then the pointers are set, and only then do prog_new and
    // bas_reset_state run on them. A top of 8FFF puts the start of the strings at 8EFF, which
    // leaves 256 bytes for them.
    std::memset(vz_mem, 0, sizeof vz_mem);
    basic_host = BasicHost{};
    vz_mem[V_MEM_TOP] = static_cast<uint8_t>(memory_top);
    vz_mem[V_MEM_TOP + 1] = static_cast<uint8_t>(memory_top >> 8);
    uint16_t str = static_cast<uint16_t>(memory_top - 256);
    vz_mem[V_STR_START] = static_cast<uint8_t>(str);
    vz_mem[V_STR_START + 1] = static_cast<uint8_t>(str >> 8);
    vz_mem[V_PROG_START] = PROG_DEFAULT & 0xFF;
    vz_mem[V_PROG_START + 1] = PROG_DEFAULT >> 8;
    prog_new();
    bas_reset_state();
}

std::string basic_host_run(const std::string &line) {
    // Only the screen text is cleared, so the result is what this one line showed. Column,
    // variables, tape and printer carry on from the line before.
    basic_host.screen.clear();
    std::memcpy(vz_mem + INPUT_BUF, line.c_str(), line.size() + 1);
    bas_command(PTR(INPUT_BUF));
    return basic_host.screen;
}
