/*
 * Turns the command line into the run's Options, writes the help and version texts, and works out
 * where the data files may lie. One table of options drives both the parser and the help.
 * parse_options first picks the language for messages, then looks up each argument in the table
 * and lets apply check and store its value; only after the whole line is read does it test which
 * options go together. Faults are written to standard error where they are found, and the caller
 * gets just a status.
 */
#include "host/setup/options.h"

#include <filesystem>
#include <string_view>

#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/runner/clock.h"
#include "host/setup/number.h"
#include "host/words/words.h"
#include "pc98/catalogue.h"

#ifndef ZOQ_VERSION
// Must be a string literal when the build sets it: the --version answer joins it to its neighbours
// at compile time.
#define ZOQ_VERSION "0"
#endif
#ifndef ZOQ_INSTALLED_DATA
// Used both in the help text and as the last folder in default_data_dirs, so the two agree.
#define ZOQ_INSTALLED_DATA "/usr/local/share/zoq"
#endif

namespace host {

namespace {

// Decides how a value is treated: a flag refuses one, a text must not be empty, and a number must
// be a whole decimal within bounds, except for --start-time, which may have a fraction.
enum class Kind { flag, text, number };

// One row of the table. The name includes its leading dashes and is compared whole, both in
// find_option and in apply.
struct OptionInfo {
    std::string_view name;
    Kind kind;
    std::string_view arg; // shown in the help
    std::string_view help;
};

// The help lists the options in this order. A new row also needs a line in apply that stores its
// value; without one the option is accepted and changes nothing. The help texts stay untranslated
// here because the table is built at compile time, and go through tr() when they are shown.
constexpr OptionInfo OPTIONS[] = {
    // cells: 56
    {"--help", Kind::flag, "", words_id("show this help and exit")},
    // cells: 56
    {"--version", Kind::flag, "", words_id("show the version and exit")},
    // cells: 56
    {"--data-dir", Kind::text, "DIR", words_id("where zoq.ep, zoq1.pc and zoq2.pc are found")},
    {"--sample", Kind::text, "NAME",
     // cells: 56
     words_id("without a question file, play the bundled ja, en or mini")},
    {"--start-time", Kind::number, "SECONDS",
     // cells: 56
     words_id("time of day at power-on, seconds since 1970")},
    // cells: 56
    {"--font", Kind::text, "FILE", words_id("Unifont JP .hex file for the text screen")},
    {"--lang", Kind::text, "LANG",
     // cells: 56
     words_id("language of the program's text and zoq's words: ja, en")},
    {"--clock", Kind::text, "N|off",
     // cells: 56
     words_id("one-player answer clock: 10 s (its own), 20, 30 or off")},
    {"--machine", Kind::text, "CLASS",
     // cells: 56
     words_id("the PC-98: 10mhz (default) or 8mhz (port 42h bit 5 set)")},
    // cells: 56
    {"--scale", Kind::number, "N", words_id("window: scale the 640x400 screen by N (1..8)")},
    // cells: 56
    {"--fullscreen", Kind::flag, "", words_id("window: start full screen (F11 toggles)")},
    // cells: 56
    {"--aspect", Kind::flag, "", words_id("window: show the screen at 4:3")},
    // cells: 56
    {"--mute", Kind::flag, "", words_id("window: no sound")},
    // cells: 56
    {"--volume", Kind::number, "N", words_id("beeper volume 0..100, 100 full scale (default 50)")},
    {"--no-pause", Kind::flag, "",
     // cells: 56
     words_id("window: keep running when minimized or without focus")},
    {"--config", Kind::text, "FILE",
     // cells: 56
     words_id("settings from FILE (default ~/.config/zoq/zoq.conf)")},
    // cells: 56
    {"--no-config", Kind::flag, "", words_id("read no settings file")},
    {"--verbose", Kind::flag, "",
     // cells: 56
     words_id("window: show SDL's, ALSA's and Wayland's own messages")},
    {"--event-log", Kind::text, "FILE",
     // cells: 56
     words_id("window: log the first frame's and each key's time")},
    {"--record", Kind::text, "FILE",
     // cells: 56
     words_id("write the game's keys to FILE, a script that replays it")},
    // cells: 56
    {"--no-resume", Kind::flag, "", words_id("window: do not offer to resume an unfinished game")},
    {"--virtual-pad", Kind::text, "FILE",
     // cells: 56
     words_id("window: a simulated gamepad fed from FILE (tests)")},
    // cells: 56
    {"--headless", Kind::flag, "", words_id("run without a window, in virtual time")},
    // cells: 56
    {"--script", Kind::text, "FILE", words_id("headless: key script to run")},
    // cells: 56
    {"--snapshots", Kind::text, "DIR", words_id("headless: folder for the script's snapshots")},
    // cells: 56
    {"--trace", Kind::text, "FILE", words_id("headless: write the event trace to FILE")},
    // cells: 56
    {"--wav", Kind::text, "FILE", words_id("headless: write the beeper's sound to FILE")},
    {"--host", Kind::text, "[ADDR:]PORT",
     // cells: 56
     words_id("host a two-player game over the network")},
    {"--join", Kind::text, "HOST:PORT",
     // cells: 56
     words_id("join a hosted game as player 2")},
    {"--watch", Kind::text, "HOST:PORT",
     // cells: 56
     words_id("watch a hosted game, pressing no keys")},
    {"--net-delay", Kind::number, "MS",
     // cells: 56
     words_id("network game: input delay (default: measured)")},
    {"--net-rejoin-wait", Kind::number, "S",
     // cells: 56
     words_id("host: wait S seconds for a guest who left (window: ESC)")},
    {"--net-test-corrupt", Kind::number, "MS",
     // cells: 56
     words_id("network game, tests: change a state byte at time MS")},
    {"--net-test-lag", Kind::number, "MS",
     // cells: 56
     words_id("network game, tests: stand MS ms each machine second")},
    {"--net-test-kill", Kind::number, "MS",
     // cells: 56
     words_id("network game, tests: die at machine time MS")},
};

// Matches the full name only, so "--full" does not stand for --fullscreen. The pointer is into the
// constant table and stays valid for the whole run; null means there is no such option.
const OptionInfo* find_option(std::string_view name) {
    for (const OptionInfo& o : OPTIONS)
        if (o.name == name) return &o;
    return nullptr;
}

// The message quotes what was typed: escaped, it cannot steer the terminal.
bool error(std::string_view message) {
    // The result is false every time, so that apply can report a fault and fail in one return
    // statement. Callers translate the message first; the frame around it is translated here.
    write_stderr("zoq: " + trf("%s (try zoq --help)", {escape_text(message)}) + "\n");
    return false;
}

// The C library's time() on the machine is 32 bits wide (up to the year 2106).
constexpr uint64_t START_TIME_MAX = 4'294'967'295;
// A network game's input delay: a second at most.
constexpr uint64_t NET_DELAY_MAX_MS = 1000;
// One day, in seconds.
constexpr uint64_t NET_REJOIN_WAIT_MAX_S = 86'400;

// Checks one option's value and stores it in o; false means the fault has already been reported. A
// value is checked before it is stored, so a refused one leaves its field as it was. When an
// option is repeated, the later value replaces the earlier one.
bool apply(Options& o, const OptionInfo& option, std::string_view value) {
    std::string_view n = option.name;
    // Taken ahead of the other numbers because it alone may have a fraction.
    if (n == "--start-time") {
        // A record keeps the window's start to the nanosecond.
        const std::optional<uint64_t> ns = scaled_decimal(value, 9, START_TIME_MAX);
        if (!ns) return error(trf("bad value '%s' for %s (%s)", {value, n, tr(option.help)}));
        // "1.5" comes back as 1,500,000,000 ns, which splits into 1 second and 500,000,000 ns.
        // Even the largest start time, about 4.3 * 10^18 ns, fits in 64 bits.
        o.start_time = *ns / 1'000'000'000;
        o.start_time_fraction_ns = static_cast<uint32_t>(*ns % 1'000'000'000);
        return true;
    }
    if (option.kind == Kind::number) {
        // A scale of 0 would leave no picture, so only --scale starts at 1. The bounds are
        // unsigned, which makes whole_number parse an unsigned value: "-1" is refused as
        // malformed, not wrapped to a huge number.
        const uint64_t lo = n == "--scale" ? 1 : 0;
        // Numbers without a limit of their own, the --net-test options, fall through to the 32-bit
        // maximum.
        const uint64_t hi = n == "--scale"             ? SCALE_MAX
                            : n == "--volume"          ? VOLUME_MAX
                            : n == "--net-delay"       ? NET_DELAY_MAX_MS
                            : n == "--net-rejoin-wait" ? NET_REJOIN_WAIT_MAX_S
                                                       : START_TIME_MAX;
        const std::optional<uint64_t> v = whole_number(value, lo, hi);
        if (!v) return error(trf("bad value '%s' for %s (%s)", {value, n, tr(option.help)}));
        // The casts here lose nothing, since the value has already been held to SCALE_MAX or
        // VOLUME_MAX.
        if (n == "--scale") o.scale = static_cast<int>(*v);
        if (n == "--volume") o.volume = static_cast<int>(*v);
        if (n == "--net-delay") o.net_delay_ms = *v;
        if (n == "--net-rejoin-wait") o.net_rejoin_wait_s = *v;
        if (n == "--net-test-corrupt") o.net_corrupt_ms = *v;
        if (n == "--net-test-kill") o.net_kill_ms = *v;
        if (n == "--net-test-lag") o.net_lag_ms = *v;
        return true;
    }
    if (option.kind == Kind::text) {
        // Catches both "--font=" and an empty argument after --font. parse_options relies on this
        // when it takes an empty net_host, net_join or net_watch to mean that the option was not
        // given.
        if (value.empty()) return error(trf("%s needs a non-empty value", {n}));
        std::string v(value);
        if (n == "--data-dir") o.data_dir = v;
        if (n == "--sample" && v != "ja" && v != "en" && v != "mini")
            return error(trf("no sample '%s' is bundled (ja, en, mini)", {v}));
        if (n == "--sample") o.sample = v;
        if (n == "--font") o.font = v;
        if (n == "--lang" && !pc98::language_known(v))
            return error(trf("no language '%s' is built in (%s)", {v, pc98::language_list()}));
        if (n == "--lang") o.language = v;
        if (n == "--clock") {
            // The settings file's clock line goes through the same parser, so both places accept
            // the same values.
            const std::optional<int> seconds = runner::parse_clock(v);
            if (!seconds)
                return error(
                    trf("bad value '%s' for %s (%s)", {v, "--clock", runner::CLOCK_VALUES}));
            o.clock = *seconds;
        }
        if (n == "--machine" && v != "10mhz" && v != "8mhz")
            return error(trf("no machine class '%s' (10mhz or 8mhz)", {v}));
        // Both classes assign, so in "--machine 8mhz --machine 10mhz" the second undoes the first.
        if (n == "--machine") o.timer_8mhz_class = v == "8mhz";
        if (n == "--event-log") o.event_log = v;
        if (n == "--config") o.config = v;
        if (n == "--virtual-pad") o.virtual_pad = v;
        if (n == "--record") o.record = v;
        if (n == "--script") o.script = v;
        if (n == "--snapshots") o.snapshots = v;
        if (n == "--trace") o.trace = v;
        if (n == "--wav") o.wav = v;
        if (n == "--host") o.net_host = v;
        if (n == "--join") o.net_join = v;
        if (n == "--watch") o.net_watch = v;
        return true;
    }
    // Each flag moves its field one way only, and the two --no- options for pause and resume clear
    // theirs. --help and --version match no line here; parse_options keeps track of them itself.
    if (n == "--fullscreen") o.fullscreen = true;
    if (n == "--aspect") o.aspect = true;
    if (n == "--mute") o.mute = true;
    if (n == "--headless") o.headless = true;
    if (n == "--no-pause") o.pause = false;
    if (n == "--no-resume") o.resume = false;
    if (n == "--no-config") o.no_config = true;
    if (n == "--verbose") o.verbose = true;
    return true;
}

} // namespace

// The text is a literal, so the pointer never goes stale and must not be freed.
const char* program_version() {
    return ZOQ_VERSION;
}

// Builds the whole help text in the language chosen at that moment, so choose_words has to run
// before it.
std::string usage_text() {
    std::string s = std::string(
        // cells: 80
        tr("Usage: zoq [OPTIONS] QUESTION_FILE [IGNORED...]\n"
           "       zoq [OPTIONS] --sample ja|en|mini [QUESTION_FILE]\n"
           "       zoq --headless [--script FILE] [--snapshots DIR] [--trace FILE]\n"
           "           [--wav FILE] [--start-time SECONDS] [--data-dir DIR] "
           "QUESTION_FILE\n"
           "       zoq [--headless] --host [ADDR:]PORT | --join HOST:PORT [--script FILE]\n"
           "           [--net-delay MS] QUESTION_FILE\n"
           "\nThe quiz game zoq on an emulated PC-98. Options come before the question\n"
           "file; everything from the file on is the program's own command line.\n"
           "'--' ends the options.\n\nOptions:\n"));
    for (const OptionInfo& o : OPTIONS) {
        // Descriptions start at column 24: "  --mute" is 8 characters long and gets 16 blanks. A
        // left part of 24 or more gets two blanks instead, as resize would cut its end off.
        std::string left = "  " + std::string(o.name);
        if (!o.arg.empty()) left += " " + std::string(o.arg);
        if (left.size() < 24)
            left.resize(24, ' ');
        else
            left += "  ";
        s += left + std::string(tr(o.help)) + "\n";
    }
    // cells: 80
    s += tr("\nKeys: arrows (or keypad 8 4 6 2) and RETURN/SPACE on the menu, ESC to leave.\n"
            "One player answers with Z X C or keypad 1 2 3; with two, player 1 has Z X C\n"
            "and player 2 keypad 1 2 3, or M , . on a keyboard without a keypad (I J K L\n"
            "stand for keypad 8 4 2 6). Window: F1 or ? the keys, F11 or Alt+Enter full\n"
            "screen, F12 a screenshot in the pictures folder, Pause pauses (so do\n"
            "minimizing and leaving the window, unless --no-pause), F8 sound off and on,\n"
            "F9 F10 volume down and up (saved in the settings); Scroll Lock is STOP.\n"
            "Gamepads: the d-pad and left stick are the arrows, X A B answer lines 1 2 3,\n"
            "Start is RETURN and Back ESC; the first pad plays as player 1, the second as\n"
            "player 2.\n");
    // cells: 80
    s += trf("\nData files (zoq.ep, zoq1.pc, zoq2.pc) are looked for in the current folder,\n"
             "then in --data-dir or else ../share/zoq beside zoq and %s;\n"
             "names match whatever their case, as on DOS.\n",
             {ZOQ_INSTALLED_DATA});
    // cells: 80
    s += tr("\nSettings: ~/.config/zoq/zoq.conf (or $XDG_CONFIG_HOME/zoq/zoq.conf), one\n"
            "NAME = VALUE a line: scale, fullscreen, aspect, volume, mute, pause, lang, and\n"
            "bindings such as key.y = Z or pad1.y = RETURN. Options win over it; headless\n"
            "runs read it only with --config.\n");
    // cells: 80
    s += tr("\nScript lines (headless, times in machine milliseconds): wait MS, down KEY,\n"
            "up KEY, press KEY [MS], until TEXT, settle (until the program waits for a key\n"
            "with its screen finished), timeout MS, snap NAME, at MS (the machine's clock\n"
            "since power-on). A record (--record) begins with start-time SECONDS and\n"
            "lang LANG lines. A script runs for at most 12 hours of machine time; a run\n"
            "without one for at most 10 minutes. A window closed in the middle of a game\n"
            "offers to resume it at its next start (kept in ~/.local/state/zoq).\n");
    // cells: 80
    s += tr("\nHeadless exit status: the program's own (0, or 255 after its usage message),\n"
            "2 for bad options or script or an output that could not be written, 3 when an\n"
            "'until' or 'settle' timed out, 4 when the script ran out, or its time did,\n"
            "while the program still ran, 5 when memory ran out, 6 when a network game\n"
            "could not start or its other side left, 7 when its two machines went out of\n"
            "step, 128+N when ended by signal N (SIGINT, SIGTERM, SIGHUP, SIGQUIT; the\n"
            "window too).\n"
            "Outputs are written whole or not at all, never over a file the run reads nor\n"
            "through a symbolic link; a run whose question file does not open writes none.\n");
    return s;
}

namespace {

// The words of --help and of the command line's faults follow a --lang
// anywhere among the options, as the run's words do.
void choose_words_from(int argc, char** argv) {
    std::string_view lang;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--" || !arg.starts_with("--")) break;
        if (arg.starts_with("--lang=")) lang = arg.substr(7);
        if (arg == "--lang" && i + 1 < argc) lang = argv[++i];
    }
    // The language is passed on unchecked; apply refuses an unknown one when the parser reaches
    // it.
    choose_words(lang);
}

} // namespace

// Fills out in place and stops at the first fault, so after exit_error it may hold part of the
// command line. exit_ok means that --help or --version has been answered, and run that the options
// fit together. A missing question file is no fault here: program_args is then simply empty.
ParseResult parse_options(int argc, char** argv, Options& out) {
    // Has to come before the loop, whose error messages are translated as they are written.
    choose_words_from(argc, argv);
    bool want_help = false, want_version = false;
    int i = 1;
    for (; i < argc; ++i) {
        std::string_view arg = argv[i];
        // The "--" itself is dropped, which lets a question file whose name begins with two dashes
        // follow it.
        if (arg == "--") {
            ++i;
            break;
        }
        // An argument with a single dash, such as "-x", also ends the options and becomes the
        // program's first argument.
        if (!arg.starts_with("--")) break;
        std::string_view name = arg, value;
        bool inline_value = false;
        // Split at the first '=', so "--font=a=b" has the value "a=b". inline_value records that
        // an '=' was there even if nothing follows it: "--mute=" is refused as a flag with a
        // value, and "--font=" is not filled from the next argument.
        if (size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inline_value = true;
        }
        const OptionInfo* option = find_option(name);
        if (!option) {
            error(trf("unknown option '%s'", {name}));
            return ParseResult::exit_error;
        }
        if (option->kind == Kind::flag) {
            if (inline_value) {
                error(trf("option %s takes no value", {name}));
                return ParseResult::exit_error;
            }
            if (name == "--help") want_help = true;
            if (name == "--version") want_version = true;
        } else if (!inline_value) {
            if (i + 1 >= argc) {
                error(trf("option %s needs a value %s", {name, option->arg}));
                return ParseResult::exit_error;
            }
            // The next argument is taken whatever it looks like: in "--script --wav" the script
            // file is named "--wav".
            value = argv[++i];
        }
        if (!apply(out, *option, value)) return ParseResult::exit_error;
        // Added only once the value has been accepted. The checks below and the settings reader
        // ask by these names, with their dashes and without a value.
        out.given.emplace_back(name);
    }
    // From here on nothing is interpreted: in "zoq quiz.txt --mute" the "--mute" goes to the
    // program and the sound stays on.
    for (; i < argc; ++i) out.program_args.emplace_back(argv[i]);

    // Answered before the checks on combinations, so "--help --trace t" still shows the help. An
    // unknown option or a bad value among the options has already ended the parse by now. With
    // both --help and --version, the help wins.
    if (want_help) {
        write_stdout(usage_text());
        return ParseResult::exit_ok;
    }
    if (want_version) {
        write_stdout("zoq " ZOQ_VERSION "\n");
        return ParseResult::exit_ok;
    }
    // This and the checks after it wait until every option has been read, so the order in which
    // options were typed does not matter.
    if (out.headless && !out.event_log.empty()) {
        error(std::string(tr("option --event-log is for the window; a headless run has --trace")));
        return ParseResult::exit_error;
    }
    if (out.headless && !out.virtual_pad.empty()) {
        error(std::string(tr("option --virtual-pad is for the window")));
        return ParseResult::exit_error;
    }
    if (out.no_config && !out.config.empty()) {
        error(std::string(tr("--config and --no-config exclude each other")));
        return ParseResult::exit_error;
    }
    // Each gave() counts as 0 or 1, so --host together with --join makes 2 and is refused.
    if (out.gave("--host") + out.gave("--join") + out.gave("--watch") > 1) {
        error(std::string(tr("--host, --join and --watch exclude each other")));
        return ParseResult::exit_error;
    }
    if (out.gave("--net-rejoin-wait") && !out.gave("--host")) {
        error(std::string(tr("option --net-rejoin-wait is for --host: the host waits")));
        return ParseResult::exit_error;
    }
    if (out.net_host.empty() && out.net_join.empty() && out.net_watch.empty()) {
        // With several of these given, the message names the first in this list, not the first
        // typed.
        for (const char* only : {"--net-delay", "--net-rejoin-wait", "--net-test-corrupt",
                                 "--net-test-kill", "--net-test-lag"}) {
            if (out.gave(only)) {
                error(trf("option %s needs --host, --join or --watch", {only}));
                return ParseResult::exit_error;
            }
        }
    }
    // --record is not in this list, so a window run may use it as well.
    if (!out.headless) {
        for (const char* only : {"--script", "--snapshots", "--trace", "--wav"}) {
            if (out.gave(only)) {
                error(trf("option %s needs --headless", {only}));
                return ParseResult::exit_error;
            }
        }
    }
    return ParseResult::run;
}

// The folders to search for data files when no other is named, in order of preference. The list
// has one or two entries and is never empty, because the installed folder goes in without a test
// that it exists.
std::vector<std::string> default_data_dirs() {
    namespace fs = std::filesystem;
    // With an error code passed in, a failed lookup yields an empty path or false where it would
    // otherwise throw.
    std::error_code ec;
    std::vector<std::string> dirs;
    // An installed tree can be moved as a whole; the build folder is laid
    // out as one.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // For /usr/local/bin/zoq this gives /usr/local/share/zoq. The ".." is resolved in the text
    // alone, without touching the disk.
    fs::path beside = (exe.parent_path() / ".." / "share" / "zoq").lexically_normal();
    // If the link could not be read, beside would be the relative "../share/zoq" and depend on the
    // current folder; the test for an empty exe keeps that out.
    if (!exe.empty() && fs::is_directory(beside, ec)) dirs.push_back(beside.string());
    fs::path installed = fs::path(ZOQ_INSTALLED_DATA).lexically_normal();
    // Both paths are in normal form, so comparing them as text is enough to avoid listing the same
    // folder twice, as when zoq runs from its installed place.
    if (dirs.empty() || fs::path(dirs[0]) != installed) dirs.push_back(installed.string());
    return dirs;
}

} // namespace host
