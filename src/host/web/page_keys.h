// Keys by USB HID usage (what KeyboardEvent.code names) to PC-98 keys.
#pragma once
#include <array>
#include <cstdint>

namespace host {

constexpr int KEY_USAGES = 256;

struct PageKeys {
    std::array<uint8_t, 2> scan{};
    int count = 0;
};

PageKeys page_keys_for(int usage);

} // namespace host
