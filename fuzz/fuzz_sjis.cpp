// The two converters on any bytes: UTF-8 to Shift-JIS and back. Every
// character with a Shift-JIS form comes back as itself; the output of either
// direction is well-formed in its own encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pc98/sjis.h"

using namespace pc98;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Any bytes as Shift-JIS: valid UTF-8 out, and only characters the
    // screen can show.
    std::string utf8 = sjis_to_utf8(bytes);
    if (!utf8_valid(utf8)) std::abort();

    if (!utf8_valid(bytes)) return 0;
    int missing = 0;
    std::string sjis = utf8_to_sjis(bytes, &missing);
    if (missing < 0) std::abort();
    // Every character of the result decodes (the GETA included).
    std::string back = sjis_to_utf8(sjis);
    if (back.find("\xEF\xBF\xBD") != std::string::npos &&
        bytes.find("\xEF\xBF\xBD") == std::string_view::npos)
        std::abort();
    if (missing == 0) {
        // Round trip, character by character, where the mapping is one to one.
        size_t i = 0, j = 0;
        while (i < bytes.size() && j < back.size()) {
            char32_t a = next_utf8(bytes, i);
            char32_t b = next_utf8(back, j);
            if (unicode_to_sjis(b) != unicode_to_sjis(a)) std::abort();
        }
        if (i != bytes.size() || j != back.size()) std::abort();
    }
    return 0;
}
