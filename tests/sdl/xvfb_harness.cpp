#include "xvfb_harness.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace xt {

namespace {

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int quiet_errors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream ss(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        const std::string p = dir + "/" + name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

std::string temp_dir(const std::string& tag) {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/zoq-" + tag + "-XXXXXX";
    char* d = mkdtemp(tmpl.data());
    return d ? std::string(d) : std::string();
}

std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

Child spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& dir) {
    static int serial = 0;
    Child c;
    const std::string base = dir + "/child" + std::to_string(++serial);
    c.out = base + ".out";
    c.err = base + ".err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    c.pid = pid;
    return c;
}

std::optional<int> wait_exit(Child& c, int timeout_ms) {
    if (c.pid <= 0) return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) {
            c.pid = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > end) return std::nullopt;
        sleep_ms(5);
    }
}

void kill_child(Child& c) {
    if (c.pid <= 0) return;
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
    c.pid = -1;
}

bool xvfb_start(Xvfb& x, std::string& why) {
    const std::string xvfb = find_program("Xvfb");
    if (xvfb.empty()) {
        why = "Xvfb is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    const std::string dir = temp_dir("xvfb");
    for (int n = 140 + getpid() % 50; n < 400; ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        if (access(lock.c_str(), F_OK) == 0 || access(sock.c_str(), F_OK) == 0) continue;
        x.display = ":" + std::to_string(n);
        x.server =
            spawn({xvfb, x.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, dir);
        for (int i = 0; i < 200 && !x.dpy; ++i) {
            sleep_ms(25);
            if (wait_exit(x.server, 0)) break; // lost the race for that display
            x.dpy = XOpenDisplay(x.display.c_str());
        }
        if (x.dpy) {
            XSetErrorHandler(quiet_errors);
            return true;
        }
        kill_child(x.server);
    }
    why = "Xvfb did not start: " + read_text(x.server.err);
    return false;
}

void xvfb_stop(Xvfb& x) {
    if (x.dpy) XCloseDisplay(x.dpy);
    x.dpy = nullptr;
    if (x.server.pid > 0) {
        kill(x.server.pid, SIGTERM);
        if (!wait_exit(x.server, 3000)) kill_child(x.server);
    }
}

namespace {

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

Window wait_window(Display* dpy, const std::string& name, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (Window w = find_window(dpy, name)) return w;
        sleep_ms(10);
    }
    return 0;
}

bool grab(Display* dpy, Window w, int& width, int& height, std::vector<uint8_t>& rgb) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, w, &a)) return false;
    XImage* img = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return false;
    width = a.width;
    height = a.height;
    rgb.resize(static_cast<size_t>(width) * height * 3);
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
    XSync(dpy, False);
}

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

} // namespace xt
