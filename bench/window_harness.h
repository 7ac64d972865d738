// What the window benchmarks share: a private Xvfb, the real zoq binary in
// it, synthetic key events through the XTEST extension (loaded at run time,
// so the benchmarks link nothing beyond the host library) and the window
// host's event log (--event-log).
#pragma once
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace wb {

inline int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream ss(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(ss, dir, ':'))
        if (access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    return "";
}

// ZOQ_BINARY, or the zoq built beside this benchmark.
inline std::string zoq_binary() {
    if (const char* z = std::getenv("ZOQ_BINARY")) return z;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "src" / "zoq").string();
}

inline std::string work_dir() {
    std::string t = std::filesystem::temp_directory_path().string() + "/zoq-bench-XXXXXX";
    return mkdtemp(t.data()) ? t : std::string("/tmp");
}

struct Child {
    pid_t pid = -1;
    rusage usage{};
};

inline Child spawn(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env, const std::string& dir) {
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        const int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> a;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    return c;
}

inline std::optional<int> wait_exit(Child& c, int timeout_ms) {
    const int64_t end = now_ns() + int64_t(timeout_ms) * 1'000'000;
    while (c.pid > 0) {
        int status = 0;
        if (wait4(c.pid, &status, WNOHANG, &c.usage) == c.pid) {
            c.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (now_ns() > end) return std::nullopt;
        sleep_ms(2);
    }
    return std::nullopt;
}

inline void stop(Child& c) {
    if (c.pid <= 0) return;
    kill(c.pid, SIGTERM);
    if (!wait_exit(c, 3000)) {
        kill(c.pid, SIGKILL);
        wait_exit(c, 3000);
    }
}

// CPU time of a running process, all threads, from /proc/<pid>/stat.
inline double cpu_seconds(pid_t pid) {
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
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct Xvfb {
    Child server;
    std::string display;
};

inline bool xvfb_start(Xvfb& x, const std::string& dir) {
    const std::string bin = find_program("Xvfb");
    if (bin.empty()) {
        std::fprintf(stderr, "Xvfb is not installed (scripts/install-deps.sh installs it)\n");
        return false;
    }
    for (int n = 250 + getpid() % 50; n < 500; ++n) {
        const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0 ||
            access(sock.c_str(), F_OK) == 0)
            continue;
        x.display = ":" + std::to_string(n);
        x.server =
            spawn({bin, x.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, dir);
        for (int i = 0; i < 400; ++i) {
            if (access(sock.c_str(), F_OK) == 0) {
                sleep_ms(100);
                return true;
            }
            if (wait_exit(x.server, 0)) break;
            sleep_ms(10);
        }
        stop(x.server);
    }
    std::fprintf(stderr, "Xvfb did not start\n");
    return false;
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
        if (!open_display || !fake_key) return false;
        dpy = open_display(display.c_str());
        if (dpy) {
            fake_motion(dpy, -1, 640, 512, 0); // over the centred window: it has the focus
            sync(dpy, 0);
        }
        return dpy != nullptr;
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
