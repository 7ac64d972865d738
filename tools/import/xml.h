// A reader of the XML office programs write, one piece at a time: element
// starts with their attributes, ends, and text with its references
// resolved. No DTD is read, so no entity of the file's own is expanded.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sheet {

struct XmlReader {
    enum Kind { start, end, text, done, bad };
    explicit XmlReader(std::string_view document) : xml(document) {}
    std::string_view xml;
    size_t at = 0;

    Kind kind = done;
    std::string name; // of the element started or ended, its prefix kept
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string content; // the text
    bool empty = false;  // start of an element written <x/>: its end follows

    Kind next();
    // The attribute's value by its local name (after any prefix), or null.
    const std::string* attribute(std::string_view local) const;
};

// A name without its namespace prefix: "table:table-cell" is "table-cell".
std::string_view local_name(std::string_view name);

} // namespace sheet
