// A private folder for the fuzz targets' input files: the machine's DOS opens
// host files by name, so each input is written to disk first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

inline const std::string& work_dir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/zoq-fuzz-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        // The data files are opened by bare name from the current directory:
        // work where only the input under test stands. (The fuzzer is given
        // absolute corpus paths for this reason.)
        if (chdir(tmpl) != 0) std::abort();
        return std::string(tmpl);
    }();
    return dir;
}

inline std::string write_input(const char* name, const uint8_t* data, size_t size) {
    std::string path = work_dir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

} // namespace fuzz
