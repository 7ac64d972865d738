// From starting the process to the first frame shown in the window, and to
// the first picture (the first frame that is not all black, as the screen
// shows it: read back from the X server, so any build is measured alike),
// five runs one after another. On a desktop the X server has other clients (the
// window manager, the panel); Xvfb with none resets itself each time the
// last one leaves, and the next start waits on that reset (the keyboard map
// compiled again by xkbcomp, a fork and an exec in the server): tens of
// milliseconds that no desktop has. So the runs are made with another
// client connected, as on a desktop, and then alone, as the server resets.
#include <X11/Xlib.h>

#include "window_harness.h"

namespace {

// The screen's middle, where the window opens (scale 1: 640 x 400 of the
// 1280 x 1024 screen), read through libX11 opened at run time as the keys are.
struct Screen {
    void* x11 = nullptr;
    Display* dpy = nullptr;
    decltype(&XGetImage) get_image = nullptr;

    bool open(const std::string& display) {
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        if (!x11) return false;
        auto open_display = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(x11, "XOpenDisplay"));
        get_image = reinterpret_cast<decltype(&XGetImage)>(dlsym(x11, "XGetImage"));
        if (!open_display || !get_image) return false;
        dpy = open_display(display.c_str());
        return dpy != nullptr;
    }
    void close() {
        auto close_display =
            reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(x11, "XCloseDisplay"));
        if (dpy && close_display) close_display(dpy);
        dpy = nullptr;
    }
    bool lit() {
        XImage* img =
            get_image(dpy, DefaultRootWindow(dpy), 320, 312, 640, 400, AllPlanes, ZPixmap);
        if (!img) return false;
        bool any = false;
        for (int y = 0; y < img->height && !any; ++y) {
            const char* row = img->data + static_cast<size_t>(y) * img->bytes_per_line;
            for (int i = 0; i < img->width * img->bits_per_pixel / 8 && !any; ++i)
                any = row[i] != 0;
        }
        img->f.destroy_image(img);
        return any;
    }
};

void print(const char* what, const char* how, const std::vector<double>& ms, int target) {
    std::printf("start to %s in the window, %s, 5 runs: min %.1f median %.1f max %.1f ms "
                "(target <= %d)\n",
                what, how, *std::min_element(ms.begin(), ms.end()), wb::median(ms),
                *std::max_element(ms.begin(), ms.end()), target);
}

bool runs(const wb::Xvfb& x, const std::string& dir, const char* how) {
    std::vector<double> frame_ms, picture_ms;
    for (int run = 0; run < 5; ++run) {
        const std::string log = dir + "/log-" + how + std::to_string(run);
        const int64_t t0 = wb::now_ns();
        wb::Child z = wb::spawn(wb::zoq_args(log), wb::zoq_env(x), dir);
        // Connected after the start, and gone before the next: the server
        // alone still resets between runs.
        Screen screen;
        if (!screen.open(x.display)) {
            std::fprintf(stderr, "cannot read the X server's screen\n");
            wb::stop(z);
            return false;
        }
        int64_t pictured = 0;
        while (!pictured && wb::now_ns() - t0 < 20'000'000'000) {
            if (screen.lit()) pictured = wb::now_ns();
        }
        if (!pictured || !wb::wait_log(log, "first-frame", 1, 20000)) {
            std::fprintf(stderr, "no window (see %s/stderr.txt)\n", dir.c_str());
            wb::stop(z);
            screen.close();
            return false;
        }
        frame_ms.push_back(double(wb::log_lines(log, "first-frame")[0][0] - t0) / 1e6);
        picture_ms.push_back(double(pictured - t0) / 1e6);
        wb::stop(z);
        screen.close();
    }
    print("first frame", how, frame_ms, 50);
    print("first picture", how, picture_ms, 50);
    return true;
}

} // namespace

int main() {
    const std::string dir = wb::work_dir();
    wb::Xvfb x;
    if (!wb::xvfb_start(x, dir)) return 1;
    bool ok;
    {
        wb::Keys other; // a client of the server, as a window manager is
        if (!other.open(x.display)) {
            std::fprintf(stderr, "cannot connect to the X server\n");
            return 1;
        }
        ok = runs(x, dir, "another client connected");
        other.close();
    }
    ok = ok && runs(x, dir, "the server alone, resetting");
    wb::stop(x.server);
    return ok ? 0 : 1;
}
