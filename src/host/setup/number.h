// A number as a user types it (an option, a setting, a script line): the
// whole text in decimal, within its bounds.
#pragma once
#include <charconv>
#include <cstdint>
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

// A decimal with up to `digits` places after an optional point, scaled by
// 10^digits ("1.5" with 3 places: 1500); the whole part at most whole_max.
inline std::optional<uint64_t> scaled_decimal(std::string_view s, int digits, uint64_t whole_max) {
    const size_t point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? "" : s.substr(point + 1);
    if (point != std::string_view::npos &&
        (fraction.empty() || fraction.size() > static_cast<size_t>(digits)))
        return std::nullopt;
    const auto w = whole_number<uint64_t>(whole, 0, whole_max);
    if (!w) return std::nullopt;
    uint64_t scale = 1, f = 0;
    for (int i = 0; i < digits; ++i) scale *= 10;
    for (int i = 0; i < digits; ++i) {
        const char c = static_cast<size_t>(i) < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9') return std::nullopt;
        f = f * 10 + static_cast<uint64_t>(c - '0');
    }
    if (*w > UINT64_MAX / scale) return std::nullopt;
    return *w * scale + f;
}

} // namespace host
