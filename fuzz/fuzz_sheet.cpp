// The sprite sheet loader on any file: sprites are built on the planes and
// captured, and every file it opens is closed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graphics/graphics.h"
#include "pc98/machine.h"
#include "temp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz::write_input("zoq.ep", data, size);
    pc98::Machine m;
    pc98::set_current_machine(&m);
    load_sprite_sheet(path.c_str());
    for (int h = pc98::DOS_FIRST_HANDLE; h < pc98::DOS_MAX_HANDLES; ++h)
        if (m.dos.handles[h]) std::abort();
    pc98::set_current_machine(nullptr);
    return 0;
}
