/*
 * Turns the command line into the fields of launch_options and prints the version and help texts.
 * launch_options_parse walks the words, looks each up in long_options through find_option, checks
 * the value by its operand kind and stores it, either directly or through set_option. Mistakes are
 * printed and counted and the walk goes on, so a single run shows them together. The four machine
 * options have a second table, machine_options, which gives their keywords and fields;
 * launch_options_apply_machine hands those fields to the configuration and so has to run after the
 * parsing.
 */
#include "shell/launch_options.h"

#include "config/config.h"
#include "shell/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

// The one instance that the parser fills and that shell/launch.cpp reads for --load, --type,
// --type-file and --run. The parser does not reset it first: an option that is absent, or whose
// value is refused, leaves its field as it was.
LaunchOptions launch_options;

namespace {

// OPERAND_FILE: a file name, not empty; OPERAND_SCREEN_TEXT: a text that
// fits on the screen.
enum OperandKind {
    // A switch. It is matched only when written alone, so --run=1 is reported as an unknown
    // option.
    OPERAND_NONE,
    // Taken as it stands, with no check: an empty text is accepted here, unlike for OPERAND_FILE.
    OPERAND_TEXT,
    OPERAND_COUNT,
    OPERAND_SCALE,
    OPERAND_FILE,
    OPERAND_SCREEN_TEXT,
    OPERAND_JOYSTICK,
    OPERAND_PORT,
    // One of the keywords that machine_options lists for the option of the same name.
    OPERAND_MACHINE,
    OPERAND_REWIND
};

// The machine options and the settings file's keywords each takes (any
// case); the list ends with nullptr.
struct MachineOption {
    // Spelled exactly as in long_options, since the two tables are joined by comparing this
    // string.
    const char *name;
    // Room for four keywords and the closing nullptr; --memory uses all five places, so a fifth
    // keyword needs a larger array.
    const char *keywords[5];
    // A pointer to member, which lets one piece of code store and read whichever LaunchOptions
    // field belongs to the row.
    const char *LaunchOptions::*field;
};

// Every OPERAND_MACHINE row of long_options needs a row here, because launch_options_parse uses
// the result of the lookup without testing it for nullptr. The order of the keywords is also the
// order in which the message for a bad value lists them.
constexpr MachineOption machine_options[] = {
    {"--model", {"VZ200", "VZ300", nullptr}, &LaunchOptions::model},
    {"--video", {"PAL", "NTSC", nullptr}, &LaunchOptions::video},
    {"--memory", {"8K", "18K", "24K", "34K", nullptr}, &LaunchOptions::memory},
    {"--extended-graphics",
     {"NONE", "AUSTRALIAN", "GERMAN", nullptr},
     &LaunchOptions::extended_graphics},
};

// Compares the whole name and its case, so it expects the name from a long_options row, not the
// raw argument, which may carry "=VALUE".
const MachineOption *machine_option_named(const char *name) {
    for (const MachineOption &option : machine_options)
        if (!strcmp(option.name, name)) return &option;
    return nullptr;
}

// The keyword the word names, or nullptr.
const char *machine_keyword(const MachineOption &option, const char *word) {
    // Returns the table's own spelling, not the user's word: "vz200" gives "VZ200". The result is
    // a string literal, so it stays valid for the whole run and later code sees one form only.
    for (const char *const *keyword = option.keywords; *keyword; keyword++)
        if (!strcasecmp(*keyword, word)) return *keyword;
    return nullptr;
}

// Ties a name to the kind of its value. The kind alone decides whether a value is read and how it
// is checked; where a checked value goes is settled in launch_options_parse or set_option.
struct LongOption {
    const char *name;
    OperandKind operand;
};

// The order matters only for suggestions, where the earlier of two equally near names wins. A new
// row also needs a place to store its value: a branch in set_option, or a field named in
// launch_options_parse for the kinds handled there. Without one the option is accepted and has no
// effect.
constexpr LongOption long_options[] = {
    {"--load", OPERAND_FILE},
    {"--type", OPERAND_TEXT},
    {"--type-file", OPERAND_FILE},
    {"--run", OPERAND_NONE},
    {"--headless", OPERAND_NONE},
    {"--realtime", OPERAND_NONE},
    {"--no-tape-warp", OPERAND_NONE},
    {"--frames", OPERAND_COUNT},
    {"--until-text", OPERAND_SCREEN_TEXT},
    {"--screenshot", OPERAND_FILE},
    {"--screen-text", OPERAND_FILE},
    {"--printer", OPERAND_FILE},
    {"--audio", OPERAND_FILE},
    {"--scale", OPERAND_SCALE},
    {"--joystick", OPERAND_JOYSTICK},
    {"--model", OPERAND_MACHINE},
    {"--video", OPERAND_MACHINE},
    {"--memory", OPERAND_MACHINE},
    {"--extended-graphics", OPERAND_MACHINE},
    {"--disk2", OPERAND_FILE},
    {"--monitor", OPERAND_NONE},
    {"--break", OPERAND_TEXT},
    {"--sym", OPERAND_FILE},
    {"--monitor-port", OPERAND_PORT},
    {"--monitor-secret-file", OPERAND_FILE},
    {"--state", OPERAND_FILE},
    {"--save-state", OPERAND_FILE},
    {"--rewind", OPERAND_REWIND},
    {"--record-input", OPERAND_FILE},
    {"--replay", OPERAND_FILE},
    {"--help", OPERAND_NONE},
    {"-h", OPERAND_NONE},
    {"--version", OPERAND_NONE},
    {"--where", OPERAND_NONE},
    {"--rom-check", OPERAND_NONE},
};

// A whole decimal number from low to high; -1 when the text is not one.
int64_t parse_count(const char *text, int64_t low, int64_t high) {
    // strtoll would skip leading spaces and accept a sign, so the first character has to be a
    // digit. This refuses "", " 5", "+5" and "-1" alike, and keeps -1 free as the failure result
    // as long as low is not negative.
    if (*text < '0' || *text > '9') return -1;
    // strtoll reports a number that is too large through errno but does not clear it on success,
    // so an error left by an earlier call would otherwise look like an overflow.
    errno = 0;
    char *end = nullptr;
    long long value = strtoll(text, &end, 10);
    // The test on *end refuses anything after the digits: "5x" stops at the x, and "0x10" stops
    // after its first 0. "007" is read in base ten and gives 7.
    if (errno != 0 || *end != '\0' || value < low || value > high) return -1;
    return value;
}

// The settings' joystick byte for --joystick's word; -1 for another word.
int8_t joystick_mode_named(const char *word) {
    // The position of a word is the value stored: off is 0, pad 1, keys 2. Reordering the words
    // changes the settings byte, and a new word needs the loop's limit of 3 raised. Case counts
    // here, unlike for the machine keywords.
    static const char *const words[] = {"off", "pad", "keys"};
    for (int8_t mode = 0; mode < 3; mode++)
        if (!strcmp(word, words[mode])) return mode;
    return -1;
}

// Stores switches and the text and file values that need no conversion; numbers, joystick modes
// and machine keywords are stored by launch_options_parse itself. operand is nullptr for a switch.
// A name without a branch is passed over silently, and when an option is repeated the later value
// replaces the earlier one.
void set_option(const char *name, const char *operand) {
    LaunchOptions &o = launch_options;
    // The operand's address is stored, not a copy of its characters: load_path points into argv,
    // so the argument strings must stay unchanged while the options are in use.
    if (!strcmp(name, "--load"))
        o.load_path = operand;
    else if (!strcmp(name, "--type"))
        o.type_text = operand;
    else if (!strcmp(name, "--type-file"))
        o.type_file = operand;
    else if (!strcmp(name, "--run"))
        o.run = 1;
    else if (!strcmp(name, "--headless"))
        o.headless = 1;
    else if (!strcmp(name, "--realtime"))
        o.realtime = 1;
    else if (!strcmp(name, "--no-tape-warp"))
        o.tape_warp = 0;
    else if (!strcmp(name, "--until-text"))
        o.until_text = operand;
    else if (!strcmp(name, "--screenshot"))
        o.screenshot_path = operand;
    else if (!strcmp(name, "--screen-text"))
        o.screen_text_path = operand;
    else if (!strcmp(name, "--printer"))
        o.printer_path = operand;
    else if (!strcmp(name, "--monitor"))
        o.monitor = 1;
    else if (!strcmp(name, "--break"))
        o.break_at = operand;
    else if (!strcmp(name, "--sym"))
        o.symbol_path = operand;
    else if (!strcmp(name, "--monitor-secret-file"))
        o.monitor_secret_path = operand;
    else if (!strcmp(name, "--audio"))
        o.audio_path = operand;
    else if (!strcmp(name, "--disk2"))
        o.disk2_path = operand;
    else if (!strcmp(name, "--state"))
        o.state_path = operand;
    else if (!strcmp(name, "--save-state"))
        o.save_state_path = operand;
    else if (!strcmp(name, "--record-input"))
        o.record_input_path = operand;
    else if (!strcmp(name, "--replay"))
        o.replay_path = operand;
    else if (!strcmp(name, "--help") || !strcmp(name, "-h"))
        o.help = 1;
    else if (!strcmp(name, "--version"))
        o.version = 1;
    else if (!strcmp(name, "--where"))
        o.where = 1;
    else if (!strcmp(name, "--rom-check"))
        o.rom_check = 1;
}

// Finds the row for an argument in either form, "--load FILE" or "--load=FILE". *operand is set in
// both cases: to the text after the "=", or to nullptr when the value, if the option needs one, is
// the next word. "--load=" gives an empty string rather than nullptr, so the next word is not
// taken in its place.
const LongOption *find_option(const char *argument, const char **operand) {
    *operand = nullptr;
    for (const LongOption &candidate : long_options) {
        size_t length = strlen(candidate.name);
        if (strncmp(argument, candidate.name, length) != 0) continue;
        // A name that is only the start of the argument does not count. "--type-file" begins with
        // "--type", but the character after it is "-", so the search goes on to the longer name;
        // the order of the two rows therefore does not matter.
        if (argument[length] == '\0') return &candidate;
        // --name=VALUE, for options that take one.
        if (argument[length] == '=' && candidate.operand != OPERAND_NONE) {
            *operand = argument + length + 1;
            return &candidate;
        }
    }
    return nullptr;
}

// Edit distance between a and b (their first 63 characters).
int word_distance(const char *a, size_t a_length, const char *b) {
    // Both lengths are cut to this before row is filled, which keeps every index inside the array
    // however long the argument is.
    constexpr size_t MAX = 63;
    size_t b_length = strlen(b);
    if (a_length > MAX) a_length = MAX;
    if (b_length > MAX) b_length = MAX;
    int row[MAX + 1];
    // One row of the usual edit-distance table is enough. Before the first character of a is
    // looked at, row[j] is the cost of building the first j characters of b from nothing, which is
    // j insertions.
    for (size_t j = 0; j <= b_length; j++) row[j] = int(j);
    for (size_t i = 1; i <= a_length; i++) {
        // Keeps the previous row's value to the upper left, which the next assignment overwrites.
        // With a = "-x" and b = "--" the row goes from 0 1 2 to 1 0 1 and then to 2 1 1, so the
        // distance is 1.
        int diagonal = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= b_length; j++) {
            const int above = row[j];
            const int change = diagonal + (a[i - 1] != b[j - 1]);
            // The cheapest of dropping a character of a, adding one of b, or changing one into the
            // other, which is free when they are equal. Two swapped letters count as two changes,
            // so "--laod" is 2 away from "--load".
            row[j] = std::min({above + 1, row[j - 1] + 1, change});
            diagonal = above;
        }
    }
    return row[b_length];
}

} // namespace

