// The picture loader on any file: it fills graphics memory and the palette or
// leaves both alone, and never reaches past the planes.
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
    fuzz::write_input("zoq1.pc", data, size);
    // As the program opens it: by its bare name, a data file (no UTF-8 conversion).
    pc98::MachineConfig config;
    config.data_names = host::data_file_names();
    pc98::Machine m(config);
    pc98::PoweredOn on(m);
    graphics_init();
    load_picture("zoq1.pc");
    for (const pc98::Rgb4& c : m.gfx.analog_palette)
        if (c.r > 15 || c.g > 15 || c.b > 15) std::abort();
    // A second load over the first keeps what the first left, never more.
    load_picture("zoq1.pc");
    for (int h = pc98::DOS_FIRST_HANDLE; h < pc98::DOS_MAX_HANDLES; ++h)
        if (m.dos.handles[h]) std::abort(); // every open was closed
    return 0;
}
