// The memory a key script takes: zoq run headless on 16 MiB scripts of the
// shortest lines of a few kinds, against one of a single line; prints the
// peak resident sizes and what the script adds, as a multiple of its size.
// `bench_script_memory [ZOQ]` measures another build of zoq.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/spawn.h"

namespace {

// Peak resident KiB of a run, and its seconds.
long run_peak(const std::string& zoq, const std::string& script, double& seconds) {
    const auto t0 = std::chrono::steady_clock::now();
    support::Child c =
        support::spawn({zoq, "--headless", "--script", script, "--start-time", "1000000",
                        "--data-dir", std::string(ZOQ_SOURCE_DIR) + "/assets",
                        std::string(ZOQ_SOURCE_DIR) + "/assets/sample-mini.txt"},
                       {});
    support::wait_exit(c, 600'000);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return c.usage.ru_maxrss;
}

// Lines of `line` up to `size` bytes; the bytes written.
size_t write_lines(const std::string& path, const std::string& line, size_t size) {
    std::ofstream out(path, std::ios::binary);
    size_t n = 0;
    for (; n + line.size() <= size; n += line.size()) out << line;
    return n;
}

} // namespace

int main(int argc, char** argv) {
    const std::string zoq = argc > 1 ? argv[1] : ZOQ_BINARY;
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("zoq-script-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    constexpr size_t SIZE = 16u << 20;
    double seconds = 0;
    const std::string one = (dir / "one.txt").string();
    write_lines(one, "wait 0\n", 7);
    const long base = run_peak(zoq, one, seconds);
    std::printf("script_memory: a one-line script: peak RSS %.1f MB\n",
                static_cast<double>(base) / 1024.0);
    for (const char* line : {"up Z\n", "wait 0\n", "press Z 0\n"}) {
        // Written a line at a time: the peak a child reports includes ours.
        const std::string path = (dir / "big.txt").string();
        const size_t size = write_lines(path, line, SIZE);
        const long peak = run_peak(zoq, path, seconds);
        std::printf("script_memory: 16 MiB of \"%.*s\" lines: peak RSS %.1f MB in %.1f s, "
                    "%.2f times the script's size over the one-line run\n",
                    static_cast<int>(std::string(line).size() - 1), line,
                    static_cast<double>(peak) / 1024.0, seconds,
                    static_cast<double>(peak - base) * 1024.0 / static_cast<double>(size));
    }
    fs::remove_all(dir);
    return 0;
}
