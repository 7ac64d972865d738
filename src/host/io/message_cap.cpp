/*
 * Sorts messages into kinds by their wording and counts each kind in a map. A caller passes each
 * message to show, which lets the first few of a kind through. Once the messages are over, unshown
 * reads the counts and gives one summary line for each kind that went past the cap.
 */
#include "host/io/message_cap.h"

#include <algorithm>
#include <vector>

#include "host/words/words.h"

namespace host {

std::string message_kind(std::string_view text) {
    std::string kind;
    std::string word;
    char quote = 0;
    auto flush = [&] {
        // A word with a digit in it is a number or a name; Japanese, with no
        // spaces, loses only its digits.
        const bool ascii = std::all_of(word.begin(), word.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii) std::erase_if(word, [](char c) { return c >= '0' && c <= '9'; });
        if (!ascii || word.find_first_of("0123456789") == std::string::npos) kind += word;
        word.clear();
    };
    for (char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        word += c;
        if (c == ' ') flush();
    }
    flush();
    return kind;
}

std::string unshown_line(std::string_view prefix, int count, std::string_view noun, int line) {
    return std::string(prefix) + ": " +
           trf("%s more %s like the one on line %s, not shown",
               {std::to_string(count), tr(noun), std::to_string(line)}) +
           "\n";
}

bool MessageCap::show(int line, std::string_view message) {
    Kind& k = kinds_[message_kind(message)];
    // Held messages are counted too: after 8 of a kind, unshown reports 8 - 5 = 3 more.
    if (k.count++ == 0) k.first_line = line;
    return k.count <= SHOWN_PER_KIND;
}

std::string MessageCap::unshown(std::string_view prefix) const {
    std::vector<Kind> held;
    for (const auto& [words, k] : kinds_)
        if (k.count > SHOWN_PER_KIND) held.push_back(k);
    std::sort(held.begin(), held.end(),
              [](const Kind& a, const Kind& b) { return a.first_line < b.first_line; });
    std::string out;
    for (const Kind& k : held)
        out += unshown_line(prefix, k.count - SHOWN_PER_KIND, words_id("error(s)"), k.first_line);
    return out;
}

} // namespace host
