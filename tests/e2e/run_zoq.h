// Runs the zoq binary as a user would and collects what it leaves behind.
#pragma once
#include <string>
#include <vector>

struct RunResult {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out, err;
};

// Runs ZOQ_BINARY with args in folder cwd; env replaces the environment when
// not empty.
RunResult run_zoq(const std::vector<std::string>& args, const std::string& cwd,
                  const std::vector<std::string>& env = {});
// The same for another program.
RunResult run_binary(const std::string& binary, const std::vector<std::string>& args,
                     const std::string& cwd, const std::vector<std::string>& env = {});

std::string read_text(const std::string& path);
void write_text(const std::string& path, const std::string& text);
