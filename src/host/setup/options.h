// The host's command line: options first (each starts with --), then the
// program's own command line (the question file and whatever follows).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/setup/bindings.h"

namespace host {

constexpr int SCALE_MAX = 8;
constexpr int VOLUME_MAX = 100;
constexpr int VOLUME_STEP = 10; // a key's step up or down

struct Options {
    bool headless = false;
    std::string script, snapshots, trace, wav; // headless
    std::optional<uint64_t> start_time;        // seconds; default: real time of day
    uint32_t start_time_fraction_ns = 0;       // and a fraction of one (a record's)
    std::string data_dir;                      // default: see default_data_dirs()
    std::string sample;                        // ja, en or mini: a bundled question file
    std::string font;                          // default: the Unifont JP file
    std::string language;                      // of the program's text; empty: its own
    int clock = 10;                            // 1P answer clock, s (runner/clock.h; 0: none)
    bool timer_8mhz_class = false;             // --machine 8mhz: port 42h bit 5 set
    int scale = 0;                             // window; 0 = largest that fits
    bool fullscreen = false, aspect = false, mute = false;
    int volume = 50;       // percent
    std::string event_log; // window: times of the first frame and of each key, for benchmarks
    bool pause = true;     // window: stop the machine while the window is away
    std::string config;    // settings file; default: see default_config_path()
    bool no_config = false;
    bool verbose = false;    // window: the libraries' own messages on standard error too
    Bindings bindings;       // window: from the settings file
    std::string virtual_pad; // window: a simulated pad's input, for tests
    std::string record;      // the game's record (a key script) to this file
    bool resume = true;      // window: offer to resume a game left unfinished
    std::string net_host, net_join, net_watch; // a network game: [ADDR:]PORT, HOST:PORT
    std::optional<uint64_t> net_delay_ms;      // its input delay; default: measured
    std::optional<uint64_t> net_rejoin_wait_s; // the host's wait for a guest who left
    std::optional<uint64_t> net_corrupt_ms;    // tests: one byte of state changed then
    std::optional<uint64_t> net_kill_ms;       // tests: the process killed then
    std::optional<uint64_t> net_lag_ms;        // tests: a slow side's stand each machine second
    std::vector<std::string> given;            // the options the command line gave, by name
    std::vector<std::string> program_args;     // argv[1..] of the program

    bool gave(std::string_view option) const {
        for (const std::string& g : given)
            if (g == option) return true;
        return false;
    }
};

enum class ParseResult { run, exit_ok, exit_error };

// Parses argv; on help, version or an error prints what is due (stdout or
// stderr) and says how to end.
ParseResult parse_options(int argc, char** argv, Options& out);
std::string usage_text();
// The version --version shows.
const char* program_version();
// Where the data files are looked for after the current folder: beside an
// installed binary, or one in the build folder (../share/zoq), then the
// configured installation's folder.
std::vector<std::string> default_data_dirs();

} // namespace host
