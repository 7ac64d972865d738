// A number as a user types it (an option, a setting, a script line): the
// whole text in decimal, within its bounds.
#pragma once
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace host {

template <typename T> std::optional<T> whole_number(std::string_view s, T lo, T hi) {
    T v{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

} // namespace host
