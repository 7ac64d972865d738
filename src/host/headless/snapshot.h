// Snapshots of the screen: NAME.txt (the 25 text rows) and NAME.png (the frame).
#pragma once
#include <string>

#include "host/io/output_file.h"
#include "host/render/frame.h"
#include "pc98/machine.h"

namespace host {

// The 25 rows as UTF-8, one a line, each ended by a line feed.
std::string snapshot_text(const pc98::Console& c);

struct Snapshots {
    std::string dir = ".";
    bool enabled = true; // a run the host refused writes none
    const FileIds* inputs = nullptr;
    std::string font_path; // loaded at the first picture taken
    const Font* font = nullptr;

    // Writes DIR/NAME.txt and DIR/NAME.png, each whole or not at all; false
    // with a message when it fails.
    bool take(const pc98::Machine& m, const std::string& name, std::string& error);
};

} // namespace host
