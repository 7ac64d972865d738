#include "host/sdl/gamepad.h"

namespace host {

namespace {

static_assert(SDL_CONTROLLER_BUTTON_A == static_cast<int>(PadButton::a) &&
              SDL_CONTROLLER_BUTTON_BACK == static_cast<int>(PadButton::back) &&
              SDL_CONTROLLER_BUTTON_START == static_cast<int>(PadButton::start) &&
              SDL_CONTROLLER_BUTTON_DPAD_RIGHT == static_cast<int>(PadButton::dpright) &&
              PAD_BUTTONS == SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1);

constexpr PadButton STICK_AS[4] = {PadButton::dpup, PadButton::dpdown, PadButton::dpleft,
                                   PadButton::dpright};

int slot_of(const Gamepads& g, SDL_JoystickID id) {
    for (int s = 0; s < PADS; ++s)
        if (g.slots[s].pad && g.slots[s].id == id) return s;
    return -1;
}

void change(Gamepads& g, int slot, PadButton b, bool down, std::deque<InputEvent>& out) {
    const KeyList& k = g.map[slot][static_cast<int>(b)];
    for (int i = 0; i < k.count; ++i) {
        const uint8_t scan = k.scan[i];
        if (scan >= g.held.size()) continue;
        if (down && g.held[scan]++ == 0) out.push_back({InputKind::position_down, scan});
        if (!down && g.held[scan] > 0 && --g.held[scan] == 0)
            out.push_back({InputKind::position_up, scan});
    }
}

void set_button(Gamepads& g, int slot, int button, bool down, std::deque<InputEvent>& out) {
    if (button < 0 || button >= PAD_BUTTONS) return;
    bool& was = g.slots[slot].button[button];
    if (was == down) return;
    was = down;
    change(g, slot, static_cast<PadButton>(button), down, out);
}

void set_stick(Gamepads& g, int slot, int dir, bool down, std::deque<InputEvent>& out) {
    bool& was = g.slots[slot].stick[dir];
    if (was == down) return;
    was = down;
    change(g, slot, STICK_AS[dir], down, out);
}

// One axis of the stick: negative pushes toward `minus`, positive `plus`.
void stick_axis(Gamepads& g, int slot, int value, int minus, int plus,
                std::deque<InputEvent>& out) {
    const auto& stick = g.slots[slot].stick;
    const bool to_minus = stick[minus] ? value < -STICK_BACK : value <= -STICK_PUSHED;
    const bool to_plus = stick[plus] ? value > STICK_BACK : value >= STICK_PUSHED;
    set_stick(g, slot, minus, to_minus, out);
    set_stick(g, slot, plus, to_plus, out);
}

bool open_pad(Gamepads& g, int device_index) {
    if (!SDL_IsGameController(device_index)) return false;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    if (slot_of(g, id) >= 0) return false;
    for (int s = 0; s < PADS; ++s) {
        Gamepads::Slot& slot = g.slots[s];
        if (slot.pad) continue;
        slot = Gamepads::Slot{};
        slot.pad = SDL_GameControllerOpen(device_index);
        if (!slot.pad) return false;
        slot.id = id;
        SDL_GameControllerSetPlayerIndex(slot.pad, s);
        return true;
    }
    return false; // both players have a pad
}

void close_pad(Gamepads& g, int slot, std::deque<InputEvent>& out) {
    for (int b = 0; b < PAD_BUTTONS; ++b) set_button(g, slot, b, false, out);
    for (int d = 0; d < 4; ++d) set_stick(g, slot, d, false, out);
    SDL_GameControllerClose(g.slots[slot].pad);
    g.slots[slot] = Gamepads::Slot{};
    // A pad that found no free place may take this one.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open_pad(g, i);
}

} // namespace

bool gamepads_start(Gamepads& g, const PadMap& map, std::string& error) {
    g.map = map;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return false;
    }
    g.started = true;
    return true;
}

void gamepads_stop(Gamepads& g) {
    for (Gamepads::Slot& s : g.slots)
        if (s.pad) SDL_GameControllerClose(s.pad);
    if (g.started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g = Gamepads{};
}

void gamepads_forget_held(Gamepads& g) {
    for (Gamepads::Slot& s : g.slots) {
        s.button.fill(false);
        s.stick.fill(false);
    }
    g.held.fill(0);
}

bool gamepads_event(Gamepads& g, const SDL_Event& e, std::deque<InputEvent>& out) {
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: open_pad(g, e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (const int s = slot_of(g, e.cdevice.which); s >= 0) close_pad(g, s, out);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const int s = slot_of(g, e.cbutton.which); s >= 0)
            set_button(g, s, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, out);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (const int s = slot_of(g, e.caxis.which); s >= 0) {
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                stick_axis(g, s, e.caxis.value, 2, 3, out);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                stick_axis(g, s, e.caxis.value, 0, 1, out);
        }
        return true;
    default: return false;
    }
}

} // namespace host
