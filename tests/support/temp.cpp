/*
 * Makes and removes a test's folder, and reads and writes whole files as bytes.
 */
#include "support/temp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace support {

std::string make_temp_dir(const std::string& tag) {
    std::string safe = tag;
    // A parameterised test's name holds slashes, which would otherwise name folders that do not
    // exist.
    for (char& c : safe)
        if (c == '/') c = '_';
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/zoq-" + safe + "-XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal, as a destructor must not.
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes the buffer, so a full disk may show only here.
    return std::fclose(f) == 0 && ok;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace support
