/*
 * Runs the emulated Z80 under an interactive monitor with breakpoints, memory and port watches,
 * stepping, a trace and a history ring. monitor_run_frame picks the cheapest loop that still makes
 * the needed checks: the processor's own, a checked run for points alone, or single instructions
 * between before_step and after_step. stop_with only marks a stop as pending; the frame loop then
 * calls serve_stop before the next instruction, which takes commands until one resumes the
 * program. The lookup maps in `monitor` are derived from its points, so monitor_refresh has to
 * follow a change to them. monitor_start comes first, monitor_finish last.
 */
#include "monitor/monitor.h"

#include "machine/latch_ports.h"
#include "machine/memory.h"
#include "machine/reset.h"
#include "monitor/monitor_expr.h"
#include "monitor/monitor_internal.h"
#include "monitor/monitor_interrupt.h"
#include "monitor/monitor_io.h"
#include "monitor/monitor_registers.h"
#include "monitor/monitor_secret.h"
#include "monitor/monitor_state.h"
#include "shell/shell_state.h"
#include "z80/cpu.h"
#include "z80/disasm.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

MonitorState monitor;
MonitorHost monitor_host;
uint8_t monitor_on;
volatile std::sig_atomic_t monitor_interrupt_enters;
// monitor_frame_done turns ASKED into TAKEN and requests the stop. serve_stop sets TAKEN for a
// stop of whatever cause, and NONE when the program resumes.
volatile std::sig_atomic_t monitor_interrupt_state;

