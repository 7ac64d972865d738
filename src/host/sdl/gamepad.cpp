#include "host/sdl/gamepad.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

// The pads' device nodes, waited on by a thread of its own: SDL's own wait
// looks at plugged-in pads every millisecond, and asking it every few costs
// a wake-up each time. Each node open here too gets the same input; the
// thread drains it and posts one event, which ends the window's wait, and
// the window has SDL read the pads. The window opens what is waited on, so
// that input after it is never missed; the thread takes it over.
struct PadWatch {
    std::mutex lock;
    std::vector<int> handed;         // under lock: what to wait on from now
    bool fresh = false;              // under lock: handed is new
    bool stop = false;               // under lock
    int wake = -1;                   // eventfd: handed is new, or stop
    std::atomic<bool> posted{false}; // an event waits to be read
    std::string file;                // the --virtual-pad file
    int failed = 0;                  // what would not open
    uint32_t type = 0;
    std::thread thread;
};

namespace {

void close_all(std::vector<int>& fds) {
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
    fds.clear();
}

// Reads what is waiting; false once there is nothing more to wait for (a
// pad unplugged: SDL says so at its next look).
bool drain(int fd) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && errno == EAGAIN;
    }
}

void watch_run(PadWatch& w) {
    std::vector<int> fds;
    std::vector<pollfd> p;
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(w.lock);
            if (w.stop) break;
            if (w.fresh) {
                close_all(fds);
                fds.swap(w.handed);
                w.fresh = false;
            }
        }
        p.assign(1, pollfd{w.wake, POLLIN, 0});
        for (int fd : fds) p.push_back(pollfd{fd, POLLIN, 0});
        if (::poll(p.data(), p.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (p[0].revents) {
            uint64_t n = 0;
            if (::read(w.wake, &n, sizeof n) < 0 && errno != EAGAIN) break;
            continue;
        }
        bool news = false;
        for (size_t i = 0; i < fds.size(); ++i)
            if (p[i + 1].revents && fds[i] >= 0) {
                news = true;
                if (!drain(fds[i])) {
                    ::close(fds[i]);
                    fds[i] = -1;
                }
            }
        if (news && !w.posted.exchange(true)) {
            SDL_Event e{};
            e.type = w.type;
            SDL_PushEvent(&e);
        }
    }
    close_all(fds);
}

void tell(PadWatch& w) {
    const uint64_t one = 1;
    if (::write(w.wake, &one, sizeof one) < 0) std::terminate(); // a full counter: never
}

// The watch waits on what the pads in the slots are now, and the file.
void rewatch(Gamepads& g) {
    if (!g.watch) return;
    PadWatch& w = *g.watch;
    std::vector<int> fds;
    w.failed = 0;
    for (const Gamepads::Slot& s : g.slots) {
        if (!s.pad || s.device.empty()) continue;
        const int fd = ::open(s.device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) ++w.failed;
        fds.push_back(fd);
    }
    if (!w.file.empty()) {
        int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0 && inotify_add_watch(fd, w.file.c_str(), IN_MODIFY) < 0) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) ++w.failed;
        fds.push_back(fd);
    }
    {
        std::lock_guard<std::mutex> hold(w.lock);
        close_all(w.handed);
        w.handed.swap(fds);
        w.fresh = true;
    }
    tell(w);
}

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
        if (SDL_JoystickIsVirtual(device_index)) {
            slot.watched = g.watch && !g.watch->file.empty(); // its file wakes
        } else if (const char* path = SDL_JoystickPath(SDL_GameControllerGetJoystick(slot.pad));
                   g.watch && path && *path) {
            slot.device = path;
            slot.watched = true;
            rewatch(g);
        }
        return true;
    }
    return false; // both players have a pad
}

void close_pad(Gamepads& g, int slot, std::deque<InputEvent>& out) {
    for (int b = 0; b < PAD_BUTTONS; ++b) set_button(g, slot, b, false, out);
    for (int d = 0; d < 4; ++d) set_stick(g, slot, d, false, out);
    SDL_GameControllerClose(g.slots[slot].pad);
    g.slots[slot] = Gamepads::Slot{};
    rewatch(g);
    // A pad that found no free place may take this one.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open_pad(g, i);
}

} // namespace

bool gamepads_start(Gamepads& g, const PadMap& map, std::string& error) {
    g.map = map;
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0"); // gamepads_update does it
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return false;
    }
    g.started = true;
    // Without the watch the window asks SDL every few milliseconds.
    const uint32_t type = SDL_RegisterEvents(1);
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (type == static_cast<uint32_t>(-1) || wake < 0) {
        if (wake >= 0) ::close(wake);
        return true;
    }
    g.watch = std::make_shared<PadWatch>();
    g.watch->wake = wake;
    g.watch->type = g.wake_type = type;
    g.watch->thread = std::thread(watch_run, std::ref(*g.watch));
    return true;
}

void gamepads_stop(Gamepads& g) {
    if (g.watch) {
        {
            std::lock_guard<std::mutex> hold(g.watch->lock);
            g.watch->stop = true;
        }
        tell(*g.watch);
        g.watch->thread.join();
        close_all(g.watch->handed);
        ::close(g.watch->wake);
    }
    for (Gamepads::Slot& s : g.slots)
        if (s.pad) SDL_GameControllerClose(s.pad);
    if (g.started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g = Gamepads{};
}

void gamepads_update(Gamepads& g) {
    if (g.started) SDL_JoystickUpdate();
}

bool gamepads_unwatched(const Gamepads& g) {
    if (g.watch && g.watch->failed > 0) return true;
    for (const Gamepads::Slot& s : g.slots)
        if (s.pad && !s.watched) return true;
    return false;
}

void gamepads_watch_file(Gamepads& g, const std::string& path) {
    if (!g.watch) return;
    g.watch->file = path;
    for (Gamepads::Slot& s : g.slots)
        if (s.pad && s.device.empty()) s.watched = true;
    rewatch(g);
}

void gamepads_forget_held(Gamepads& g) {
    for (Gamepads::Slot& s : g.slots) {
        s.button.fill(false);
        s.stick.fill(false);
    }
    g.held.fill(0);
}

bool gamepads_event(Gamepads& g, const SDL_Event& e, std::deque<InputEvent>& out) {
    if (g.watch && e.type == g.wake_type) {
        g.watch->posted = false;
        return true;
    }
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
