// The program's text in another language, as a translation patch gives it:
// the program prints its own strings, and the console's conversion point
// (pc::printf) prints the catalogue's translation of each format instead.
// The catalogues are built in from po/*.po at build time.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pc98 {

struct Machine;

struct CatalogueEntry {
    const char* original;    // the program's format string, escapes and conversions included
    const char* translation; // UTF-8, the same escapes and conversions
};

struct Catalogue {
    const char* language; // "en"
    const CatalogueEntry* entries;
    size_t count; // sorted by original, byte order
};

// The built-in catalogues; "ja", the program's own text, has none.
std::span<const Catalogue> catalogues();
const Catalogue* find_catalogue(std::string_view language);
// Is LANGUAGE "ja" or a built-in catalogue's?
bool language_known(std::string_view language);
// Those languages for a message: "ja, en".
std::string language_list();
// The index of ORIGINAL's entry, or -1.
long catalogue_index(const Catalogue& c, const char* original);

// The language of the program's text on M from now on: "ja" or "" is the
// program's own; false (and no change) for one that is not built in.
bool set_language(Machine& m, std::string_view language);
// The format the console prints for ORIGINAL on M: the translation, or
// ORIGINAL itself. The first use of each entry goes to the machine's record.
const char* translate(Machine& m, const char* original);

} // namespace pc98
