// The sprite sheet loader on any file: sprites are built on the planes and
// captured, and every file it opens is closed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graphics.h"
#include "host/session/session.h"
#include "pc98/machine.h"
#include "temp_file.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::absolute_inputs(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write_input("zoq.ep", data, size);
    // As the program opens it: by its bare name, a data file (no UTF-8 conversion).
    pc98::MachineConfig config;
    config.data_names = host::data_file_names();
    pc98::Machine m(config);
    pc98::PoweredOn on(m);
    load_sprite_sheet("zoq.ep");
    for (int h = pc98::DOS_FIRST_HANDLE; h < pc98::DOS_MAX_HANDLES; ++h)
        if (m.dos.handles[h]) std::abort();
    return 0;
}
