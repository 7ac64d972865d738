// Messages and text for the user on the host's standard streams. Plain
// stdio, not iostreams: the web build would otherwise carry their locale
// machinery (some 50 KB of compressed WebAssembly) for a few lines of text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace host {

void write_stdout(std::string_view text); // and flush: it may precede a long run
void write_stderr(std::string_view text);
// The errno of the first write to standard output that failed, or 0.
int stdout_error();

// For the fuzz targets: each write_stderr's text is kept in *into, one entry
// a call, instead of written; nullptr writes again.
void capture_stderr(std::vector<std::string>* into);

} // namespace host