namespace {

// Text printed outside a command needs this set to MONITOR_TO_ALL first; otherwise it would go to
// whichever source sent the last command.
int output_source = MONITOR_TO_ALL; // where monitor_print goes
bool stdin_commands;                // --monitor, or the monitor was entered

uint8_t peek_for_disasm(void *, uint16_t address) {
    return mem_peek(address);
}

const char *label_for_disasm(void *, uint16_t address) {
    return symbols_name_at(monitor.symbols, address);
}

// Called during an instruction, so it only records the access; after_step evaluates the condition
// and stops once the instruction is complete. The map rejects most addresses with one lookup. As
// it merges the access bits of all watches on an address, the loop must still find which point
// matches, and the first in list order is taken.
void watch_memory(uint16_t address, uint8_t value, MemoryAccess access) {
    if (!(memory_watch_map[address] & access)) return;
    if (monitor.hit.point >= 0) return; // the first access of an instruction tells
    for (size_t i = 0; i < monitor.points.size(); i++) {
        const MonitorPoint &p = monitor.points[i];
        if (p.kind != PointKind::watch || !p.enabled || !(p.access & access)) continue;
        if (address < p.start || address > p.end) continue;
        monitor.hit = PendingHit{int(i), address, value, uint8_t(access), monitor.instruction_pc};
        monitor.hit_flag = 1;
        return;
    }
}

// The port counterpart of watch_memory. It shares the single pending hit with it, so an
// instruction that touches both a watched address and a watched port reports whichever came first.
void watch_port(uint8_t port, uint8_t value, PortAccess access) {
    if (!(monitor.port_map[port] & access)) return;
    if (monitor.hit.point >= 0) return;
    for (size_t i = 0; i < monitor.points.size(); i++) {
        const MonitorPoint &p = monitor.points[i];
        if (p.kind != PointKind::io || !p.enabled || !(p.access & access)) continue;
        if (port < p.start || port > p.end) continue;
        monitor.hit = PendingHit{int(i), port, value, uint8_t(access), monitor.instruction_pc};
        monitor.hit_flag = 1;
        return;
    }
}

// The condition of a point, or true; an error stops with the reason.
bool point_condition_holds(const MonitorPoint &p, std::string *error) {
    if (p.condition.empty()) return true;
    bool result = false;
    // A condition that cannot be evaluated counts as met, so a broken one shows up as a stop with
    // its error instead of silently disabling the point.
    if (!monitor_eval_condition(p.condition.c_str(), &result, error)) return true;
    return result;
}

// Setting `slow` here makes the next monitor_run_frame leave its fast path, where the pending stop
// would go unnoticed. An empty reason means that serve_stop prints the state report alone.
void stop_with(const std::string &reason) {
    monitor.stop_pending = true;
    monitor.stop_reason = reason;
    monitor.slow = true;
}

bool is_return_at(uint16_t pc) {
    const uint8_t op = mem_peek(pc);
    // The mask drops the three condition bits, so one test covers all eight conditional returns:
    // D8 (RET C) & C7 gives C0. A match does not say that the return will be taken; after_step
    // settles that from SP.
    if (op == 0xC9 || (op & 0xC7) == 0xC0) return true;
    if (op != 0xED) return false;
    return (mem_peek(uint16_t(pc + 1)) & 0xC7) == 0x45; // RETN, RETI and their copies
}

// Runs before the instruction, so the registers and the T count in a line are those the
// instruction starts with.
void trace_instruction() {
    int length = 0;
    char text[DISASM_TEXT_MAX];
    const DisasmSource source{peek_for_disasm, label_for_disasm, nullptr};
    length = z80_disasm(source, cpu.pc, text, sizeof text);
    char bytes[16] = "";
    for (int i = 0; i < length; i++)
        snprintf(bytes + 3 * i, sizeof bytes - size_t(3 * i), "%02X ",
                 mem_peek(uint16_t(cpu.pc + i)));
    const int written = fprintf(
        monitor.trace,
        "%04X  %-12s %-24s AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X T=%llu\n",
        cpu.pc, bytes, text, cpu.af, cpu.bc, cpu.de, cpu.hl, cpu.ix, cpu.iy, cpu.sp,
        static_cast<unsigned long long>(monitor_t_states()));
    if (written < 0) {
        // A full disk, a file size limit: the trace ends here, and says so.
        monitor.trace_error = errno != 0 ? errno : EIO;
        output_source = MONITOR_TO_ALL;
        monitor_print(monitor_trace_end());
    }
}

// Must run after a change to any of these fields. A missed update would either leave the fast loop
// running past a check or keep the slow loop on for nothing.
void update_slow() {
    monitor.slow = monitor.points_active || monitor.stop_pending || monitor.skip_break ||
                   monitor.mode != RunMode::go || monitor.trace != nullptr;
}

// Whether the checks between instructions are only the points' (which the
// processor's checked runs make) and the history.
bool checked_run_will_do() {
    // The history is required because checked runs write into it, and monitor_run_frame takes the
    // address of the instruction behind a hit from its newest entry.
    return monitor.mode == RunMode::go && !monitor.stop_pending && !monitor.skip_break &&
           monitor.trace == nullptr && monitor.history_on;
}

// Before an instruction: whether the machine stops here.
bool before_step() {
    if (monitor.stop_pending) return true;
    monitor.instruction_pc = cpu.pc;
    // Forgets an access left over from before, since the watch hooks ignore new ones while a hit
    // is recorded.
    monitor.hit.point = -1;
    // Set on leaving a stop: the instruction at the stop address has to run once without checks,
    // or its breakpoint would stop the machine again at once. For the same reason, a run until the
    // current address does not end immediately.
    if (monitor.skip_break) {
        monitor.skip_break = false;
        update_slow();
    } else {
        const uint16_t pc = cpu.pc;
        // The SP test keeps a step over a recursive call from ending inside a deeper call. With
        // sp_mark at 8000, reaching the target with SP at 7FFE runs on, and with SP at 8000 it
        // stops.
        if ((monitor.mode == RunMode::step_over && pc == monitor.target &&
             cpu.sp >= monitor.sp_mark) ||
            (monitor.mode == RunMode::until && pc == monitor.target)) {
            stop_with("");
            return true;
        }
        const bool halted = cpu.run_state & CPU_HALTED; // sitting on a HALT runs nothing
        if (monitor.break_map[pc] && !halted) {
            if (monitor.break_once_active && monitor.break_once_at == pc) {
                // Cleared before the refresh, which then rebuilds the map without this address
                // unless an enabled breakpoint also sits there. Returning here means that such a
                // breakpoint does not count a hit this time.
                monitor.break_once_active = false;
                monitor_refresh();
                char text[32];
                snprintf(text, sizeof text, "%04X", pc);
                stop_with("break at " + std::string(text) + monitor_label_suffix(pc) +
                          " (--break)");
                return true;
            }
            // Several breakpoints can share an address. The first whose condition holds stops the
            // machine and counts the hit; those after it are not evaluated.
            for (MonitorPoint &p : monitor.points) {
                if (p.kind != PointKind::breakpoint || !p.enabled || p.start != pc) continue;
                std::string error;
                if (!point_condition_holds(p, &error)) continue;
                p.hits++;
                char text[64];
                snprintf(text, sizeof text, "break %d at %04X", p.number, pc);
                std::string reason = text + monitor_label_suffix(pc);
                if (!error.empty()) reason += "; its condition failed: " + error;
                stop_with(reason);
                return true;
            }
        }
    }
    // Has to be looked up now, because after the instruction PC no longer points at it.
    monitor.was_return = monitor.mode == RunMode::leave && is_return_at(cpu.pc);
    if (monitor.trace) trace_instruction();
    return false;
}

void after_step() {
    if (monitor.hit.point >= 0) {
        MonitorPoint &p = monitor.points[size_t(monitor.hit.point)];
        // Copied and then cleared, so that the hit is handled once even when the condition is
        // false and the program goes on.
        const PendingHit hit = monitor.hit;
        monitor.hit.point = -1;
        std::string error;
        if (point_condition_holds(p, &error)) {
            p.hits++;
            char text[96];
            if (p.kind == PointKind::watch)
                snprintf(text, sizeof text, "watch %d: %s %04X %s %02X at %04X", p.number,
                         hit.access == MEMORY_ACCESS_WRITE ? "write" : "read", hit.address,
                         hit.access == MEMORY_ACCESS_WRITE ? "<-" : "->", hit.value, hit.pc);
            else
                snprintf(text, sizeof text, "io %d: %s %02X %s %02X at %04X", p.number,
                         hit.access == PORT_ACCESS_OUT ? "out" : "in", hit.address,
                         hit.access == PORT_ACCESS_OUT ? "<-" : "->", hit.value, hit.pc);
            std::string reason = text;
            if (!error.empty()) reason += "; its condition failed: " + error;
            stop_with(reason);
            // The stop replaces the mode's own handling: this instruction is not counted as a
            // step, and serve_stop resets the mode anyway.
            return;
        }
    }
    switch (monitor.mode) {
    case RunMode::step:
        // With three steps asked for, the first two print a report here and the third stops, where
        // serve_stop prints the last report.
        if (--monitor.steps_left == 0) {
            stop_with("");
        } else {
            output_source = MONITOR_TO_ALL;
            monitor_print(monitor_state_report());
        }
        break;
    case RunMode::leave:
        // A conditional return that is not taken leaves SP as it was, and one from a nested call
        // ends at or below the mark, so neither ends the run.
        if (monitor.was_return && cpu.sp > monitor.sp_mark) stop_with("");
        break;
    default: break;
    }
}

void serve_stop() {
    // The reason is copied and the pending state cleared before commands run, so that a stop
    // requested later starts afresh. The mode falls back to `go`; a command that steps or runs to
    // a target has to set it anew.
    const std::string reason = monitor.stop_reason;
    monitor.stop_pending = false;
    monitor.stop_reason.clear();
    monitor.mode = RunMode::go;
    monitor.stopped = true;
    monitor_interrupt_state = MONITOR_INTERRUPT_TAKEN; // a Ctrl-C now ends TARN
    // The monitor's own reads and writes are not the program's.
    memory_watch_set(nullptr);
    port_watch = nullptr;
    if (stdin_commands) monitor_io_open_stdin();
    monitor_io_stopped();
    output_source = MONITOR_TO_ALL;
    monitor_print((reason.empty() ? std::string() : reason + "\n") + monitor_state_report());
    monitor_io_prompt();
    // Ends when the emulator quits, when a command resumes the program or when no source can send
    // more. Otherwise it polls with an argument of 20 and calls the host's idle hook, so the host
    // still gets its turn during a stop.
    for (;;) {
        if (!emulator_running) break;
        std::string line;
        int source = 0;
        bool too_long = false;
        if (monitor_io_next(&line, &source, &too_long)) {
            output_source = source;
            bool go_on = false;
            if (too_long)
                monitor_printf("error: line longer than %zu characters; ignored\n",
                               MONITOR_LINE_MAX);
            else
                go_on = monitor_command(line, source);
            if (go_on) {
                monitor_io_wait_for_stop(source);
                break;
            }
            monitor_io_prompt();
            continue;
        }
        if (!monitor_io_alive()) break; // no more commands can come: as "x"
        monitor_io_poll(20);
        if (monitor_host.idle) monitor_host.idle();
    }
    // `stopped` must be false before monitor_refresh, which installs the watch hooks only while
    // the machine runs. skip_break must be set before it too, as update_slow then keeps the next
    // instruction on the checked path.
    monitor.stopped = false;
    monitor.skip_break = true;
    monitor_interrupt_state = MONITOR_INTERRUPT_NONE;
    monitor_refresh();
}

// Commands that come while the machine runs act between two frames (and
// before the first one).
void take_commands_while_running() {
    monitor_io_poll(0);
    std::string line;
    int source = 0;
    bool too_long = false;
    // Checked again for each line, since a command may end the emulator; lines still waiting are
    // then left unread.
    while (emulator_running && monitor_io_next(&line, &source, &too_long)) {
        output_source = source;
        if (too_long)
            monitor_printf("error: line longer than %zu characters; ignored\n", MONITOR_LINE_MAX);
        else if (monitor_command(line, source))
            monitor_io_wait_for_stop(source);
        monitor_io_prompt();
    }
}

} // namespace

