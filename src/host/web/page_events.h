// The kinds of input event the page hands the page host
// (zoq_web_next_event), by number; keys-data.js carries the same numbers to
// the page's scripts under these names.
#pragma once

#include <array>
#include <string_view>

namespace host {

enum class PageEvent : int {
    key_down = 0, // with its KeyboardEvent.code
    key_up = 1,
    focus_lost = 2,
    pause = 3,
};

struct PageEventName {
    PageEvent kind;
    std::string_view name;
};

inline constexpr std::array<PageEventName, 4> PAGE_EVENTS{{
    {PageEvent::key_down, "keyDown"},
    {PageEvent::key_up, "keyUp"},
    {PageEvent::focus_lost, "focusLost"},
    {PageEvent::pause, "pause"},
}};

} // namespace host
