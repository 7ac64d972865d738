// The one-player game's answer clock a run is started with (--clock, the
// settings file's clock, a record's clock line, the page's clock=): the
// game's own 10 seconds, 20, 30, or none. The machine hands it to the
// program as DOS would, in its environment (SET ZOQCLOCK=20).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

constexpr int CLOCK_DEFAULT = 10;
constexpr int CLOCK_NONE = 0;
constexpr std::string_view CLOCK_VALUES = "10, 20, 30 or off";

inline std::optional<int> parse_clock(std::string_view v) {
    if (v == "10" || v == "20" || v == "30") return (v[0] - '0') * 10;
    if (v == "off") return CLOCK_NONE;
    return std::nullopt;
}

inline std::string clock_text(int seconds) {
    return seconds == CLOCK_NONE ? "off" : std::to_string(seconds);
}

// The environment string the program reads; none for the game's own clock,
// so a default run's machine is as it always was.
inline std::optional<std::string> clock_environment(int seconds) {
    if (seconds == CLOCK_DEFAULT) return std::nullopt;
    return "ZOQCLOCK=" + (seconds == CLOCK_NONE ? std::string("OFF") : std::to_string(seconds));
}

// The clock a machine was started with, read back from its environment.
inline int environment_clock(const std::vector<std::string>& environment) {
    for (const std::string& set : environment) {
        if (set == "ZOQCLOCK=OFF") return CLOCK_NONE;
        if (set == "ZOQCLOCK=20" || set == "ZOQCLOCK=30") return (set[9] - '0') * 10;
    }
    return CLOCK_DEFAULT;
}

} // namespace runner