std::string monitor_trace_end() {
    if (!monitor.trace) return "";
    // A write error can be known from trace_instruction or only from the stream's error flag, as
    // buffered output may fail late. Either one makes output_file_close get false, and a failure
    // of the close itself is reported in the same way.
    int error = monitor.trace_error;
    if (error == 0 && ferror(monitor.trace)) error = EIO;
    monitor.trace = nullptr;
    monitor.trace_error = 0;
    errno = 0;
    const int closed = output_file_close(monitor.trace_output, error == 0);
    if (error == 0 && closed != 0) error = errno != 0 ? errno : EIO;
    update_slow();
    const std::string &path = monitor.trace_output.path;
    if (error == 0) return "trace to " + path + " ended\n";
    return "error: cannot write the trace to " + path + ": " + strerror(error) + "; " + path +
           " was not changed\n";
}

uint64_t monitor_t_states() {
    // cycles_left counts down and goes below zero when the last instruction overruns the frame.
    // With 100 cycles a frame and -4 left, the result is done + 104; after the frame is booked,
    // done has grown by 100 and cycles_left is 96, which gives the same total.
    return machine_cycles_done + uint64_t(int64_t(cpu.cycles_per_frame) - cpu.cycles_left);
}

void monitor_print(const std::string &text) {
    monitor_io_write(output_source, text);
}

