// MS-DOS files: handles over host files read whole at open, the text-mode
// rules of the C library's streams, and standard error.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "pc98/host_file.h"
#include "pc98/machine.h"
#include "pc98/sjis.h"

namespace pc98 {

namespace {

constexpr uint8_t DOS_EOF_BYTE = 0x1A;

bool is_data_name(const Machine& m, const char* name) {
    const auto& names = m.config.data_names;
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool has_non_ascii(const std::vector<uint8_t>& data) {
    return std::any_of(data.begin(), data.end(), [](uint8_t b) { return b >= 0x80; });
}

// A text file written in UTF-8 reaches the program as the Shift-JIS it would
// have been on the machine, line by line so a warning can name the line.
constexpr int WARNED_LINES_SHOWN = 5;

void convert_utf8(Machine& m, const std::string& path, std::vector<uint8_t>& data) {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    bool warn = std::find(m.dos.warned.begin(), m.dos.warned.end(), path) == m.dos.warned.end();
    std::string out;
    int line = 1;
    int warned_lines = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view piece =
            text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
        int missing = 0;
        out += utf8_to_sjis(piece, &missing);
        // A few lines by number; the rest of them are counted.
        if (missing > 0 && warn && ++warned_lines <= WARNED_LINES_SHOWN)
            dos_error_output(m, path + ":" + std::to_string(line) + ": " + std::to_string(missing) +
                                    " character(s) with no Shift-JIS form, shown as 〓\n");
        text.remove_prefix(piece.size());
        ++line;
    }
    if (warned_lines > WARNED_LINES_SHOWN)
        dos_error_output(m, path + ": " + std::to_string(warned_lines - WARNED_LINES_SHOWN) +
                                " more line(s) with characters that have no Shift-JIS form\n");
    if (warned_lines > 0) m.dos.warned.push_back(path);
    data.assign(out.begin(), out.end());
}

// The program goes on without it, as it did on the machine; the user learns
// once where it was looked for, and why a file found there was not read.
void warn_missing(Machine& m, const std::string& name, const std::string& refused) {
    std::string key = "missing " + name;
    if (std::find(m.dos.warned.begin(), m.dos.warned.end(), key) != m.dos.warned.end()) return;
    m.dos.warned.push_back(key);
    std::string where = "the current folder";
    for (const std::string& d : m.config.data_dirs)
        if (!d.empty()) where += ", " + d;
    const std::string state = refused.empty() ? " is missing (" : " is unusable (" + refused + "; ";
    dos_error_output(m, "zoq: data file " + name + state + "looked in " + where +
                            "); going on without it\n");
}

} // namespace

int16_t dos_open_file(Machine& m, const char* name, bool text) {
    if (!name || !*name) return -1;
    int slot = DOS_FIRST_HANDLE;
    while (slot < DOS_MAX_HANDLES && m.dos.handles[slot]) ++slot;
    if (slot == DOS_MAX_HANDLES) return -1; // too many open files

    auto f = std::make_unique<DosFile>();
    std::string path = name;
    std::string bytes, why;
    auto given = std::find_if(m.config.files.begin(), m.config.files.end(),
                              [&](const auto& e) { return e.first == name; });
    bool found = false;
    if (given == m.config.files.end()) {
        path = dos_host_path(name);
        found = read_regular_file(path, DOS_MAX_FILE_BYTES, bytes, &why);
    } else if (given->second.size() > DOS_MAX_FILE_BYTES) {
        why = "Over " + std::to_string(DOS_MAX_FILE_BYTES) + " bytes";
    } else {
        bytes = given->second;
        found = true;
    }
    // The game's data files are looked up by their fixed names only, first
    // here and then in the data folders; any other name is opened as given.
    bool data_file = is_data_name(m, name);
    std::string refused; // the first data file there that was not read, and why
    auto note_refused = [&] {
        if (!found && refused.empty() && why != std::strerror(ENOENT)) refused = path + ": " + why;
    };
    note_refused();
    for (size_t i = 0; !found && data_file && i < m.config.data_dirs.size(); ++i) {
        if (m.config.data_dirs[i].empty()) continue;
        path = dos_host_path(m.config.data_dirs[i] + "/" + name);
        found = read_regular_file(path, DOS_MAX_FILE_BYTES, bytes, &why);
        note_refused();
    }
    if (m.trace) record(m, std::string("dos open ") + name + (found ? "" : " failed"));
    if (!found && data_file) warn_missing(m, name, refused);
    if (!found && !data_file) m.dos.failed_open = std::string(name) + ": " + why;
    if (!found) return -1;
    // In one copy: char to uint8_t by iterators goes a byte at a time, some
    // hundred thousand steps for each picture a game opens.
    f->data.resize(bytes.size());
    if (!bytes.empty()) std::memcpy(f->data.data(), bytes.data(), bytes.size());
    if (text && !data_file && has_non_ascii(f->data)) {
        std::string_view view(reinterpret_cast<const char*>(f->data.data()), f->data.size());
        if (text_is_utf8(view)) convert_utf8(m, path, f->data);
    }
    f->path = path;
    f->text = text;
    f->handle = static_cast<int16_t>(slot);
    m.dos.handles[slot] = std::move(f);
    return static_cast<int16_t>(slot);
}

DosFile* dos_file(Machine& m, int16_t handle) {
    if (handle < DOS_FIRST_HANDLE || handle >= DOS_MAX_HANDLES) return nullptr;
    return m.dos.handles[handle].get();
}

void dos_close_file(Machine& m, int16_t handle) {
    if (!dos_file(m, handle)) return;
    if (m.trace) record(m, "dos close " + m.dos.handles[handle]->path);
    m.dos.handles[handle].reset();
}

int dos_stream_getc(DosFile& f) {
    if (f.pos >= f.data.size()) return -1;
    uint8_t b = f.data[f.pos];
    if (!f.text) {
        ++f.pos;
        ++f.stream_bytes;
        return b;
    }
    if (b == DOS_EOF_BYTE) return -1; // and stays there
    ++f.stream_bytes;
    if (b == '\r' && f.pos + 1 < f.data.size() && f.data[f.pos + 1] == '\n') {
        f.pos += 2;
        return '\n';
    }
    ++f.pos;
    return b;
}

void dos_error_output(Machine& m, std::string_view utf8) {
    if (m.host)
        m.host->error_output(utf8);
    else
        HostLink().error_output(utf8);
}

} // namespace pc98
