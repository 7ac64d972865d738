// The headless key script: one command a line, times in virtual milliseconds.
// The whole script is read before the machine starts, so a typo is reported
// before anything runs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class StepKind { wait, down, up, until, snap };

struct Step {
    StepKind kind = StepKind::wait;
    uint64_t ms = 0;    // wait: how long; until: the timeout in force
    uint8_t scan = 0;   // down, up
    std::string text;   // until: the text; snap: the name
    int line = 0;       // script line it came from (1-based)
    std::string source; // that line as written, for messages
};

constexpr uint64_t DEFAULT_UNTIL_TIMEOUT_MS = 30'000;
constexpr uint64_t DEFAULT_PRESS_MS = 100;

struct ScriptError {
    int line;
    std::string message;
    std::string source;
};

// Parses a whole script; `press` becomes down, wait, up.
std::optional<ScriptError> parse_script(std::string_view text, std::vector<Step>& out);

// KEY: a name of scancodes.h (letters and names in any case) or 0xNN.
std::optional<uint8_t> parse_key(std::string_view name);
// Letters, digits, '-', '_' and '.', but not "." or "..".
bool valid_snapshot_name(std::string_view name);

} // namespace host
