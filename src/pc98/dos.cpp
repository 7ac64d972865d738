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

// Eight bytes at a time: a question file can be megabytes.
bool has_non_ascii(const std::vector<uint8_t>& data) {
    size_t i = 0;
    uint64_t high = 0;
    for (; i + 8 <= data.size(); i += 8) {
        uint64_t v;
        std::memcpy(&v, data.data() + i, 8);
        high |= v;
    }
    for (; i < data.size(); ++i) high |= data[i];
    return (high & 0x8080808080808080ull) != 0;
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

namespace {

// The bytes of host file `path` as read this run, read again only when the
// file changed since; null when it does not read, with the reason in why.
Dos::Read* read_host_file(Machine& m, const std::string& path, std::string& why) {
    auto& read = m.dos.read;
    auto it =
        std::find_if(read.begin(), read.end(), [&](const Dos::Read& r) { return r.path == path; });
    Dos::Read fresh_entry{path, {}, nullptr, nullptr};
    Dos::Read& r = it != read.end() ? *it : fresh_entry;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    bool fresh = false;
    if (!read_regular_file_if_changed(path, DOS_MAX_FILE_BYTES, r.stamp, *bytes, fresh, &why)) {
        if (it != read.end()) read.erase(it);
        return nullptr;
    }
    if (fresh) {
        r.bytes = std::move(bytes);
        r.text = nullptr;
    }
    if (it != read.end()) return &*it;
    read.push_back(std::move(fresh_entry));
    return &read.back();
}

} // namespace

int16_t dos_open_file(Machine& m, const char* name, bool text) {
    if (!name || !*name) return -1;
    int slot = DOS_FIRST_HANDLE;
    while (slot < DOS_MAX_HANDLES && m.dos.handles[slot]) ++slot;
    if (slot == DOS_MAX_HANDLES) return -1; // too many open files

    auto f = std::make_unique<DosFile>();
    std::string path = name;
    std::string why;
    Dos::Read* host = nullptr;
    std::shared_ptr<const std::vector<uint8_t>> given_bytes;
    auto given = std::find_if(m.config.files.begin(), m.config.files.end(),
                              [&](const auto& e) { return e.first == name; });
    bool found = false;
    if (given == m.config.files.end()) {
        path = dos_host_path(name);
        found = (host = read_host_file(m, path, why)) != nullptr;
    } else if (given->second.size() > DOS_MAX_FILE_BYTES) {
        why = "Over " + std::to_string(DOS_MAX_FILE_BYTES) + " bytes";
    } else {
        given_bytes = std::make_shared<const std::vector<uint8_t>>(given->second.begin(),
                                                                   given->second.end());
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
        found = (host = read_host_file(m, path, why)) != nullptr;
        note_refused();
    }
    if (m.trace) record(m, std::string("dos open ") + name + (found ? "" : " failed"));
    if (!found && data_file) warn_missing(m, name, refused);
    if (!found && !data_file) m.dos.failed_open = std::string(name) + ": " + why;
    if (!found) return -1;
    f->bytes = host ? host->bytes : given_bytes;
    if (text && !data_file) {
        // A text stream of a UTF-8 file reads its Shift-JIS conversion, made
        // once for the bytes read.
        if (host && host->text) {
            f->bytes = host->text;
        } else {
            auto converted = f->bytes;
            if (has_non_ascii(*f->bytes)) {
                const auto& b = *f->bytes;
                std::string_view view(reinterpret_cast<const char*>(b.data()), b.size());
                if (text_is_utf8(view)) {
                    auto out = std::make_shared<std::vector<uint8_t>>(b);
                    convert_utf8(m, path, *out);
                    converted = std::move(out);
                }
            }
            if (host) host->text = converted;
            f->bytes = std::move(converted);
        }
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
    const std::vector<uint8_t>& data = *f.bytes;
    if (f.pos >= data.size()) return -1;
    uint8_t b = data[f.pos];
    if (!f.text) {
        ++f.pos;
        ++f.stream_bytes;
        return b;
    }
    if (b == DOS_EOF_BYTE) return -1; // and stays there
    ++f.stream_bytes;
    if (b == '\r' && f.pos + 1 < data.size() && data[f.pos + 1] == '\n') {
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
