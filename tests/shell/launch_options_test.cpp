// The long options' scan: values, bad operands, and what it leaves alone.
#include "shell/launch_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs whole command lines through the launch option scan and checks three results: the settings
// left in the global launch_options, the number returned and the text printed. The scan tests go
// through parse, which builds an argv, collects messages in a memory stream and copies the global
// out before resetting it, so no case sees the settings of another. Tables of cases pair arguments
// with a pointer to the field they should set, and text fields are compared by content through
// text. The table lookup and the help text are called directly, without parse.
struct Parsed {
    LaunchOptions options;
    int complaints;
    std::string errors;
};

// The parsed options point into the arguments, which are kept until the
// next call.
Parsed parse(const std::vector<std::string> &args) {
    // Copied once, on the first call, before the code below changes the global. Later calls start
    // from these same values.
    static const LaunchOptions defaults = launch_options;
    static std::vector<std::string> kept;
    // This overwrites the strings of the previous call, so text fields in an earlier Parsed must
    // not be read after it. Its numbers and its errors stay good.
    kept = args;
    launch_options = defaults;
    std::vector<char *> argv = {const_cast<char *>("tarn")};
    // kept has its final size here, so the strings no longer move. Pointers taken while it was
    // still growing could dangle.
    for (std::string &a : kept) argv.push_back(a.data());
    argv.push_back(nullptr);
    char *buffer = nullptr;
    size_t size = 0;
    FILE *errors = open_memstream(&buffer, &size);
    Parsed parsed;
    // The closing null is not counted: for "--load" alone argv holds tarn, --load and null, and
    // the count passed is 2.
    parsed.complaints = launch_options_parse(int(argv.size()) - 1, argv.data(), errors);
    // buffer and size are certain to be up to date only after a flush or close, so the stream is
    // closed before they are read. The buffer then belongs to the caller, who frees it.
    fclose(errors);
    parsed.errors.assign(buffer, size);
    free(buffer);
    parsed.options = launch_options;
    launch_options = defaults;
    return parsed;
}

// Building a std::string from a null pointer is undefined, so an unset option gets a visible word
// instead. It also makes two unset values compare equal.
std::string text(const char *s) {
    return s ? s : "(none)";
}

TEST(LaunchOptions, NothingGivenLeavesEveryDefault) {
    // -f/-d/-c take their operand whatever it looks like; words without
    // "--" are ignored.
    Parsed p = parse({"-f", "game.vz", "-x", "unknown", "-d", "--a.dsk", "-c", "--frames"});
    // Were -d and -c not to take their operands, "--a.dsk" would be an unknown option and the last
    // "--frames" would lack its value, and both would be complaints.
    EXPECT_EQ(p.complaints, 0) << p.errors;
    EXPECT_EQ(p.options.load_path, nullptr);
    // 0 is a frame count a user may give, so -1 stands for no count given. A scale of 0 is refused
    // as input, which leaves 0 free to mean not given.
    EXPECT_EQ(p.options.frames, -1);
    EXPECT_EQ(p.options.scale, 0);
    EXPECT_EQ(p.options.tape_warp, 1);
    EXPECT_EQ(p.options.headless, 0);
    EXPECT_EQ(p.options.help, 0);
}

TEST(LaunchOptions, TextOperandsBothSpellings) {
    struct Case {
        std::vector<std::string> args;
        const char *LaunchOptions::*field;
        std::string expected;
    };
    // "\\n" here is a backslash and an n, and the expected text is the same two characters: the
    // scan stores the escape as written.
    const Case cases[] = {
        {{"--load", "game.bas"}, &LaunchOptions::load_path, "game.bas"},
        {{"--load=game.bas"}, &LaunchOptions::load_path, "game.bas"},
        {{"--type", "10 PRINT\\n"}, &LaunchOptions::type_text, "10 PRINT\\n"},
        {{"--type-file", "in.txt"}, &LaunchOptions::type_file, "in.txt"},
        {{"--type-file=in.txt"}, &LaunchOptions::type_file, "in.txt"},
        {{"--until-text", "READY"}, &LaunchOptions::until_text, "READY"},
        {{"--screenshot", "a.png"}, &LaunchOptions::screenshot_path, "a.png"},
        {{"--screen-text", "s.txt"}, &LaunchOptions::screen_text_path, "s.txt"},
        {{"--printer", "p.txt"}, &LaunchOptions::printer_path, "p.txt"},
        // The operand is taken whatever it looks like, and the last one wins.
        {{"--type", "-f"}, &LaunchOptions::type_text, "-f"},
        {{"--load", "a", "--load", "b"}, &LaunchOptions::load_path, "b"},
        {{"--until-text", "-d"}, &LaunchOptions::until_text, "-d"},
    };
    for (const Case &c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.complaints, 0) << c.args[0];
        EXPECT_EQ(text(p.options.*c.field), c.expected) << c.args[0];
    }
}

