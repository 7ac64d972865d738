/*
 * Chooses a machine's catalogue by language code, then swaps each format string for its
 * translation, or leaves it as it is when there is none. set_language sizes the first-use flags
 * that translate indexes by entry, so catalogue and flags must change together.
 */
#include "pc98/catalogue.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pc98/format_spelling.h"
#include "pc98/machine.h"

namespace pc98 {

// Written at build time from po/*.po (po/CMakeLists.txt).
extern const Catalogue BUILT_IN_CATALOGUES[];
extern const size_t BUILT_IN_CATALOGUE_COUNT;

std::span<const Catalogue> catalogues() {
    return {BUILT_IN_CATALOGUES, BUILT_IN_CATALOGUE_COUNT};
}

const Catalogue* find_catalogue(std::string_view language) {
    for (const Catalogue& c : catalogues())
        if (language == c.language) return &c;
    return nullptr;
}

bool language_known(std::string_view language) {
    return language.empty() || language == "ja" || find_catalogue(language);
}

std::string language_list() {
    std::string list = "ja";
    for (const Catalogue& c : catalogues()) list += std::string(", ") + c.language;
    return list;
}

long catalogue_index(const Catalogue& c, const char* original) {
    // Binary search over [lo, hi), which relies on the entries being in strcmp order; out of
    // order, strings that are present could be missed.
    size_t lo = 0, hi = c.count;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int order = std::strcmp(c.entries[mid].original, original);
        if (order == 0) return static_cast<long>(mid);
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

bool set_language(Machine& m, std::string_view language) {
    if (!language_known(language)) return false;
    // Null for "ja" and "", which makes translate hand back the original.
    m.catalogue = find_catalogue(language);
    m.translated.assign(m.catalogue ? m.catalogue->count : 0, false);
    return true;
}

const char* translate(Machine& m, const char* original) {
    if (!m.catalogue) return original;
    long i = catalogue_index(*m.catalogue, original);
    if (i < 0) return original;
    auto at = static_cast<size_t>(i);
    if (!m.translated[at]) {
        // Set even with tracing off, so an entry first used then stays unrecorded if tracing
        // starts later.
        m.translated[at] = true;
        if (m.trace) record(m, "translate " + spell_format(original));
    }
    return m.catalogue->entries[at].translation;
}

} // namespace pc98
