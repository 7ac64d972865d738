/*
 * Runs whole command lines through host::parse_options and checks the result, the fields filled in
 * and what was printed. Every case goes through parse(), which builds an argv, captures both
 * output streams and returns everything in a Parsed with Options of its own, so no case inherits
 * settings from another. Most tests are tables of arguments with the outcome expected. Where a
 * setting matters to the emulated machine, the parsed options go on through host::machine_config
 * and the outcome is checked there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/session/session.h"
#include "host/setup/options.h"

namespace {

// All that one parse leaves behind. The printed text is kept because silence on success and a
// single line on failure are part of what is tested.
struct Parsed {
    host::ParseResult result;
    host::Options options;
    std::string out, err;
};

// Takes the arguments by value, because it puts the program name in front and hands out writable
// pointers into its own strings, as main's argv would be.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "zoq");
    std::vector<char*> argv;
    // The pointers are taken only after the insert above, which may move the strings. From here on
    // args must not change until the parse is done.
    for (std::string& a : args) argv.push_back(a.data());
    // argv ends with a null pointer, as main's does. The count passed below is args.size(), which
    // leaves it out.
    argv.push_back(nullptr);
    Parsed p;
    // Googletest allows one capture per stream at a time, so both must be fetched again below
    // before parse() can be called another time.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    p.result = host::parse_options(static_cast<int>(args.size()), argv.data(), p.options);
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

using Args = std::vector<std::string>;

// The first argument that is neither an option nor an option's value starts the program's own
// command line, and all after it is passed on untouched, even --mute. A first "--" ends the
// options and is dropped; a later one belongs to the program. -x with its single dash is not taken
// for an option, so it starts the program's part too.
TEST(Options, ProgramCommandLineStartsAtTheFirstNonOption) {
    struct Case {
        Args args;
        Args program;
    } cases[] = {
        {{}, {}},
        {{"--start-time", "4294967295", "q"}, {"q"}},
        {{"q.txt"}, {"q.txt"}},
        {{"q.txt", "two", "--mute"}, {"q.txt", "two", "--mute"}},
        {{"--headless", "--script", "s", "q.txt", "--trace", "t"}, {"q.txt", "--trace", "t"}},
        {{"--", "--odd-name"}, {"--odd-name"}},
        {{"--mute", "--", "q", "--"}, {"q", "--"}},
        {{"-x", "q"}, {"-x", "q"}},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.result, host::ParseResult::run) << p.err;
        EXPECT_EQ(p.options.program_args, c.program);
        EXPECT_EQ(p.out, "");
        EXPECT_EQ(p.err, "");
    }
}

// Values come both as the next argument and after an equals sign, as --snapshots=snaps shows.
// --headless has to be there because --script is refused without it.
TEST(Options, ValuesReachTheirFields) {
    Parsed p = parse({"--headless",
                      "--script",
                      "s.txt",
                      "--snapshots=snaps",
                      "--trace",
                      "t.log",
                      "--wav",
                      "b.wav",
                      "--start-time",
                      "86400",
                      "--data-dir",
                      "/d",
                      "--font",
                      "f.hex",
                      "--lang",
                      "en",
                      "--machine",
                      "8mhz",
                      "--scale",
                      "2",
                      "--fullscreen",
                      "--aspect",
                      "--mute",
                      "--volume",
                      "0",
                      "--no-pause",
                      "--config",
                      "c.conf",
                      "q"});
    ASSERT_EQ(p.result, host::ParseResult::run) << p.err;
    const host::Options& o = p.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.snapshots, "snaps");
    EXPECT_EQ(o.trace, "t.log");
    EXPECT_EQ(o.wav, "b.wav");
    EXPECT_EQ(o.start_time, 86400u);
    EXPECT_EQ(o.data_dir, "/d");
    EXPECT_EQ(o.font, "f.hex");
    EXPECT_EQ(o.language, "en");
    EXPECT_TRUE(o.timer_8mhz_class);
    // The parsed flag must also reach the machine itself, not just the options.
    EXPECT_TRUE(host::machine_config(o).timer_8mhz_class);
    EXPECT_EQ(o.scale, 2);
    EXPECT_TRUE(o.fullscreen && o.aspect && o.mute);
    // Zero is a valid volume, not a sign that none was given.
    EXPECT_EQ(o.volume, 0);
    EXPECT_EQ(o.config, "c.conf");
    EXPECT_FALSE(o.pause);
    // What the settings file may not override.
    EXPECT_TRUE(o.gave("--scale") && o.gave("--mute") && o.gave("--snapshots"));
    // An option that was not on the command line must not count as given.
    EXPECT_FALSE(o.gave("--no-config"));
}

// The numbers sit at or past the edges: 4294967296 is one more than 32 bits hold, twenty nines
// overflow even 64 bits, and 2x is a number with text after it. Names are matched by case, so EN
// is refused. Other cases are good options that need or exclude another, and a bad option is an
// error even after --help.
TEST(Options, BadOptionsGiveOneLineOnStandardError) {
    struct Case {
        Args args;
        std::string named; // what the message must mention
    } cases[] = {
        {{"--bogus", "q"}, "--bogus"},
        {{"--scale"}, "--scale"},
        {{"--scale", "0", "q"}, "--scale"},
        {{"--scale", "9", "q"}, "--scale"},
        {{"--scale", "2x", "q"}, "--scale"},
        {{"--volume", "101", "q"}, "--volume"},
        {{"--start-time", "-1", "q"}, "--start-time"},
        {{"--start-time", "99999999999999999999", "q"}, "--start-time"},
        {{"--start-time", "4294967296", "q"}, "--start-time"},
        {{"--mute=yes", "q"}, "--mute"},
        {{"--script", "s", "q"}, "--headless"},
        {{"--headless", "--trace=", "q"}, "--trace"},
        {{"--help", "--bogus"}, "--bogus"},
        {{"--config", "c.conf", "--no-config", "q"}, "--no-config"},
        {{"--lang", "xx", "q"}, "'xx'"},
        {{"--lang", "EN", "q"}, "'EN'"},
        {{"--machine", "9mhz", "q"}, "'9mhz'"},
        {{"--headless", "--virtual-pad", "p", "q"}, "--virtual-pad"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.result, host::ParseResult::exit_error) << c.named;
        EXPECT_EQ(p.out, "");
        EXPECT_NE(p.err.find(c.named), std::string::npos) << p.err;
        // The first newline has to be the last character, which means exactly one line. Empty text
        // would pass this check too, since npos equals 0 - 1 in size_t, but the check before it
        // already asks for the name.
        EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << p.err;
    }
}

TEST(Options, HelpListsEveryOptionAndVersionAnswers) {
    Parsed help = parse({"--help"});
    EXPECT_EQ(help.result, host::ParseResult::exit_ok);
    EXPECT_EQ(help.err, "");
    for (const char* name :
         {"--help",     "--version",   "--scale",  "--fullscreen", "--aspect",
          "--mute",     "--volume",    "--font",   "--lang",       "--headless",
          "--script",   "--snapshots", "--trace",  "--wav",        "--start-time",
          "--data-dir", "--no-pause",  "--config", "--no-config",  "--virtual-pad"})
        EXPECT_NE(help.out.find(name), std::string::npos) << name;

    Parsed version = parse({"--version", "q"});
    EXPECT_EQ(version.result, host::ParseResult::exit_ok);
    // rfind from position 0 can only match at the very start, so this asks whether the text begins
    // with "zoq ".
    EXPECT_EQ(version.out.rfind("zoq ", 0), 0u) << version.out;
}

// The order matters, as the checkout's assets come before the installed data. Only the end of the
// installed path is compared, because what stands before it depends on the install prefix.
TEST(Options, BuildTreeBinaryUsesTheCheckoutsAssetsThenTheInstalledData) {
    std::vector<std::string> dirs = host::default_data_dirs();
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_EQ(dirs[0], std::string(ZOQ_SOURCE_DIR) + "/assets");
    EXPECT_TRUE(dirs[1].ends_with("/share/zoq")) << dirs[1];
}

TEST(MachineConfig, StartTimeIsExactAndDataFilesAreNamed) {
    host::Options o;
    o.start_time = 1'700'000'000;
    o.data_dir = "/somewhere";
    pc98::MachineConfig c = host::machine_config(o);
    // The seconds times 1'000'000'000, which needs 64 bits throughout.
    EXPECT_EQ(c.start_time_ns, 1'700'000'000'000'000'000ull);
    // A directory given by the user replaces the default ones rather than being added to them.
    EXPECT_EQ(c.data_dirs, std::vector<std::string>{"/somewhere"});
    EXPECT_EQ(c.data_names, (std::vector<std::string>{"zoq.ep", "zoq1.pc", "zoq2.pc"}));

    EXPECT_FALSE(c.timer_8mhz_class); // the 10 MHz class unless asked

    // An empty directory means none was given, so the defaults come back.
    o.data_dir.clear();
    EXPECT_EQ(host::machine_config(o).data_dirs, host::default_data_dirs());
}

// A record keeps the window's start to the nanosecond, and the window's
// record options reach their fields.
TEST(Options, StartTimeTakesAFractionAndTheRecordItsFile) {
    // The fraction counts as nine digits, filled up with zeros on the right: .5 is 500'000'000 ns.
    // The last case needs 62 bits, more than a double holds exactly, so a parse through floating
    // point would miss it.
    struct Case {
        const char* value;
        uint64_t ns;
    } cases[] = {
        {"86400", 86'400'000'000'000u},
        {"86400.5", 86'400'500'000'000u},
        {"1.000000001", 1'000'000'001u},
        {"4294967295.999999999", 4'294'967'295'999'999'999u},
    };
    for (const Case& c : cases) {
        Parsed p = parse({"--start-time", c.value, "--record", "r.txt", "--no-resume", "q"});
        ASSERT_EQ(p.result, host::ParseResult::run) << c.value << p.err;
        EXPECT_EQ(host::machine_config(p.options).start_time_ns, c.ns) << c.value;
        EXPECT_EQ(p.options.record, "r.txt");
        EXPECT_FALSE(p.options.resume);
    }
    // A point needs digits on both sides and at most nine after it, a comma is no point, and the
    // whole seconds keep their 32-bit limit.
    for (const char* bad : {"1.", ".5", "1.0000000001", "1,5", "4294967296.0"})
        EXPECT_EQ(parse({"--start-time", bad, "q"}).result, host::ParseResult::exit_error) << bad;
    // Resuming is the default; only --no-resume, as in the cases above, turns it off.
    EXPECT_TRUE(parse({"q"}).options.resume);
}

} // namespace
