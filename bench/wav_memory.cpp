// The memory a --wav recording takes: zoq run headless for HOURS of machine
// time (default 1) at the menu, recording; prints the process's peak
// resident size and the file's size. The sound streams to disk, so the peak
// stays the same whatever the length.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const int hours = argc > 1 ? std::stoi(argv[1]) : 1;
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zoq-wav-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string script = (dir / "script.txt").string(), wav = (dir / "sound.wav").string();
    std::ofstream(script) << "wait " << hours * 3'600'000LL << "\n";
    std::vector<std::string> args{ZOQ_BINARY,
                                  "--headless",
                                  "--script",
                                  script,
                                  "--wav",
                                  wav,
                                  "--start-time",
                                  "1000000",
                                  "--data-dir",
                                  std::string(ZOQ_SOURCE_DIR) + "/assets",
                                  std::string(ZOQ_SOURCE_DIR) + "/assets/sample-mini.txt"};
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv_c;
        for (std::string& a : args) argv_c.push_back(a.data());
        argv_c.push_back(nullptr);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        execv(argv_c[0], argv_c.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::error_code ec;
    const auto bytes = fs::file_size(wav, ec);
    std::printf("wav_memory: %d hour(s) of machine time in %.1f s: peak RSS %.1f MB, WAV %.1f MB "
                "(exit %d)\n",
                hours, seconds, static_cast<double>(use.ru_maxrss) / 1024.0,
                ec ? 0.0 : static_cast<double>(bytes) / 1e6,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    fs::remove_all(dir);
    return 0;
}
