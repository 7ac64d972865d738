/*
 * Builds the keys page by searching backwards: for a row's PC-98 scan codes it goes through the
 * HID usages and the buttons of plugged pads, and collects the names of those that press one of
 * them. Rebinds take precedence over the key table. The window's own keys follow as a second
 * block, grouped by action. With 12 rows, 7 window actions, a title and two blank lines the page
 * comes to 22 lines.
 */
#include "host/core/help.h"

#include <cctype>
#include <optional>

#include "host/core/keytable.h"
#include "host/words/words.h"
#include "pc98/scancodes.h"

namespace host {

namespace {

using namespace pc98;

constexpr size_t LABEL_COLUMNS = 26, COLUMNS = 80;

bool presses(const KeyList& k, const HelpRow& r) {
    for (int i = 0; i < k.count; ++i)
        if (k.scan[i] == r.scan[0] || (r.scan[1] != HELP_NO_SECOND && k.scan[i] == r.scan[1]))
            return true;
    return false;
}

std::string line(std::string_view what, const std::string& keys) {
    std::string l = "  " + std::string(what);
    // In cells, not bytes: the words may be Japanese.
    const int cells = text_cells(l);
    // The guard also keeps the unsigned subtraction from wrapping: a label of 26 cells or more
    // gets no padding.
    if (cells < static_cast<int>(LABEL_COLUMNS)) l.append(LABEL_COLUMNS - cells, ' ');
    l += keys;
    // Cut at a character's start: names may be UTF-8.
    size_t cut = l.size();
    while (cut > 0 && text_cells(std::string_view(l).substr(0, cut)) > static_cast<int>(COLUMNS)) {
        // l[cut] is the first byte dropped. While it is a UTF-8 continuation byte (10xxxxxx) the
        // cut lies inside a character, so a three-byte character at the end goes in one round.
        --cut;
        while (cut > 0 && (static_cast<unsigned char>(l[cut]) & 0xC0) == 0x80) --cut;
    }
    return l.substr(0, cut);
}

void add(std::string& keys, const std::string& key) {
    if (!keys.empty()) keys += ", ";
    // A key named by its punctuation ("," ".") is quoted, or the list misreads.
    const bool mark = key.size() == 1 && !std::isalnum(static_cast<unsigned char>(key[0]));
    keys += mark ? "'" + key + "'" : key;
}

} // namespace

// A label has its column less the indent and a space: the cells comments
// hold every translation to that (po/compile_words.cpp).
const std::array<HelpRow, 12> HELP_ROWS = {{
    // cells: 23
    {words_id("menu: up"), {SCAN_UP, SCAN_KP8}},
    // cells: 23
    {words_id("menu: down"), {SCAN_DOWN, SCAN_KP2}},
    // cells: 23
    {words_id("menu: fewer questions"), {SCAN_LEFT, SCAN_KP4}},
    // cells: 23
    {words_id("menu: more questions"), {SCAN_RIGHT, SCAN_KP6}},
    // cells: 23
    {words_id("choose, go on"), {SCAN_RETURN, SCAN_SPACE}},
    // cells: 23
    {words_id("leave, abandon a game"), {SCAN_ESC, HELP_NO_SECOND}},
    // cells: 23
    {words_id("player 1: answer 1"), {SCAN_Z, HELP_NO_SECOND}},
    // cells: 23
    {words_id("player 1: answer 2"), {SCAN_X, HELP_NO_SECOND}},
    // cells: 23
    {words_id("player 1: answer 3"), {SCAN_C, HELP_NO_SECOND}},
    // cells: 23
    {words_id("player 2: answer 1"), {SCAN_KP1, HELP_NO_SECOND}},
    // cells: 23
    {words_id("player 2: answer 2"), {SCAN_KP2, HELP_NO_SECOND}},
    // cells: 23
    {words_id("player 2: answer 3"), {SCAN_KP3, HELP_NO_SECOND}},
}};

std::vector<std::string> help_lines(const std::vector<std::pair<uint16_t, KeyList>>& bound,
                                    const PadMap& pads, const std::array<bool, PADS>& plugged,
                                    const KeyNamer& name) {
    std::array<std::optional<KeyList>, 0x100> rebound{};
    // A rebind replaces the table's keys for its usage outright, even with an empty list. The last
    // of several for one usage wins, and usages from 0x100 up are passed over because the array
    // has no slot for them.
    for (const auto& [usage, keys] : bound)
        if (usage < rebound.size()) rebound[usage] = keys;
    std::vector<std::string> out{std::string(tr(HELP_TITLE)), ""};
    for (const HelpRow& r : HELP_ROWS) {
        std::string keys;
        for (uint16_t u = 0; u < 0x100; ++u) {
            // Leaves out only the keys the window takes without a modifier, such as F1. Return and
            // slash stay, since the window wants Alt or Shift with them.
            if (window_key(u, false, false) != WindowKey::none) continue;
            if (presses(rebound[u] ? *rebound[u] : pc98_keys_for(u), r)) add(keys, name(u));
        }
        for (int p = 0; p < PADS; ++p)
            for (int b = 0; b < PAD_BUTTONS && plugged[p]; ++b)
                if (presses(pads[p][b], r))
                    add(keys, trf("pad %s %s", {std::to_string(p + 1), PAD_BUTTON_NAMES[b]}));
        out.push_back(line(tr(r.what), keys.empty() ? std::string(tr("(none)")) : keys));
    }
    out.emplace_back("");
    // An action is printed at its first entry, with its keys gathered from the whole table: full
    // screen stands at entries 3, 4 and 10 but gives one line.
    for (size_t i = 0; i < HOST_KEYS.size(); ++i) {
        const HostKey& k = HOST_KEYS[i];
        bool seen = false;
        for (size_t j = 0; j < i; ++j) seen = seen || HOST_KEYS[j].what == k.what;
        if (seen) continue;
        std::string keys;
        for (const HostKey& same : HOST_KEYS)
            if (same.what == k.what)
                add(keys, std::string(same.shift ? "Shift+" : "") + (same.alt ? "Alt+" : "") +
                              name(same.usage));
        out.push_back(line(std::string(tr("window: ")) + std::string(tr(k.label)), keys));
    }
    return out;
}

} // namespace host
