// Writes keys-data.js for the page, a module: the key table, the rows of the
// keys page, the pads' default map, the host keys and the volume scale, all
// from the tables the window uses, so the page cannot say or do otherwise;
// and the kinds of event the page host takes.
//   zoq_keys_data OUT.js
#include <cstdio>
#include <string>
#include <string_view>

#include "host/core/help.h"
#include "host/core/keytable.h"
#include "host/io/output_file.h"
#include "host/render/audio.h"
#include "host/setup/bindings.h"
#include "host/setup/options.h"
#include "host/web/page_events.h"
#include "pc98/scancodes.h"

namespace {

using namespace host;

std::string quoted(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string names(const KeyList& k) {
    std::string out = "[";
    for (int i = 0; i < k.count; ++i)
        out += (i ? ", " : "") + quoted(pc98::key_name(k.scan[i]).value_or("?"));
    return out + "]";
}

// The host keys the key table leaves out have codes too.
std::string_view code_of(uint16_t usage) {
    switch (usage) {
    case HID_F11: return "F11";
    case HID_F12: return "F12";
    case HID_PAUSE: return "Pause";
    default: return key_code_of(usage);
    }
}

std::string data() {
    std::string js =
        "// Made by the build from zoq's own key tables (src/host/web/keys_data.cpp).\n"
        "export default {\n";
    js += "  title: " + quoted(HELP_TITLE) + ",\n";
    // What each row stands for, and the PC-98 keys the program takes for it.
    js += "  rows: [\n";
    for (const HelpRow& r : HELP_ROWS) {
        KeyList k = one_key(r.scan[0]);
        if (r.scan[1] != HELP_NO_SECOND) k.scan[k.count++] = r.scan[1];
        js += "    { what: " + quoted(r.what) + ", keys: " + names(k) + " },\n";
    }
    // A browser's KeyboardEvent.code to the PC-98 keys it presses.
    js += "  ],\n  table: {\n";
    for (uint16_t u = 0; u < 0x100; ++u) {
        const std::string_view code = key_code_of(u);
        if (code.empty() || window_key(u, false, false) != WindowKey::none) continue;
        js += "    " + std::string(code) + ": " + names(pc98_keys_for(u)) + ",\n";
    }
    js += "  },\n  keyNames: [";
    for (const pc98::KeyName& k : pc98::KEY_NAMES) js += quoted(k.name) + ", ";
    js += "],\n  padButtons: [";
    for (std::string_view b : PAD_BUTTON_NAMES) js += quoted(b) + ", ";
    js += "],\n  pads: [\n";
    const PadMap pads = default_pad_map();
    for (const auto& pad : pads) {
        js += "    {";
        for (int b = 0; b < PAD_BUTTONS; ++b)
            if (pad[b].count)
                js += " " + std::string(PAD_BUTTON_NAMES[b]) + ": " + names(pad[b]) + ",";
        js += " },\n";
    }
    js += "  ],\n  stick: { pushed: " + std::to_string(STICK_PUSHED / 32768.0) +
          ", back: " + std::to_string(STICK_BACK / 32768.0) + " },\n";
    // The host's own keys; what the page does with each is its own.
    const char* what[] = {"none",  "help", "fullscreen",  "screenshot",
                          "pause", "mute", "volume_down", "volume_up"};
    js += "  hostKeys: [\n";
    for (const HostKey& k : HOST_KEYS)
        js += "    { code: " + quoted(code_of(k.usage)) +
              ", shift: " + (k.shift ? "true" : "false") + ", alt: " + (k.alt ? "true" : "false") +
              ", what: " + quoted(what[static_cast<int>(k.what)]) + ", label: " + quoted(k.label) +
              " },\n";
    js += "  ],\n";
    const Options defaults;
    js += "  volume: { initial: " + std::to_string(defaults.volume) +
          ", max: " + std::to_string(VOLUME_MAX) + ", step: " + std::to_string(VOLUME_STEP) +
          ", level: [";
    for (int v = 0; v <= VOLUME_MAX; ++v) {
        char n[32];
        std::snprintf(n, sizeof n, "%.6g", beeper_level(v));
        js += std::string(v ? ", " : "") + n;
    }
    js += "] },\n";
    js += "  events: {";
    for (const PageEventName& e : PAGE_EVENTS)
        js += " " + std::string(e.name) + ": " + std::to_string(static_cast<int>(e.kind)) + ",";
    js += " },\n};\n";
    return js;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zoq_keys_data OUT.js\n", stderr);
        return 2;
    }
    std::string why;
    if (!write_whole_file(argv[1], data(), FileIds{}, why)) {
        std::fprintf(stderr, "zoq_keys_data: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return 0;
}
