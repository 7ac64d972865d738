// Stand-in until the shared key table lands.
#include "host/web/page_keys.h"

#include "pc98/scancodes.h"

namespace host {

// Searches a fixed table row by row and returns the one or two keys found; a usage with no row
// comes back with count 0.
PageKeys page_keys_for(int usage) {
    using pc98::scan_code;
    struct E {
        int usage;
        uint8_t a, b;
    };
    // Marks a row without a second key; zero would not do, being the scan code of ESC.
    static constexpr uint8_t N = 0xFF;
    static constexpr E T[] = {
        {0x29, scan_code("ESC"), N},
        {0x28, scan_code("RETURN"), N},
        {0x2C, scan_code("SPACE"), N},
        {0x52, scan_code("UP"), N},
        {0x51, scan_code("DOWN"), N},
        {0x50, scan_code("LEFT"), N},
        {0x4F, scan_code("RIGHT"), N},
        {0x1D, scan_code("Z"), N},
        {0x1B, scan_code("X"), N},
        {0x06, scan_code("C"), N},
        {0x10, scan_code("M"), scan_code("KP1")},
        {0x36, scan_code("COMMA"), scan_code("KP2")},
        {0x37, scan_code("PERIOD"), scan_code("KP3")},
        {0x59, scan_code("KP1"), N},
        {0x5A, scan_code("KP2"), N},
        {0x5B, scan_code("KP3"), N},
    };
    PageKeys k;
    // The loop runs on after a match, so each usage must keep to one row: 0x10 already fills both
    // places of scan, with M and KP1.
    for (const E& e : T)
        if (e.usage == usage) {
            k.scan[k.count++] = e.a;
            if (e.b != N) k.scan[k.count++] = e.b;
        }
    return k;
}

} // namespace host
