// Folders and files of a test's own: a fresh folder under the system's
// temporary one, removed with everything in it when done.
#pragma once
#include <string>

namespace support {

// Makes DIR/zoq-TAG-XXXXXX; "" when it cannot.
std::string make_temp_dir(const std::string& tag);

struct TempDir {
    std::string path;
    explicit TempDir(const std::string& tag) : path(make_temp_dir(tag)) {}
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// False when the file cannot be written whole.
bool write_file(const std::string& path, const std::string& bytes);
// The whole file, or "" when it cannot be read.
std::string read_file(const std::string& path);

} // namespace support