TEST(LaunchOptions, FlagsAndNumbers) {
    Parsed p = parse({"--run", "--headless", "--realtime", "--no-tape-warp", "--frames", "500",
                      "--scale=3", "--version", "-h"});
    EXPECT_EQ(p.complaints, 0) << p.errors;
    EXPECT_EQ(p.options.run, 1);
    EXPECT_EQ(p.options.headless, 1);
    EXPECT_EQ(p.options.realtime, 1);
    EXPECT_EQ(p.options.tape_warp, 0);
    EXPECT_EQ(p.options.frames, 500);
    EXPECT_EQ(p.options.scale, 3);
    EXPECT_EQ(p.options.version, 1);
    EXPECT_EQ(p.options.help, 1);
    // These further calls replace the kept arguments, but p is read afterwards just for a number,
    // so it is still usable.
    EXPECT_EQ(parse({"--frames", "0"}).options.frames, 0);
    EXPECT_EQ(parse({"--help"}).options.help, 1);
    EXPECT_EQ(p.options.rom_check, 0);
    EXPECT_EQ(parse({"--rom-check"}).options.rom_check, 1);
}

// A bad value of an option that bounds or shapes the run would start a
// different run than asked for (one that may never end): each is an error
// of one line, and the run does not start.
TEST(LaunchOptions, BadValuesAreErrorsOfOneLineEach) {
    // Each row holds one fault. 1000000000001 is one above the largest count, and the twenty nines
    // do not fit in 64 bits, so a number that overflows must be refused and not wrap into range.
    const std::vector<std::string> bad[] = {
        {"--frames", "abc"},
        {"--frames", "-1"},
        {"--frames", "12x"},
        {"--frames", ""},
        {"--frames="},
        {"--frames", "1000000000001"},
        {"--frames", "99999999999999999999"},
        {"--scale", "0"},
        {"--scale", "17"},
        {"--scale=two"},
        {"--load"},
        {"--load="},
        {"--frames"},
        {"--type"},
        {"--until-text", ""},
        {"--until-text", std::string(513, 'A')},
        {"--screenshot="},
        {"--rewind", "601"},
        {"--rewind", "-1"},
        {"--rewind", "1m"},
        {"--state"},
        {"--save-state="},
        {"--replay", ""},
    };
    for (const std::vector<std::string> &args : bad) {
        Parsed p = parse(args);
        EXPECT_EQ(p.complaints, 1) << args[0];
        // A refused value leaves the default in place. For "--frames -1" the refused number equals
        // the default, so there the complaint count tells the two apart.
        EXPECT_EQ(p.options.frames, -1) << args[0];
        EXPECT_EQ(p.options.scale, 0) << args[0];
        EXPECT_EQ(p.options.load_path, nullptr) << args[0];
        // This has to stop the test: with empty text, size() - 1 wraps round to npos, which is
        // also what find returns, and the next check would pass.
        ASSERT_FALSE(p.errors.empty()) << args[0];
        // The first newline being the last character proves one complete line.
        EXPECT_EQ(p.errors.find('\n'), p.errors.size() - 1) << p.errors;
        EXPECT_EQ(p.errors.find("ignored"), std::string::npos) << p.errors;
        // The message must name the option without its value: "--scale=two" is cut at position 7
        // to "--scale". Without an equals sign find gives npos and substr keeps the whole word.
        EXPECT_NE(p.errors.find(args[0].substr(0, args[0].find('='))), std::string::npos);
    }
    // The longest rewind is ten minutes; 0 switches it off.
    EXPECT_EQ(parse({"--rewind", "600"}).options.rewind_seconds, 600);
    EXPECT_EQ(parse({"--rewind=0"}).options.rewind_seconds, 0);
    // The largest count and the longest text are still good.
    EXPECT_EQ(parse({"--frames", "1000000000000"}).options.frames, LAUNCH_MAX_FRAMES);
    EXPECT_EQ(parse({"--until-text", std::string(512, 'A')}).complaints, 0);
}

// A mistyped long option is an error that names the option meant; the
// suggestions come from the one table of options.
TEST(LaunchOptions, UnknownLongOptionsAreErrorsWithTheNearestSuggested) {
    // The operands left behind, such as "50" after "--frame", have no dashes and so add no second
    // complaint. "--run=1" is unknown because a flag takes no value, and the message repeats the
    // word whole.
    const struct {
        std::vector<std::string> args;
        const char *error;
    } cases[] = {
        {{"--frame", "50"}, "tarn: unknown option --frame (did you mean --frames?)\n"},
        {{"--runs"}, "tarn: unknown option --runs (did you mean --run?)\n"},
        {{"--RUN"}, "tarn: unknown option --RUN (did you mean --run?)\n"},
        {{"--headlessly"}, "tarn: unknown option --headlessly (did you mean --headless?)\n"},
        {{"--run=1"}, "tarn: unknown option --run=1 (did you mean --run?)\n"},
        {{"--until", "X"}, "tarn: unknown option --until (did you mean --until-text?)\n"},
        {{"--scren-text=a"}, "tarn: unknown option --scren-text=a (did you mean --screen-text?)\n"},
        {{"--no-such-thing-at-all"}, "tarn: unknown option --no-such-thing-at-all (see --help)\n"},
    };
    for (const auto &c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.complaints, 1) << c.args[0];
        EXPECT_EQ(p.errors, c.error);
        // A suggestion is not acted on: "--runs" names --run but leaves it off.
        EXPECT_EQ(p.options.run, 0);
        EXPECT_EQ(p.options.headless, 0);
    }
    // One dash, or none: ignored, as the old command line ignores words.
    Parsed p = parse({"-run", "-x", "frames", "-"});
    EXPECT_EQ(p.complaints, 0) << p.errors;
}

