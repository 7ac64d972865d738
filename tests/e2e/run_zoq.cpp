/*
 * Starts a child process with its standard output and error on two pipes, gathers both until they
 * close, then reaps it and returns the texts with the exit status. The child reads /dev/null as
 * standard input and runs in the given folder. A failed pipe or start throws, so a returned result
 * means that a child was started.
 */
#include "run_zoq.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

// The pointers borrow the strings' own buffers, so v must outlive the result and stay unchanged.
// The closing null ends the list, as argv and envp require.
std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (std::string& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

RunResult run_zoq(const std::vector<std::string>& args, const std::string& cwd,
                  const std::vector<std::string>& env) {
    return run_binary(ZOQ_BINARY, args, cwd, env);
}

RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& cwd, const std::vector<std::string>& env) {
    std::vector<std::string> argv_s{binary};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<std::string> env_s = env;
    std::vector<char*> argv = c_strings(argv_s);
    std::vector<char*> envp = c_strings(env_s);

    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
    posix_spawn_file_actions_addclose(&fa, out_pipe[0]);
    posix_spawn_file_actions_addclose(&fa, err_pipe[0]);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // The actions run in the child in the order added, before the program is loaded, so a relative
    // binary path is looked up from cwd.
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = 0;
    int rc =
        posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its write ends: while one stays open, read never reports the end and
    // the loop below would not finish.
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult r;
    if (rc != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        throw std::runtime_error("cannot start " + argv_s[0]);
    }

    // Both pipes at once, so a chatty stderr cannot stall the child.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // A finished pipe has fd -1, which poll skips. POLLHUP counts too, because a closed
            // pipe may still hold bytes; only a read without data ends it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A child killed by a signal gives -1, which no exit status (0 to 255) can equal.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return r;
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is written out before a
// child is started to read it.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
