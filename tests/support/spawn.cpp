/*
 * Programs become child processes through start, which turns the argument list, environment and
 * redirections into one posix_spawn call. From there the ways part: spawn returns at once with a
 * Child that wait_exit, stop or kill_child has to reap later, while run reads both outputs through
 * pipes and reaps the process itself. The pid in Child carries the state between calls: positive
 * while the process is still to be reaped, -1 afterwards, so that a later stop or kill_child does
 * nothing.
 */
#include "support/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace support {

namespace {

// The pointers lead into v's own strings, so v must outlive the result and stay unchanged. The
// null at the end is how posix_spawn finds the end of a list.
std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (std::string& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::vector<std::string> environment(const Spawn& how) {
    std::vector<std::string> out;
    if (!how.env_only)
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            // An inherited entry is dropped when how.env sets the same name, so the name does not
            // appear twice: "PATH=/bin" is cut at the first '=' and looked up as "PATH".
            if (!how.env.count(entry.substr(0, entry.find('=')))) out.push_back(entry);
        }
    for (const auto& [k, v] : how.env) out.push_back(k + "=" + v);
    return out;
}

// Starts argv with fd 1 and 2 from `out` and `err` (when >= 0, else the files
// named in how); -1 when it cannot.
pid_t start(const std::vector<std::string>& argv, const Spawn& how, int out_fd, int err_fd,
            const std::vector<int>& close_fds) {
    std::vector<std::string> args = argv, env = environment(how);
    std::vector<char*> a = c_strings(args), e = c_strings(env);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, how.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    if (err_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
    else
        posix_spawn_file_actions_addopen(&fa, 2, how.err.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
    // Without this the child would hold the read ends of its own pipes, and its writes would not
    // fail once the parent had closed them.
    for (int fd : close_fds) posix_spawn_file_actions_addclose(&fa, fd);
    // File actions run in the order added, so relative out and err paths are opened from the
    // caller's folder, before the change to how.dir.
    if (!how.dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, how.dir.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

} // namespace

Child spawn(const std::vector<std::string>& argv, const Spawn& how) {
    Child c;
    c.pid = start(argv, how, -1, -1, {});
    return c;
}

std::optional<int> wait_exit(Child& c, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The child's pidfd turns readable when it ends, so the wait sleeps in
    // poll until then and a timing ends with the child, not at a tick.
    const int fd = c.pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, c.pid, 0)) : -1;
    std::optional<int> result;
    while (c.pid > 0) {
        int status = 0;
        // Looking before checking the clock means that even a timeout of 0 notices a child that
        // has already ended.
        if (wait4(c.pid, &status, WNOHANG, &c.usage) == c.pid) {
            c.pid = -1;
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now > end) break;
        // Rounded up, since 0.4 ms cut to 0 would make poll return at once and the loop spin until
        // the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
        if (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, static_cast<int>(left.count()));
        } else { // a kernel without pidfds
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (fd >= 0) close(fd);
    return result;
}

void stop(Child& c) {
    if (c.pid <= 0) return;
    kill(c.pid, SIGTERM);
    // No result here means the time ran out with the pid still set, which kill_child needs.
    if (!wait_exit(c, 3000)) kill_child(c);
}

void kill_child(Child& c) {
    if (c.pid <= 0) return;
    kill(c.pid, SIGKILL);
    wait4(c.pid, nullptr, 0, &c.usage);
    c.pid = -1;
}

RunResult run(const std::vector<std::string>& argv, const Spawn& how) {
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0) throw std::runtime_error("pipe");
    if (pipe(err_pipe) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        throw std::runtime_error("pipe");
    }
    const pid_t pid = start(argv, how, out_pipe[1], err_pipe[1], {out_pipe[0], err_pipe[0]});
    // The parent's write ends must go, or the reads below would never see end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult r;
    if (pid < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    // Both pipes at once, so a chatty stderr cannot stall the child.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips a negative descriptor, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    int wstatus = 0;
    // Reaped only after the pipes are drained: a child blocked on a full pipe would never end.
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return r;
}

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

} // namespace support