void monitor_printf(const char *format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) return;
    // vsnprintf returns the full length without the terminator: 511 characters fit the buffer,
    // while 512 would have been cut and take the second pass.
    if (size_t(length) < sizeof small) {
        monitor_print(std::string(small, size_t(length)));
        return;
    }
    std::string text(size_t(length) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again.
    va_start(args, format);
    vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(size_t(length));
    monitor_print(text);
}

std::string monitor_label_suffix(uint16_t address) {
    const char *name = symbols_name_at(monitor.symbols, address);
    return name ? std::string(" (") + name + ")" : std::string();
}

std::string monitor_instruction_lines(uint16_t address, int *length) {
    char text[DISASM_TEXT_MAX];
    const DisasmSource source{peek_for_disasm, label_for_disasm, nullptr};
    *length = z80_disasm(source, address, text, sizeof text);
    std::string lines;
    if (const char *name = symbols_name_at(monitor.symbols, address))
        lines += std::string(name) + ":\n";
    char line[160];
    int at = snprintf(line, sizeof line, "%04X  ", address);
    // Pads to four byte columns, the longest Z80 instruction, so the disassembly starts after 19
    // characters whatever the length.
    for (int i = 0; i < 4; i++)
        at += i < *length ? snprintf(line + at, sizeof line - size_t(at), "%02X ",
                                     mem_peek(uint16_t(address + i)))
                          : snprintf(line + at, sizeof line - size_t(at), "   ");
    snprintf(line + at, sizeof line - size_t(at), " %s\n", text);
    return lines + line;
}

std::string monitor_state_report() {
    int length = 0;
    return monitor_register_line(&cpu, monitor_t_states()) + "\n" +
           monitor_instruction_lines(cpu.pc, &length);
}

