/*
 * Lets a test run programs on an X server of its own and watch them from outside: it starts the
 * server, spawns children with their output in files, finds windows by title, reads their pixels
 * and sends them focus and close requests. Processes and the server are handled by the support
 * library; the Xlib side is added here. xvfb_start has to succeed before anything that takes a
 * Display is called, and xvfb_stop ends that connection.
 */
#include "xvfb_harness.h"

#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/temp.h"

namespace xt {

namespace {

// Xlib's default handler ends the process on an error. A window may vanish between being listed
// and being asked about; with this handler such a call just reports failure.
int quiet_errors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

std::string temp_dir(const std::string& tag) {
    return support::make_temp_dir(tag);
}

std::string read_text(const std::string& path) {
    return support::read_file(path);
}

Child spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& dir) {
    // Counts over the whole process, so children sharing a folder never share output files.
    static int serial = 0;
    Child c;
    const std::string base = dir + "/child" + std::to_string(++serial);
    c.out = base + ".out";
    c.err = base + ".err";
    support::Spawn how;
    how.dir = dir;
    // Copied before the emplace below, which adds the name only where it is absent: a case that
    // sets its own XDG_STATE_HOME keeps it.
    how.env = env;
    // A game a case leaves unfinished is kept in the case's folder, never
    // the user's, and asked about only where a case means it to be.
    how.env.emplace("XDG_STATE_HOME", dir);
    how.out = c.out;
    how.err = c.err;
    // Assigns the base part alone, so the out and err paths set above stay.
    static_cast<support::Child&>(c) = support::spawn(argv, how);
    return c;
}

std::optional<int> wait_exit(Child& c, int timeout_ms) {
    return support::wait_exit(c, timeout_ms);
}

void kill_child(Child& c) {
    support::kill_child(c);
}

bool xvfb_start(Xvfb& x, std::string& why) {
    if (!support::xvfb_start(x.server, temp_dir("xvfb"), 140, why)) return false;
    x.display = x.server.display;
    // The server may not take connections at once: up to 200 tries with 25 ms between them, about
    // 5 seconds.
    for (int i = 0; i < 200 && !x.dpy; ++i) {
        x.dpy = XOpenDisplay(x.display.c_str());
        if (!x.dpy) sleep_ms(25);
    }
    if (x.dpy) {
        XSetErrorHandler(quiet_errors);
        return true;
    }
    why = "cannot open display " + x.display;
    support::xvfb_stop(x.server);
    return false;
}

void xvfb_stop(Xvfb& x) {
    // Closed before the server stops, because Xlib ends a process whose connection breaks under
    // it.
    if (x.dpy) XCloseDisplay(x.dpy);
    x.dpy = nullptr;
    support::xvfb_stop(x.server);
}

namespace {

// Searches depth first, since a window manager may wrap a program's window in its own. The root is
// depth 0 and titles are checked down to depth 4. A window with the right title that is not
// viewable yet is passed over.
Window find_in(Display* dpy, Window w, const std::string& name, int depth) {
    char* title = nullptr;
    if (XFetchName(dpy, w, &title) && title) {
        const bool match = name == title;
        XFree(title);
        XWindowAttributes a{};
        if (match && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) return w;
    }
    if (depth > 3) return 0;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &kids, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = find_in(dpy, kids[i], name, depth + 1);
    if (kids) XFree(kids);
    return found;
}

} // namespace

Window find_window(Display* dpy, const std::string& name) {
    return find_in(dpy, DefaultRootWindow(dpy), name, 0);
}

// Returns 0 when the time runs out; a timeout of 0 does not look at all.
Window wait_window(Display* dpy, const std::string& name, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (Window w = find_window(dpy, name)) return w;
        sleep_ms(10);
    }
    return 0;
}

// On failure the size and pixels passed in are left as they were. Success gives 3 bytes a pixel,
// row by row from the top.
bool grab(Display* dpy, Window w, int& width, int& height, std::vector<uint8_t>& rgb) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, w, &a)) return false;
    XImage* img = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return false;
    width = a.width;
    height = a.height;
    rgb.resize(static_cast<size_t>(width) * height * 3);
    // Moves the mask down to bit 0 and scales the value to 0..255, whatever the depth of the
    // screen. With mask 0xF800 the shift is 11 and the mask becomes 31, so a value of 16 gives 16
    // * 255 / 31 = 131. An empty mask gives 0 without dividing by zero.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<uint8_t>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            uint8_t* o = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            o[0] = channel(p, img->red_mask);
            o[1] = channel(p, img->green_mask);
            o[2] = channel(p, img->blue_mask);
        }
    XDestroyImage(img);
    return true;
}

void focus(Display* dpy, Window w) {
    XRaiseWindow(dpy, w);
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    // Waits until the server has handled both requests, so that keys sent next find the focus set.
    XSync(dpy, False);
}

// Asks the window to close the way a window manager does; the program itself decides what to do,
// so callers still wait for its exit.
void send_delete(Display* dpy, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &e);
    XFlush(dpy);
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Counts pixels, not bytes. Different sizes give -1, which a caller testing for 0 cannot take for
// a match.
long differing(const Image& a, const Image& b) {
    if (a.w != b.w || a.h != b.h) return -1;
    long n = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return n;
}

std::string zoq_binary() {
    // The environment can name another binary to test; otherwise the one set at build time is
    // used.
    const char* given = std::getenv("ZOQ_TEST_BINARY");
    return given ? given : ZOQ_BINARY;
}

// Static members, so one server serves all the cases of a process.
Xvfb XvfbTest::x;
std::string XvfbTest::why;

} // namespace xt
