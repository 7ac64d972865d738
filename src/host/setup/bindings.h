// What the player's keys and pad buttons press on the PC-98, beyond the
// built-in key table: the pads' buttons, and the host keys the settings file
// rebinds. Host-neutral: host keys are kept by the name the user wrote, and
// each host resolves them against its own keyboard.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The PC-98 keys one host key or button presses: none, one, or a key and its
// keypad twin.
struct KeyList {
    std::array<uint8_t, 2> scan{};
    int count = 0;
};

constexpr KeyList one_key(uint8_t scan) {
    KeyList k;
    k.scan[0] = scan;
    k.count = 1;
    return k;
}

// Parses "Z", "KP1 Z" or "none" (PC-98 key names as the headless script
// spells them); nothing when a name is unknown or there are too many, and
// error says why (what it quotes of text escaped).
std::optional<KeyList> parse_key_list(std::string_view text, std::string& error);

// The buttons of a standard pad, in the order SDL's game controller and the
// browsers' standard gamepad number them.
enum class PadButton : uint8_t {
    a,
    b,
    x,
    y,
    back,
    guide,
    start,
    leftstick,
    rightstick,
    leftshoulder,
    rightshoulder,
    dpup,
    dpdown,
    dpleft,
    dpright,
};
constexpr int PAD_BUTTONS = 15;
// The settings file's names for them.
constexpr std::string_view PAD_BUTTON_NAMES[PAD_BUTTONS] = {"a",
                                                            "b",
                                                            "x",
                                                            "y",
                                                            "back",
                                                            "guide",
                                                            "start",
                                                            "leftstick",
                                                            "rightstick",
                                                            "leftshoulder",
                                                            "rightshoulder",
                                                            "dpup",
                                                            "dpdown",
                                                            "dpleft",
                                                            "dpright"};
std::optional<PadButton> pad_button_by_name(std::string_view name);

// Pad 1 plays with player 1's keys, pad 2 with player 2's.
constexpr int PADS = 2;
using PadMap = std::array<std::array<KeyList, PAD_BUTTONS>, PADS>;
// X A B answer lines 1 2 3 (left to right across the pad, as Z X C across
// the keyboard), the d-pad is the arrows, Start RETURN and Back ESC. The left
// stick follows the d-pad's bindings.
PadMap default_pad_map();

// Where a stick (-32768..32767) counts as pushed, and where as back (a
// little play between them, so a stick resting near the edge does not
// chatter).
constexpr int STICK_PUSHED = 16000;
constexpr int STICK_BACK = 8000;

struct KeyBinding {
    std::string key; // the host key's name, as written
    KeyList targets;
    int line = 0; // in the settings file, for messages
};

struct Bindings {
    std::string file; // where they were read, for messages
    std::vector<KeyBinding> keys;
    PadMap pads = default_pad_map();
};

} // namespace host
