/*
 * Turns the names of PC-98 keys and pad buttons into scan codes and indexes, and fills the pad
 * table that holds until settings replace parts of it. The settings reader calls the two parsers
 * for each key or pad line and stores what they return. Both answer a bad name with an empty
 * optional, and parse_key_list also gives a translated reason.
 */
#include "host/setup/bindings.h"

#include "host/io/text_escape.h"
#include "host/words/words.h"
#include "pc98/scancodes.h"

namespace host {

std::optional<KeyList> parse_key_list(std::string_view text, std::string& error) {
    KeyList out;
    size_t i = 0;
    bool none = false;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = text.find_first_of(" \t", i);
        if (end == std::string_view::npos) end = text.size();
        // A "none" only raises a flag here, so its clash with a key is judged after the loop,
        // whichever came first.
        const std::string_view name = text.substr(i, end - i);
        i = end;
        if (name == "none") {
            none = true;
            continue;
        }
        const std::optional<uint8_t> scan = pc98::scan_code_by_name(name);
        if (!scan) {
            error = trf("no PC-98 key named '%s'", {escape_text(name)});
            return std::nullopt;
        }
        // Checked before the write below, which would otherwise run past the two-element array.
        if (out.count == static_cast<int>(out.scan.size())) {
            error = tr("at most two PC-98 keys");
            return std::nullopt;
        }
        out.scan[out.count++] = *scan;
    }
    // Exactly one of the two must hold: "none Z" has both and blank text has neither, and both are
    // refused.
    if (none == (out.count > 0)) {
        error = none ? tr("'none' stands alone") : tr("a PC-98 key name, or none");
        return std::nullopt;
    }
    return out;
}

std::optional<PadButton> pad_button_by_name(std::string_view name) {
    for (int i = 0; i < PAD_BUTTONS; ++i)
        if (PAD_BUTTON_NAMES[i] == name) return static_cast<PadButton>(i);
    return std::nullopt;
}

PadMap default_pad_map() {
    PadMap m{};
    const uint8_t answers[PADS][3] = {{pc98::SCAN_Z, pc98::SCAN_X, pc98::SCAN_C},
                                      {pc98::SCAN_KP1, pc98::SCAN_KP2, pc98::SCAN_KP3}};
    for (int p = 0; p < PADS; ++p) {
        // Buttons not set below keep a count of 0 and press nothing.
        auto& b = m[p];
        b[static_cast<int>(PadButton::x)] = one_key(answers[p][0]);
        b[static_cast<int>(PadButton::a)] = one_key(answers[p][1]);
        b[static_cast<int>(PadButton::b)] = one_key(answers[p][2]);
        b[static_cast<int>(PadButton::dpup)] = one_key(pc98::SCAN_UP);
        b[static_cast<int>(PadButton::dpdown)] = one_key(pc98::SCAN_DOWN);
        b[static_cast<int>(PadButton::dpleft)] = one_key(pc98::SCAN_LEFT);
        b[static_cast<int>(PadButton::dpright)] = one_key(pc98::SCAN_RIGHT);
        b[static_cast<int>(PadButton::start)] = one_key(pc98::SCAN_RETURN);
        b[static_cast<int>(PadButton::back)] = one_key(pc98::SCAN_ESC);
    }
    return m;
}

} // namespace host
