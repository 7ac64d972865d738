/*
 * Drives SDL virtual joysticks from a text file that grows while the program runs. Each poll reads
 * what was added since the last one, cuts it into lines and carries each out as a command, so the
 * effects reach the program as ordinary SDL joystick and drop events. An unfinished line waits in
 * the shared state for its newline, and a line's error is reported with the file's name and line
 * number. The open must succeed before polling does anything; closing unplugs the pads still
 * attached.
 */
#include "host/sdl/virtual_pad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "host/io/message_cap.h"
#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/setup/bindings.h"
#include "host/setup/number.h"

namespace host {

namespace {

// No command is longer; a longer line is no command.
constexpr size_t MAX_LINE = 4096;

// SDL's device index shifts as joysticks come and go, while the instance ID stays, so the index is
// looked up afresh at each use; -1 when the device is no longer listed.
int device_of(SDL_Joystick* j) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    return -1;
}

// The error for one line, or "".
std::string act(VirtualPads& v, const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    if (w.empty() || w[0][0] == '#') return "";
    const std::string& cmd = w[0];
    if (cmd == "drop" && w.size() >= 2) {
        // A file dropped on the window, as a file manager's drop comes.
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        // Cut from the raw text, not from the split words, so a path keeps its spaces: "drop
        // /tmp/a b.txt" gives "/tmp/a b.txt". The 5 is "drop" and one separator. The copy is SDL's
        // allocation because whoever takes the event releases it with SDL_free.
        e.drop.file = SDL_strdup(text.substr(text.find("drop") + 5).c_str());
        // Anything but 1 means the event was not queued, so nobody will receive the string and it
        // is freed here.
        if (SDL_PushEvent(&e) != 1) {
            SDL_free(e.drop.file);
            return SDL_GetError();
        }
        return "";
    }
    if (cmd != "attach" && cmd != "detach" && cmd != "down" && cmd != "up" && cmd != "axis")
        return "expected attach, detach, down, up or axis";
    const std::optional<int> n = w.size() < 2 ? std::nullopt : whole_number(w[1], 1, 2);
    if (!n) return "expected " + cmd + " PAD (1 or 2) ...";
    // A reference to the slot, so attach fills it and detach empties it in place; pad 1 is index
    // 0.
    SDL_Joystick*& j = v.joystick[*n - 1];
    if (cmd == "attach" && w.size() == 2) {
        if (j) return "pad " + w[1] + " is attached";
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = PAD_BUTTONS;
        // One bit for each button, from bit 0 up: 4 buttons would give 0xF.
        d.button_mask = (1u << PAD_BUTTONS) - 1;
        d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        d.name = "zoq virtual pad";
        const int device = SDL_JoystickAttachVirtualEx(&d);
        if (device < 0 || !(j = SDL_JoystickOpen(device))) return SDL_GetError();
        return "";
    }
    if (!j) return "pad " + w[1] + " is not attached";
    if (cmd == "detach" && w.size() == 2) {
        // Looked up before the close, since the instance ID is read from the open joystick.
        const int device = device_of(j);
        SDL_JoystickClose(j);
        j = nullptr;
        if (device >= 0) SDL_JoystickDetachVirtual(device);
        return "";
    }
    if ((cmd == "down" || cmd == "up") && w.size() == 3) {
        const std::optional<PadButton> b = pad_button_by_name(w[2]);
        if (!b) return "no button '" + w[2] + "'";
        // Takes effect at the next SDL_JoystickUpdate, which take() calls after each command.
        SDL_JoystickSetVirtualButton(j, static_cast<int>(*b),
                                     cmd == "down" ? SDL_PRESSED : SDL_RELEASED);
        return "";
    }
    // Read inside the test: GCC at -O2 takes the optional made by ?: for one
    // that may be read unset.
    if (cmd == "axis" && w.size() == 4 && (w[2] == "leftx" || w[2] == "lefty")) {
        // A value that is no number or is out of range falls through to the usage message below.
        if (const std::optional<int> value = whole_number(w[3], -32768, 32767)) {
            SDL_JoystickSetVirtualAxis(
                j, w[2] == "leftx" ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_LEFTY,
                static_cast<Sint16>(*value));
            return "";
        }
    }
    return "expected attach N, detach N, down N BUTTON, up N BUTTON or axis N leftx|lefty VALUE";
}

} // namespace

bool virtual_pads_open(VirtualPads& v, const std::string& path, std::string& error) {
    v.path = path;
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the type check
    // could refuse it.
    v.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (v.fd < 0 || ::fstat(v.fd, &st) != 0) {
        error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = "is not a regular file";
    } else {
        return true;
    }
    virtual_pads_close(v);
    return false;
}

namespace {

void say(VirtualPads& v, int line, const std::string& error) {
    if (v.errors.show(line, error))
        write_stderr("zoq: " + escape_text(v.path) + ":" + std::to_string(line) + ": " +
                     escape_text(error) + "\n");
}

// Lines as they are read: the pending line never holds more than a command,
// however much the file gives at once.
void take(VirtualPads& v, std::string_view data) {
    while (!data.empty()) {
        const size_t nl = data.find('\n');
        const std::string_view piece = data.substr(0, nl);
        // Checked before appending: 4000 bytes pending and a piece of 200 make 4200, over the
        // limit, so the line is dropped and the rest of it skipped up to its newline. The counter
        // moves on only at a newline, hence line + 1 in the message.
        if (!v.skipping && v.pending.size() + piece.size() > MAX_LINE) {
            say(v, v.line + 1, "line too long");
            v.pending.clear();
            v.skipping = true;
        }
        if (!v.skipping) v.pending.append(piece);
        // The line's end has not been written yet: what is pending, or the skipping, carries over
        // to the next chunk or poll.
        if (nl == std::string_view::npos) return;
        data.remove_prefix(nl + 1);
        ++v.line;
        if (!v.skipping) {
            const std::string error = act(v, v.pending);
            // Each line its own change: two lines between SDL's looks would
            // otherwise merge (a press and release into nothing).
            SDL_JoystickUpdate();
            if (!error.empty()) say(v, v.line, error);
        }
        v.pending.clear();
        v.skipping = false;
    }
}

} // namespace

void virtual_pads_poll(VirtualPads& v) {
    if (v.fd < 0) return;
    char chunk[65536];
    for (;;) {
        // The descriptor keeps its offset, so a read returns only what is new; 0 at the end of the
        // file ends this poll, not the watching.
        const ssize_t n = ::read(v.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        take(v, std::string_view(chunk, static_cast<size_t>(n)));
    }
}

void virtual_pads_close(VirtualPads& v) {
    for (SDL_Joystick*& j : v.joystick) {
        if (!j) continue;
        const int device = device_of(j);
        SDL_JoystickClose(j);
        if (device >= 0) SDL_JoystickDetachVirtual(device);
        j = nullptr;
    }
    if (v.fd >= 0) {
        ::close(v.fd);
        // Only a file that was opened can have held back messages to sum up; with fd set to -1
        // after, a second close does nothing.
        write_stderr(v.errors.unshown("zoq: " + escape_text(v.path)));
    }
    v.fd = -1;
}

} // namespace host