// Suggests a name for an argument that find_option has refused, or returns nullptr when none is
// within three edits. The result points to a literal in long_options.
const char *launch_option_nearest(const char *argument) {
    const char *equals = strchr(argument, '=');
    // Leaves out "=VALUE", so that a long value does not count as edits: for "--lod=game.vz" only
    // "--lod" is compared. For "--run=1" the name itself is right, and --run is what gets
    // suggested.
    const size_t length = equals ? size_t(equals - argument) : strlen(argument);
    const char *best = nullptr;
    int best_distance = 4; // further than three edits is no likely slip
    for (const LongOption &candidate : long_options) {
        // Skips "-h", which is so short that it would be within three edits of many short words.
        if (strncmp(candidate.name, "--", 2) != 0) continue;
        int distance = word_distance(argument, length, candidate.name);
        // A start of a longer name (--until for --until-text) counts as near.
        if (length > 3 && strncmp(candidate.name, argument, length) == 0) distance = 1;
        // Strictly nearer, so the first of equals stays. "--screen" is the start of both
        // --screenshot and --screen-text, each counted as 1, and --screenshot is suggested because
        // it comes first in the table.
        if (distance < best_distance) {
            best_distance = distance;
            best = candidate.name;
        }
    }
    return best;
}

bool launch_option_takes_value(const char *argument) {
    const char *operand;
    const LongOption *option = find_option(argument, &operand);
    // True only when the value is the following word: "--load" gives true, while "--load=a.vz",
    // "--run" and an unknown option give false. Code that walks argv can use this to step over a
    // word that belongs to an option.
    return option != nullptr && option->operand != OPERAND_NONE && operand == nullptr;
}

