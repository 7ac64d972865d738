// A private folder for the fuzz targets' input files: the machine's DOS opens
// host files by name, so each input is written to disk first.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp.h"

namespace fuzz {

inline const std::string& work_dir() {
    static const std::string dir = [] {
        std::string d = support::make_temp_dir("fuzz");
        // The data files are opened by bare name from the current directory:
        // work where only the input under test stands.
        if (d.empty() || chdir(d.c_str()) != 0) std::abort();
        return d;
    }();
    return dir;
}

// libFuzzer reads its corpus after the first input has run, so after the
// move to work_dir: a target that moves turns the folders and files on its
// command line (and the artifact prefix) into absolute paths first, from
// LLVMFuzzerInitialize.
inline void absolute_inputs(int* argc, char*** argv) {
    static std::vector<std::string> kept;
    static std::vector<char*> args;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return;
    kept.reserve(static_cast<size_t>(*argc));
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        const std::string prefix = "-artifact_prefix=";
        if (i > 0 && !a.empty() && a[0] != '-' && a[0] != '/')
            a = std::string(cwd) + "/" + a;
        else if (a.rfind(prefix, 0) == 0 && a.size() > prefix.size() && a[prefix.size()] != '/')
            a = prefix + cwd + "/" + a.substr(prefix.size());
        kept.push_back(a);
    }
    for (std::string& a : kept) args.push_back(a.data());
    args.push_back(nullptr);
    *argv = args.data();
}

inline std::string write_input(const char* name, const uint8_t* data, size_t size) {
    std::string path = work_dir() + "/" + name;
    if (!support::write_file(path, std::string(reinterpret_cast<const char*>(data), size)))
        std::abort();
    return path;
}

} // namespace fuzz
