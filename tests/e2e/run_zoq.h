// Runs the zoq binary as a user would and collects what it leaves behind.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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
    how.env["LC_ALL"] = "C"; // the host's words in English unless env says otherwise
    for (const std::string& e : env) how.env[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
    return support::run(argv, how);
}

#ifdef ZOQ_BINARY
// The same for the zoq binary.
inline RunResult run_zoq(const std::vector<std::string>& args, const std::string& cwd,
                         const std::vector<std::string>& env = {}) {
    return run_binary(ZOQ_BINARY, args, cwd, env);
}
#endif

inline std::string read_text(const std::string& path) {
    return support::read_file(path);
}

inline void write_text(const std::string& path, const std::string& text) {
    support::write_file(path, text);
}

// The little-endian 32-bit number at bytes[at] (a WAV header's sizes).
inline uint32_t le32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

#ifdef E2E_WORK
// A fresh folder per test under E2E_WORK, named after it: the runs' outputs
// stay there for a look (and for comparing two builds).
inline std::string work_dir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = std::filesystem::path(E2E_WORK) /
                                (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}
#endif
