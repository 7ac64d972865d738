// What the window benchmarks share: a private Xvfb, the real zoq binary in
// it, synthetic key events through the XTEST extension (loaded at run time,
// so the benchmarks link nothing beyond the host library) and the window
// host's event log (--event-log).
#pragma once
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/spawn.h"
#include "support/temp.h"
#include "support/xvfb.h"

namespace wb {

inline int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

using support::find_program;

// ZOQ_BINARY, or the zoq built beside this benchmark.
inline std::string zoq_binary() {
    if (const char* z = std::getenv("ZOQ_BINARY")) return z;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "src" / "zoq").string();
}

inline std::string work_dir() {
    const std::string d = support::make_temp_dir("bench");
    return d.empty() ? std::string("/tmp") : d;
}

using support::Child;
using support::stop;
using support::wait_exit;

// Its standard error goes to DIR/stderr.txt, standard output nowhere.
inline Child spawn(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env, const std::string& dir) {
    support::Spawn how;
    how.dir = dir;
    how.env = env;
    how.err = dir + "/stderr.txt";
    return support::spawn(argv, how);
}

// CPU time of a running process: its threads' run time to the nanosecond
// (/proc/<pid>/task/*/schedstat); the clock ticks of /proc/<pid>/stat, a
// hundredth of a second, are too coarse for a process idling at a fraction
// of a per cent. Threads that have ended are not in it: the ticks are the
// fallback where there is no schedstat.
inline double cpu_seconds(pid_t pid) {
    double run_ns = 0;
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream t(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (t >> ns) run_ns += double(ns);
    }
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::stringstream ss(s.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && ss >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    if (run_ns > 0) return run_ns / 1e9;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

using support::Xvfb;

inline bool xvfb_start(Xvfb& x, const std::string& dir) {
    std::string why;
    if (!support::xvfb_start(x, dir, 250, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    sleep_ms(100); // the socket stands a little before the server answers
    return true;
}

// Key events through XTEST, as a real keyboard makes them.
struct Keys {
    void* x11 = nullptr;
    void* xtst = nullptr;
    void* dpy = nullptr;
    void* (*open_display)(const char*) = nullptr;
    unsigned long (*string_to_keysym)(const char*) = nullptr;
    unsigned char (*keysym_to_keycode)(void*, unsigned long) = nullptr;
    int (*flush)(void*) = nullptr;
    int (*sync)(void*, int) = nullptr;
    int (*fake_key)(void*, unsigned, int, unsigned long) = nullptr;
    int (*fake_motion)(void*, int, int, int, unsigned long) = nullptr;
    int (*close_display)(void*) = nullptr;

    bool open(const std::string& display) {
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst) {
            std::fprintf(stderr, "libX11 or libXtst is missing\n");
            return false;
        }
        open_display = reinterpret_cast<decltype(open_display)>(dlsym(x11, "XOpenDisplay"));
        string_to_keysym =
            reinterpret_cast<decltype(string_to_keysym)>(dlsym(x11, "XStringToKeysym"));
        keysym_to_keycode =
            reinterpret_cast<decltype(keysym_to_keycode)>(dlsym(x11, "XKeysymToKeycode"));
        flush = reinterpret_cast<decltype(flush)>(dlsym(x11, "XFlush"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(x11, "XSync"));
        fake_key = reinterpret_cast<decltype(fake_key)>(dlsym(xtst, "XTestFakeKeyEvent"));
        fake_motion = reinterpret_cast<decltype(fake_motion)>(dlsym(xtst, "XTestFakeMotionEvent"));
        close_display = reinterpret_cast<decltype(close_display)>(dlsym(x11, "XCloseDisplay"));
        if (!open_display || !fake_key) return false;
        dpy = open_display(display.c_str());
        if (dpy) {
            fake_motion(dpy, -1, 640, 512, 0); // over the centred window: it has the focus
            sync(dpy, 0);
        }
        return dpy != nullptr;
    }
    // Before the server goes: Xlib ends the process over a lost connection.
    void close() {
        if (dpy && close_display) close_display(dpy);
        dpy = nullptr;
    }
    void send(const char* keysym, bool down) {
        fake_key(dpy, keysym_to_keycode(dpy, string_to_keysym(keysym)), down, 0);
        flush(dpy);
    }
    void press(const char* keysym, int hold_ms = 80) {
        send(keysym, true);
        sleep_ms(hold_ms);
        send(keysym, false);
    }
};

// Lines of the window host's log that start with tag, in order.
inline std::vector<std::vector<long long>> log_lines(const std::string& path,
                                                     const std::string& tag) {
    std::ifstream f(path);
    std::vector<std::vector<long long>> out;
    std::string line;
    while (std::getline(f, line)) {
        std::stringstream ss(line);
        std::string t;
        ss >> t;
        if (t != tag) continue;
        std::vector<long long> v;
        long long n;
        while (ss >> n) v.push_back(n);
        out.push_back(v);
    }
    return out;
}

inline bool wait_log(const std::string& path, const std::string& tag, size_t count,
                     int timeout_ms) {
    const int64_t end = now_ns() + int64_t(timeout_ms) * 1'000'000;
    while (now_ns() < end) {
        if (log_lines(path, tag).size() >= count) return true;
        sleep_ms(1);
    }
    return false;
}

inline std::string sample_questions() {
    return std::string(ZOQ_SOURCE_DIR) + "/assets/sample-mini.txt";
}

inline std::vector<std::string> zoq_args(const std::string& log,
                                         const std::vector<std::string>& extra = {}) {
    std::vector<std::string> a{zoq_binary(),
                               "--scale",
                               "1",
                               "--event-log",
                               log,
                               "--data-dir",
                               std::string(ZOQ_SOURCE_DIR) + "/assets"};
    a.push_back("--no-resume"); // a game one run leaves is no question to the next
    a.insert(a.end(), extra.begin(), extra.end());
    a.push_back(sample_questions());
    return a;
}

inline std::map<std::string, std::string> zoq_env(const Xvfb& x) {
    return {{"DISPLAY", x.display}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}};
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace wb