void monitor_refresh() {
    // Rebuilds everything from the points instead of patching it, so overlapping points need no
    // care when one is removed or disabled.
    memset(monitor.break_map, 0, sizeof monitor.break_map);
    memset(memory_watch_map, 0, sizeof memory_watch_map);
    memset(monitor.port_map, 0, sizeof monitor.port_map);
    bool watches = false, ports = false, breaks = monitor.break_once_active;
    if (monitor.break_once_active) monitor.break_map[monitor.break_once_at] = 1;
    for (const MonitorPoint &p : monitor.points) {
        if (!p.enabled) continue;
        switch (p.kind) {
        case PointKind::breakpoint:
            monitor.break_map[p.start] = 1;
            breaks = true;
            break;
        case PointKind::watch:
            // The counter is wider than an address on purpose: a 16-bit one would wrap from FFFF
            // to 0 and never pass an end of FFFF.
            for (uint32_t a = p.start; a <= p.end; a++) memory_watch_map[a] |= p.access;
            watches = true;
            break;
        case PointKind::io:
            for (uint32_t a = p.start; a <= p.end; a++) monitor.port_map[a] |= p.access;
            ports = true;
            break;
        }
    }
    // During a stop the hooks stay off, and serve_stop calls this again on leaving to install
    // them. The maps above are brought up to date in either case.
    if (!monitor.stopped && !monitor.hooks_held) {
        memory_watch_set(watches ? watch_memory : nullptr);
        port_watch = ports ? watch_port : nullptr;
    }
    monitor.points_active = breaks || watches || ports;
    update_slow();
}

int monitor_start(const MonitorOptions &options, const MonitorHost &host) {
    // Failures are counted rather than returned at once, so one start reports every bad option. If
    // there are any, the port is closed and the secret removed before returning.
    int failures = 0;
    monitor_host = host;
    monitor.hit.point = -1;
    stdin_commands = options.commands_from_stdin;
    if (options.commands_from_stdin) {
        // With --break, standard input is read from the first stop on, so
        // that a script starts where the program stops.
        if (!options.break_at) monitor_io_open_stdin();
        monitor_interrupt_enters = 1;
    }
    if (options.port > 0) {
        std::string error;
        const std::string secret_path = options.secret_path
                                            ? std::string(options.secret_path)
                                            : monitor_secret_default_path(options.port);
        // Listening comes before the secret is made, so a port that cannot be opened leaves the
        // secret file untouched. If the secret then fails, the port is closed again.
        if (!monitor_io_listen(options.port, &error)) {
            fprintf(stderr, "tarn: the monitor cannot listen on 127.0.0.1:%d: %s\n", options.port,
                    error.c_str());
            failures++;
        } else if (secret_path.empty()) {
            fprintf(stderr,
                    "tarn: the monitor port's secret has no place (neither XDG_RUNTIME_DIR nor "
                    "HOME is set; --monitor-secret-file FILE names one)\n");
            monitor_io_close();
            failures++;
        } else if (!monitor_secret_make(secret_path, &error)) {
            fprintf(stderr, "tarn: the monitor port's secret cannot be written to %s: %s\n",
                    secret_path.c_str(), error.c_str());
            monitor_io_close();
            failures++;
        } else {
            fprintf(stderr,
                    "tarn: the monitor listens on 127.0.0.1:%d; a client sends the secret in %s "
                    "as its first line\n",
                    options.port, secret_path.c_str());
        }
    } else if (options.break_at) {
        // With --break and no port there is no other source of commands, so serve_stop has to open
        // standard input at the stop. With a port, commands are expected from there.
        stdin_commands = true;
    }
    if (options.symbol_path) {
        const SymbolLoadResult result = symbols_load(monitor.symbols, options.symbol_path);
        // A message can come with a successful load; it is printed but does not count as a
        // failure.
        if (!result.ok || !result.message.empty())
            fprintf(stderr, "tarn: %s: %s\n", options.symbol_path, result.message.c_str());
        if (!result.ok) failures++;
    }
    if (options.break_at) {
        std::string error;
        uint16_t address = 0;
        if (monitor_eval_address(options.break_at, &address, &error)) {
            monitor.break_once_active = true;
            monitor.break_once_at = address;
        } else {
            fprintf(stderr, "tarn: --break %s: %s\n", options.break_at, error.c_str());
            failures++;
        }
    }
    if (failures > 0) {
        monitor_io_close();
        monitor_secret_remove();
        return failures;
    }
    if (options.commands_from_stdin || options.port > 0 || monitor.break_once_active) {
        monitor_on = 1;
        monitor.history_on = true;
    }
    monitor_refresh();
    output_source = MONITOR_SOURCE_STDIN;
    monitor_io_prompt();
    if (monitor_on) take_commands_while_running();
    return failures;
}

