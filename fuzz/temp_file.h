// A private folder for the fuzz targets' input files: the machine's DOS opens
// host files by name, so each input is written to disk first.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/temp.h"

namespace fuzz {

inline const std::string& work_dir() {
    static const std::string dir = [] {
        std::string d = support::make_temp_dir("fuzz");
        // The data files are opened by bare name from the current directory:
        // work where only the input under test stands. (The fuzzer is given
        // absolute corpus paths for this reason.)
        if (d.empty() || chdir(d.c_str()) != 0) std::abort();
        return d;
    }();
    return dir;
}

inline std::string write_input(const char* name, const uint8_t* data, size_t size) {
    std::string path = work_dir() + "/" + name;
    if (!support::write_file(path, std::string(reinterpret_cast<const char*>(data), size)))
        std::abort();
    return path;
}

} // namespace fuzz
