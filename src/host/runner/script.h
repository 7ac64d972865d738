// The key script: one command a line, times in virtual milliseconds,
// checked whole before the machine starts, so a typo is reported before
// anything runs, and read into steps a line at a time as the run goes.
// Tests build the same steps in code.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc98 {
struct Machine;
}

namespace runner {

enum class StepKind {
    wait,   // let ns of machine time pass
    at,     // run until the machine's clock reads ns since power-on
    down,   // press the key scan
    up,     // release it
    until,  // run until text stands within one row, or test holds; ns is the timeout
    settle, // run until the program senses the keyboard with nothing drawn since
            // its previous sense; ns is the timeout
    snap,   // a snapshot named text
    digest, // the machine's state digest into the trace
    act,    // call act (tests: marks, keys decided on the screen)
};

struct Step {
    StepKind kind = StepKind::wait;
    uint64_t ns = 0;    // wait: how long; at: when; until, settle: the timeout in force
    uint8_t scan = 0;   // down, up
    std::string text;   // until: the text (or what test looks for); snap: the name
    int line = 0;       // script line it came from (1-based)
    std::string source; // that line as written, for messages
    std::function<bool(const pc98::Machine&)> test; // until: instead of the text
    std::function<void(pc98::Machine&)> act;
};

constexpr uint64_t NS_PER_MS = 1'000'000;
constexpr uint64_t DEFAULT_UNTIL_TIMEOUT_MS = 30'000;
constexpr uint64_t DEFAULT_PRESS_MS = 100;
// A script runs for at most this much machine time: no wait, timeout or
// hold may be longer, nor the waits of a whole script add up to more.
constexpr uint64_t SCRIPT_LIMIT_HOURS = 12;
constexpr uint64_t SCRIPT_LIMIT_MS = SCRIPT_LIMIT_HOURS * 3'600'000;
// The C library's time() on the machine is 32 bits wide (up to the year 2106).
constexpr uint64_t START_TIME_MAX_SECONDS = 4'294'967'295;

struct ScriptError {
    int line;
    std::string message;
    std::string source;
};

// Where a reading of a script stands.
struct ScriptState {
    uint64_t timeout_ms = DEFAULT_UNTIL_TIMEOUT_MS; // of the untils and settles to come
    uint64_t waited_ms = 0; // the waits so far: the least machine time the script takes
    int line = 0;           // lines read
    bool stepped = false;   // a line with steps was read
    // What a record says the run was started with (start-time, lang lines).
    std::optional<uint64_t> start_time_ns;
    std::string language;
};

// Parses a whole script; `press` becomes down, wait, up.
std::optional<ScriptError> parse_script(std::string_view text, std::vector<Step>& out);

// A script as a run holds it: its text, checked whole before the machine
// starts and read again a line at a time as the steps before run out. The
// steps of a whole 16 MiB script took some 40 times its size.
class Script {
  public:
    // Keeps text when it is a script; else its first fault.
    std::optional<ScriptError> load(std::string text);
    // More lines after those there, while the run goes on (a source that
    // hands its keys over as they come): checked as the lines of the same
    // script, and kept only when they are; else their first fault.
    std::optional<ScriptError> append(std::string_view more);
    // Appends the steps of the next line that has any; false at the end.
    bool next(std::vector<Step>& out);
    bool done() const { return at_ >= end_; }
    // Every step of the whole script in order, one line's at a time (the
    // checks a host makes before the run), whatever next has read.
    void for_each_step(const std::function<void(const Step&)>& f) const;
    // The script's start-time and lang lines, as --start-time and --lang.
    std::optional<uint64_t> start_time_ns() const { return start_time_ns_; }
    const std::string& language() const { return language_; }

  private:
    std::string text_;
    std::optional<uint64_t> start_time_ns_;
    std::string language_;
    size_t at_ = 0;  // the next line
    size_t end_ = 0; // past the last line with steps
    ScriptState state_;
    ScriptState checked_; // where the whole check stopped
};

// What a message quotes of its input: at most QUOTE_MAX_BYTES, cut between
// two characters, then how many bytes more there were.
constexpr size_t QUOTE_MAX_BYTES = 200;
std::string clip_quote(std::string_view text);

// KEY: a name of scancodes.h (letters and names in any case) or 0xNN.
std::optional<uint8_t> parse_key(std::string_view name);
// A key as a script names it: its name, or 0xNN.
std::string key_label(uint8_t scan);
// Letters, digits, '-', '_' and '.', but not "." or "..".
bool valid_snapshot_name(std::string_view name);

// Steps built in code.
Step wait_step(uint64_t ms);
Step wait_ns_step(uint64_t ns);
Step at_step(uint64_t ns);
Step key_step(StepKind down_or_up, uint8_t scan);
std::vector<Step> press_steps(uint8_t scan, uint64_t hold_ms = DEFAULT_PRESS_MS);
Step until_text(std::string text, uint64_t timeout_ms = DEFAULT_UNTIL_TIMEOUT_MS);
Step until_test(std::function<bool(const pc98::Machine&)> test, std::string what,
                uint64_t timeout_ms = DEFAULT_UNTIL_TIMEOUT_MS);
Step settle_step(uint64_t timeout_ms = DEFAULT_UNTIL_TIMEOUT_MS);
Step act_step(std::function<void(pc98::Machine&)> act, std::string what = "action");

} // namespace runner