static inline void record_history() {
    // The count only grows and the mask turns it into a ring index, which needs a
    // MONITOR_HISTORY_SIZE that is a power of two. The oldest entry is overwritten.
    HistoryEntry &e = monitor.history[monitor.history_count & (MONITOR_HISTORY_SIZE - 1)];
    cpu_history_record(&cpu, &e);
    monitor.history_count++;
}

void monitor_run_frame() {
    // Ends a run to the next frame before this frame's first instruction.
    if (monitor.mode == RunMode::frame) stop_with("");
    if (!monitor.slow) {
        // Nothing to check between instructions: the processor's own loop,
        // or one that only keeps the history.
        if (!monitor.history_on) {
            cpu_run_frame(&cpu);
            return;
        }
        cpu_run_frame_recorded(&cpu, monitor.history, MONITOR_HISTORY_SIZE - 1,
                               &monitor.history_count);
        return;
    }
    while (cpu.cycles_left >= 0) {
        // Read anew on each pass, because commands given during a stop can add or remove watches.
        const bool watched = memory_watched();
        if (checked_run_will_do()) {
            // Breakpoints, watchpoints and I/O breakpoints only: the
            // processor runs on by itself up to one of them.
            monitor.hit.point = -1;
            monitor.hit_flag = 0;
            const CpuStops stops{monitor.break_map, &monitor.hit_flag};
            if (watched)
                cpu_run_frame_checked_watched(&cpu, &stops, monitor.history,
                                              MONITOR_HISTORY_SIZE - 1, &monitor.history_count);
            else
                cpu_run_frame_checked(&cpu, &stops, monitor.history, MONITOR_HISTORY_SIZE - 1,
                                      &monitor.history_count);
            if (monitor.hit.point >= 0) {
                // The instruction that made the access is the last one kept.
                monitor.hit.pc =
                    monitor.history[(monitor.history_count - 1) & (MONITOR_HISTORY_SIZE - 1)].pc;
                // Leaves a stop pending if the condition holds, which sends the next pass through
                // before_step to serve_stop. If it does not hold, the checked run simply resumes.
                after_step();
                continue;
            }
            if (cpu.cycles_left < 0) break;
            // Before a breakpoint's address: the checks below decide.
        }
        if (before_step()) {
            serve_stop();
            if (!emulator_running) return;
            continue;
        }
        if (monitor.history_on) record_history();
        if (watched)
            cpu_execute_watched(&cpu);
        else
            cpu_execute(&cpu);
        if (monitor.slow) after_step();
    }
    // Adds to the negative remainder instead of overwriting it, so the overrun shortens the next
    // frame and no cycles are lost.
    cpu.cycles_left += cpu.cycles_per_frame;
}

void monitor_request_stop(const char *reason) {
    if (!monitor.stopped) stop_with(reason);
    monitor_on = 1;
    monitor.history_on = true;
    // If no command source is left, the coming stop would end at once as if resumed; this makes
    // serve_stop open standard input first.
    if (!monitor_io_alive()) stdin_commands = true;
}

void monitor_frame_done() {
    // Booked before anything else here, since the keys and commands below may print the T count,
    // which would otherwise be one frame short.
    machine_cycles_done += uint64_t(cpu.cycles_per_frame);
    if (monitor_host.frame_keys) monitor_host.frame_keys();
    if (monitor_interrupt_state == MONITOR_INTERRUPT_ASKED) {
        monitor_interrupt_state = MONITOR_INTERRUPT_TAKEN;
        monitor_request_stop("Ctrl-C");
    }
    if (monitor_on) take_commands_while_running();
}

void monitor_finish() {
    const std::string ended = monitor_trace_end();
    // Only a failed trace is reported at exit. The 7 skips "error: ", as the line gets its own
    // prefix.
    if (ended.rfind("error: ", 0) == 0) fprintf(stderr, "tarn: %s", ended.c_str() + 7);
    monitor_io_close();
    monitor_secret_remove();
}

void monitor_command_line(const std::string &line) {
    output_source = MONITOR_SOURCE_STDIN;
    monitor_command(line, MONITOR_SOURCE_STDIN);
}
