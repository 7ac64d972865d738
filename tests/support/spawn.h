// Starts programs as a user's shell would: the real zoq binary for the
// end-to-end tests, Xvfb and zoq for the window tests and benchmarks.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace support {

struct Spawn {
    std::string dir;                        // working folder ("" for ours)
    std::map<std::string, std::string> env; // set on top of ours ...
    bool env_only = false;                  // ... or alone
    std::string out = "/dev/null";          // where standard output goes
    std::string err = "/dev/null";          // and standard error (appended)
};

struct Child {
    pid_t pid = -1;
    rusage usage{}; // once it has ended
};

// Starts argv[0] (a path) with standard input from /dev/null; pid -1 when
// it cannot.
Child spawn(const std::vector<std::string>& argv, const Spawn& how);
// The exit status (128 + the signal for one killed), or nothing when it has
// not ended within timeout_ms.
std::optional<int> wait_exit(Child& c, int timeout_ms);
// SIGTERM, and SIGKILL when it does not end within 3 s.
void stop(Child& c);
// SIGKILL.
void kill_child(Child& c);

struct RunResult {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out, err;
};

// Runs argv to its end with both outputs collected.
RunResult run(const std::vector<std::string>& argv, const Spawn& how);

// A program on PATH, or "".
std::string find_program(const std::string& name);

} // namespace support