// Returns the number of mistakes, 0 when there are none, with one line written to errors for each.
// Good options are stored even when others are refused, so the caller has to look at the result
// before using launch_options.
int launch_options_parse(int argc, char **argv, FILE *errors) {
    int complaints = 0;
    for (int i = 1; i < argc; i++) {
        const char *argument = argv[i];
        // The operand of -f, -d or -c is a file name, whatever it looks like.
        if (command_line_option(argument) != OPTION_NONE) {
            // Steps over the file name, so that a file called "--run" after -f is not taken for an
            // option. When -f is the last word, i passes argc and the loop ends.
            i++;
            continue;
        }
        const char *operand = nullptr;
        const LongOption *option = find_option(argument, &operand);
        if (!option) {
            // Words without "--" are ignored, as the machine's own
            // command line ignores them; a mistyped long option is not.
            if (strncmp(argument, "--", 2) != 0) continue;
            // Only words that begin with "--" get this far; others, including a single-dash word
            // such as "-x", have been passed over without a message.
            const char *nearest = launch_option_nearest(argument);
            if (nearest)
                fprintf(errors, "tarn: unknown option %s (did you mean %s?)\n", argument, nearest);
            else
                fprintf(errors, "tarn: unknown option %s (see --help)\n", argument);
            complaints++;
            continue;
        }
        if (option->operand == OPERAND_NONE) {
            set_option(option->name, nullptr);
            continue;
        }
        // Still nullptr when no "=" was given; an empty value after "=" goes on to the checks
        // below.
        if (!operand) {
            if (i + 1 >= argc) {
                fprintf(errors, "tarn: %s needs a value\n", option->name);
                complaints++;
                continue;
            }
            // The next word is taken whatever it looks like: "--load --run" loads a file named
            // "--run" and does not set the switch. It is used up even if its value is then
            // refused, so it is not also read as an option.
            operand = argv[++i];
        }
        if (option->operand == OPERAND_COUNT) {
            int64_t count = parse_count(operand, 0, LAUNCH_MAX_FRAMES);
            // parse_count signals failure with -1, so 0 has to count as a good value: --frames 0
            // is accepted.
            if (count < 0) {
                fprintf(errors,
                        "tarn: %s takes a whole number of frames from 0 to %lld, not \"%s\"\n",
                        option->name, static_cast<long long>(LAUNCH_MAX_FRAMES), operand);
                complaints++;
            } else {
                launch_options.frames = count;
            }
        } else if (option->operand == OPERAND_REWIND) {
            int64_t seconds = parse_count(operand, 0, LAUNCH_MAX_REWIND_SECONDS);
            if (seconds < 0) {
                fprintf(errors,
                        "tarn: %s takes a whole number of seconds from 0 to %d, not \"%s\"\n",
                        option->name, LAUNCH_MAX_REWIND_SECONDS, operand);
                complaints++;
            } else {
                // The range check comes before the narrowing, so the value fits in 32 bits; the
                // same holds for the scale and the port below.
                launch_options.rewind_seconds = int32_t(seconds);
            }
        } else if (option->operand == OPERAND_SCALE) {
            int64_t scale = parse_count(operand, 1, LAUNCH_MAX_SCALE);
            if (scale < 0) {
                fprintf(errors, "tarn: %s takes a whole number from 1 to %d, not \"%s\"\n",
                        option->name, LAUNCH_MAX_SCALE, operand);
                complaints++;
            } else {
                launch_options.scale = int32_t(scale);
            }
        } else if (option->operand == OPERAND_JOYSTICK) {
            int8_t mode = joystick_mode_named(operand);
            if (mode < 0) {
                fprintf(errors, "tarn: %s takes off, pad or keys, not \"%s\"\n", option->name,
                        operand);
                complaints++;
            } else {
                launch_options.joystick = mode;
            }
        } else if (option->operand == OPERAND_MACHINE) {
            // The reference is taken without a test because each OPERAND_MACHINE name in
            // long_options has its row in machine_options.
            const MachineOption &machine = *machine_option_named(option->name);
            const char *keyword = machine_keyword(machine, operand);
            if (!keyword) {
                std::string list;
                // Builds the choices for the message from the table. The separator depends on
                // whether another keyword follows: for --memory this gives "8K, 18K, 24K or 34K",
                // for --video "PAL or NTSC". Looking at k[1] stays inside the array because *k is
                // not the closing nullptr.
                for (const char *const *k = machine.keywords; *k; k++) {
                    if (!list.empty()) list += k[1] ? ", " : " or ";
                    list += *k;
                }
                fprintf(errors, "tarn: %s takes %s, not \"%s\"\n", option->name, list.c_str(),
                        operand);
                complaints++;
            } else {
                // Stores the table's spelling, which does not depend on argv.
                launch_options.*machine.field = keyword;
            }
        } else if (option->operand == OPERAND_PORT) {
            int64_t port = parse_count(operand, 1, LAUNCH_MAX_PORT);
            if (port < 0) {
                fprintf(errors, "tarn: %s takes a port number from 1 to %d, not \"%s\"\n",
                        option->name, LAUNCH_MAX_PORT, operand);
                complaints++;
            } else {
                launch_options.monitor_port = int32_t(port);
            }
        } else if (option->operand == OPERAND_SCREEN_TEXT &&
                   (operand[0] == '\0' || strlen(operand) > LAUNCH_MAX_UNTIL_TEXT)) {
            // Reached for an empty text or one that is too long. At most 40 characters of it are
            // printed, with "..." when some were left out, so that the message stays short.
            fprintf(errors,
                    "tarn: %s takes a text of 1 to %d characters (what the 32 x 16 screen can "
                    "show), not \"%.40s%s\"\n",
                    option->name, int(LAUNCH_MAX_UNTIL_TEXT), operand,
                    strlen(operand) > 40 ? "..." : "");
            complaints++;
        } else if (option->operand == OPERAND_FILE && operand[0] == '\0') {
            fprintf(errors, "tarn: %s needs a file name\n", option->name);
            complaints++;
        } else {
            // The conditions above join a kind with its failure, so this branch takes the values
            // that passed: a non-empty file name, a screen text of allowed length, and any
            // OPERAND_TEXT. A new operand kind without a check of its own also ends up here.
            set_option(option->name, operand);
        }
    }
    return complaints;
}

