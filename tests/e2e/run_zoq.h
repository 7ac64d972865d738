// Runs the zoq binary as a user would and collects what it leaves behind.
#pragma once
#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/temp.h"

using support::RunResult;

// Runs binary with args in folder cwd; env ("NAME=VALUE") replaces the
// environment when not empty.
inline RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                            const std::string& cwd, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), args.begin(), args.end());
    support::Spawn how;
    how.dir = cwd;
    how.env_only = !env.empty();
    for (const std::string& e : env) how.env[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
    return support::run(argv, how);
}

// The same for ZOQ_BINARY.
inline RunResult run_zoq(const std::vector<std::string>& args, const std::string& cwd,
                         const std::vector<std::string>& env = {}) {
    return run_binary(ZOQ_BINARY, args, cwd, env);
}

inline std::string read_text(const std::string& path) {
    return support::read_file(path);
}

inline void write_text(const std::string& path, const std::string& text) {
    support::write_file(path, text);
}