// The -f/-d/-c scan must know which long options take a value, from the
// same table: "--until-text -d" mounts no disk named "--frames".
TEST(LaunchOptions, WhichOptionsTakeAValue) {
    for (const char *yes :
         {"--load", "--type", "--type-file", "--frames", "--until-text", "--screenshot",
          "--screen-text", "--printer", "--scale", "--monitor-secret-file", "--state",
          "--save-state", "--rewind", "--record-input", "--replay"})
        EXPECT_TRUE(launch_option_takes_value(yes)) << yes;
    // "--frames=5" carries its value in the same word, so the answer is no. A yes would make a
    // scan skip the next word, perhaps a real -f.
    for (const char *no : {"--run", "--headless", "--realtime", "--no-tape-warp", "--help",
                           "--version", "--frames=5", "--load=x", "-f", "-d", "--unknown", "x"})
        EXPECT_FALSE(launch_option_takes_value(no)) << no;
}

// The machine for one run, named with the settings file's keywords in any
// case; a bad value names every good one.
TEST(LaunchOptions, MachineOptionsTakeTheSettingsKeywords) {
    const struct {
        std::vector<std::string> args;
        const char *LaunchOptions::*field;
        const char *keyword; // nullptr: refused
        const char *error;
    } cases[] = {
        {{"--model", "vz300"}, &LaunchOptions::model, "VZ300", ""},
        {{"--model=VZ200"}, &LaunchOptions::model, "VZ200", ""},
        {{"--model", "VZ350"},
         &LaunchOptions::model,
         nullptr,
         "tarn: --model takes VZ200 or VZ300, not \"VZ350\"\n"},
        {{"--video", "Ntsc"}, &LaunchOptions::video, "NTSC", ""},
        {{"--video", "SECAM"},
         &LaunchOptions::video,
         nullptr,
         "tarn: --video takes PAL or NTSC, not \"SECAM\"\n"},
        {{"--memory", "24k"}, &LaunchOptions::memory, "24K", ""},
        {{"--memory", "16K"},
         &LaunchOptions::memory,
         nullptr,
         "tarn: --memory takes 8K, 18K, 24K or 34K, not \"16K\"\n"},
        {{"--extended-graphics", "german"}, &LaunchOptions::extended_graphics, "GERMAN", ""},
        {{"--extended-graphics="},
         &LaunchOptions::extended_graphics,
         nullptr,
         "tarn: --extended-graphics takes NONE, AUSTRALIAN or GERMAN, not \"\"\n"},
    };
    for (const auto &c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.complaints, c.keyword ? 0 : 1) << c.args[0];
        EXPECT_EQ(p.errors, c.error);
        // The field holds the keyword's own spelling, not the typed one: "vz300" gives "VZ300". In
        // refused rows both sides become "(none)".
        EXPECT_EQ(text(p.options.*c.field), text(c.keyword)) << c.args[0];
    }
    EXPECT_EQ(text(parse({"--disk2", "b.dsk"}).options.disk2_path), "b.dsk");
    EXPECT_EQ(parse({"--disk2="}).complaints, 1);
    for (const char *name : {"--model", "--video", "--memory", "--extended-graphics", "--disk2"})
        EXPECT_TRUE(launch_option_takes_value(name)) << name;
}

TEST(LaunchOptions, HelpNamesEveryOption) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    launch_options_print_help(out);
    fclose(out);
    std::string help(buffer, size);
    free(buffer);
    // The space after some words keeps a longer option from matching: "--type" is also found in
    // "--type-file", and "-f" in "--frames".
    for (const char *word : {"-f ",          "-d ",
                             "-c ",          "--load",
                             "--run",        "--type ",
                             "--type-file",  "--no-tape-warp",
                             "--headless",   "--realtime",
                             "--frames",     "--until-text",
                             "--screenshot", "--screen-text",
                             "--printer",    "--scale",
                             "--help",       "--version",
                             "F1",           "F4",
                             "--model",      "--video",
                             "--memory",     "--extended-graphics",
                             "--disk2",      "F11",
                             "F12",          "Tab",
                             "--state ",     "--save-state",
                             "--rewind",     "--record-input",
                             "--replay",     "F5",
                             "F6",           "F7",
                             "F8",           "F9",
                             "--where",      "--rom-check"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

} // namespace