void launch_options_apply_machine() {
    // Goes through all rows in table order, whether or not the option was given, so
    // config_apply_keyword also receives the initial value of a field that no option has set.
    for (const MachineOption &option : machine_options)
        config_apply_keyword(launch_options.*option.field);
}

void launch_options_print_version(FILE *out) {
    fprintf(out, "tarn %s\n", TARN_VERSION);
}

void launch_options_print_help(FILE *out) {
    // Written by hand, apart from long_options: a new or changed option has to be edited here as
    // well, and limits such as 1 to 16 for --scale or 0 to 600 for --rewind do not follow the
    // LAUNCH_MAX constants. The pieces are joined into one string, and since fputs does no
    // formatting, a percent sign would stand for itself. Backslashes are still doubled for the
    // compiler, so "\\n" shows as \n.
    fputs("Usage: tarn [-f SNAPSHOT.VZ] [-d DISK.DSK] [-c CASSETTE.WAV] [OPTION...]\n"
          "\n"
          "A VZ200/VZ300 emulator. Started in a folder that holds a system ROM named\n"
          "\"vzrom.v20\", it keeps its settings in \"tarn.cfg\" there. Started anywhere\n"
          "else, it runs as an installed program: the settings are kept in\n"
          "$XDG_CONFIG_HOME/tarn/tarn.cfg (~/.config/tarn/tarn.cfg), the ROMs come from\n"
          "$XDG_DATA_HOME/tarn/ (~/.local/share/tarn/), else the installed free ROMs.\n"
          "\n"
          "  -f FILE            load a .VZ snapshot before the first frame\n"
          "                     (exit status 1 if it cannot be opened)\n"
          "  -d FILE            mount a disk image in the first drive (created when missing)\n"
          "  -c FILE            choose the cassette file (\".wav\" added when there is no dot)\n"
          "\n"
          "Getting programs in:\n"
          "  --load FILE        once the ROM has started: load a .vz snapshot, a BASIC\n"
          "                     listing (.bas/.txt), a .wav tape (played; F2 then records\n"
          "                     into NAME-1.wav beside it), a .cvz tape byte image (one\n"
          "                     program placed at once, several played) or a .dsk disk\n"
          "                     (any archive layout); read once at the start (pipes too),\n"
          "                     status 2 if it cannot be loaded\n"
          "  FILE.zip[:NAME]    wherever a file is taken (-f -d -c --load --disk2, a drop,\n"
          "                     the menu): the archive's loadable file, or the first by\n"
          "                     name (the others are named), or NAME; a disk image from an\n"
          "                     archive is written to ARCHIVE-NAME.DSK beside it\n"
          "  --type TEXT        type TEXT on the keyboard once the ROM has started\n"
          "                     (\\n is RETURN; each line once the ROM reads the\n"
          "                     keyboard again after the one before)\n"
          "  --type-file FILE   type the contents of FILE (after --type)\n"
          "  --run              type RUN after a BASIC program was loaded or typed\n"
          "  --no-tape-warp     play and record tapes in real time (default: as fast as\n"
          "                     the host allows, silently)\n"
          "  a file dropped on the window is loaded as with --load (BASIC is run)\n"
          "\n"
          "Headless runs and results out (these work with a window too):\n"
          "  --headless         no window, no sound device, no host keyboard; frames\n"
          "                     run unpaced; Ctrl-C, Ctrl-\\, SIGTERM, SIGHUP or SIGPIPE\n"
          "                     ends the run after the frame, with the results written\n"
          "  --realtime         with --headless: 50 frames a second\n"
          "  --frames N         quit after N frames (status 3 with --until-text)\n"
          "  --until-text TEXT  quit with status 0 once the text screen shows TEXT\n"
          "                     (read row after row as one line; a-z match A-Z);\n"
          "                     looked for only once --load/--type/--run input is in\n"
          "  --screenshot FILE  write the picture as PNG (320 x 240) at the exit\n"
          "  --screen-text FILE write the 32 x 16 text screen at the exit: 16 lines of\n"
          "                     32 characters; inverse video as plain characters,\n"
          "                     semigraphics as \"#\" (\" \" when no block is lit),\n"
          "                     a graphics-mode screen as spaces\n"
          "  --printer FILE     capture the printer into FILE (the name as given;\n"
          "                     status 1 if it cannot be written)\n"
          "  --audio FILE.wav   record the sound into FILE.wav (16-bit mono, 44100 Hz)\n"
          "                     from the start to the end of the run, as the sound\n"
          "                     device gets it; headless: every frame's sound; an\n"
          "                     existing file is replaced at the end, a pipe gets\n"
          "                     a stream; F8's recordings go on beside it\n"
          "  --scale N          open the window at N x 320 by N x 240 (1 to 16)\n"
          "  --joystick MODE    the joysticks on ports 0x20-0x2F for this run: off,\n"
          "                     pad (game controllers) or keys (arrows, right Ctrl\n"
          "                     fire, right Shift second button; a controller is\n"
          "                     joystick 2); the menu's OPTIONS > JOYSTICKS likewise\n"
          "\n"
          "The machine for this run (the settings file's keywords, any case; the\n"
          "settings file is not changed; a bad value ends with status 2):\n"
          "  --model M          VZ200 or VZ300\n"
          "  --video V          PAL or NTSC\n"
          "  --memory M         8K, 18K, 24K or 34K (the memory expansion)\n"
          "  --extended-graphics G  NONE, AUSTRALIAN or GERMAN (the banked video\n"
          "                     memory and its extra graphics modes)\n"
          "  --disk2 FILE       a disk image in the second drive (DRIVE 2; created\n"
          "                     when missing), as -d for the first\n"
          "\n"
          "The monitor (breakpoints, stepping, disassembly; \"help\" lists its commands):\n"
          "  --monitor          read monitor commands on standard input (a prompt on a\n"
          "                     terminal); the machine runs until the monitor is entered\n"
          "                     by a breakpoint, F9 or Ctrl-C (a second Ctrl-C ends TARN);\n"
          "                     the end of standard input lets the machine go on\n"
          "  --break ADDR       enter the monitor before the instruction at ADDR first runs\n"
          "                     (hexadecimal, or a label from --sym); with --monitor,\n"
          "                     standard input is read from that first stop on\n"
          "  --sym FILE         labels for the monitor: a pasmo symbol table, a z80asm -L\n"
          "                     label file, or ADDR NAME lines\n"
          "  --monitor-port N   the monitor's commands over TCP on 127.0.0.1 port N\n"
          "                     (one client at a time); a client first sends the\n"
          "                     secret that TARN writes, readable by you only, to\n"
          "                     $XDG_RUNTIME_DIR/tarn-monitor-N.secret (else $HOME/...)\n"
          "  --monitor-secret-file FILE\n"
          "                     write the monitor port's secret to FILE instead\n"
          "\n"
          "Machine states, rewind and input replays:\n"
          "  --state FILE       start from the machine state in FILE (--frames then counts\n"
          "                     the frames run after it); status 1 if it is refused\n"
          "  --save-state FILE  write the machine state into FILE at the end of the run\n"
          "                     (status 1 if it cannot be written)\n"
          "  --rewind SECONDS   how much of the past rewind keeps (0 to 600, default 60;\n"
          "                     0 switches it off)\n"
          "  --record-input FILE\n"
          "                     record what reaches the machine from outside (keys,\n"
          "                     joysticks, files, tape and disk actions, states) with\n"
          "                     the machine it began from, written at the end\n"
          "  --replay FILE      run a recording again, frame for frame (no other input\n"
          "                     options; headless it ends where the recording did); a\n"
          "                     replay that differs names the frame\n"
          "\n"
          "Finding out why a program stops on the free ROM:\n"
          "  --rom-check        name on standard error, once per address, each jump or\n"
          "                     call from a program into the free system ROM that is\n"
          "                     not one of its fixed entry points, with the caller's\n"
          "                     address (\"program at 9C40 called 36F5: ...\"); the free\n"
          "                     DOS's own calls and returns are not counted\n"
          "\n"
          "  -h, --help         show this text and exit\n"
          "  --version          show the version and exit\n"
          "  --where            show the settings file, system ROM and DOS ROM a run\n"
          "                     started here would use, and exit\n"
          "\n"
          "Exit status: 0 when quit, after --frames, or when --until-text found its\n"
          "text; 1 when a -f snapshot cannot be opened or is refused (bytes over the\n"
          "ROM or past 0xFFFF), a result cannot be written, or a headless run has no\n"
          "system ROM (an empty file counts as none) or a -d image it cannot open;\n"
          "2 for an unknown --option or a bad value, before the run\n"
          "starts; 3 when --frames ran out before --until-text's text showed; 128 + n\n"
          "when signal n (Ctrl-C, Ctrl-\\, SIGTERM, SIGHUP, SIGPIPE) ended the run.\n"
          "\n"
          "Keys:\n"
          "  Tab                the menu (Return chooses, Escape closes)\n"
          "  F1 / F2 / F3       cassette play / record / stop\n"
          "  F4                 type the clipboard's text (F4 again stops)\n"
          "  F5 / F7            save / load the machine state in the current slot\n"
          "                     (tarn-slot-1.state ... tarn-slot-9.state; slots from the\n"
          "                     menu's UTILS > STATES)\n"
          "  F6 (held)          rewind: the machine runs backwards a second at a step\n"
          "  F8                 record the sound as tarn-0001.wav, tarn-0002.wav, ...\n"
          "                     (the next free number); F8 again stops\n"
          "  F9                 enter the monitor (commands on standard input, or the\n"
          "                     --monitor-port client)\n"
          "  F11                full screen on and off\n"
          "  F12                save the picture as tarn-0001.png, tarn-0002.png, ...\n"
          "                     (the next free number; nothing is overwritten)\n"
          "  the VZ keys        by position on a US keyboard; arrows, Backspace,\n"
          "                     Insert, Delete and End are CTRL with M , . SPACE L ; '\n"
          "                     (in CURSOR KEYS joystick mode the arrows, right Ctrl\n"
          "                     and right Shift are joystick 1 instead)\n",
          out);
}
