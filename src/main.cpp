// zoq: the host's options first, then the program's own command line.
#include <exception>
#include <new>
#include <optional>

#include "host/headless/headless.h"
#include "host/io/terminal.h"
#include "host/io/text_escape.h"
#include "host/session/session.h"
#include "host/words/words.h"
#ifdef ZOQ_HAVE_SDL
#include "host/sdl/window.h"
#endif

namespace {

// Beside the runs' own statuses (2, 3, 4, 128 + N) and the program's (0, 255).
constexpr int STATUS_OUT_OF_MEMORY = 5;

int run(int argc, char** argv) {
    host::Options options;
    if (const std::optional<int> status = host::prepare_run(argc, argv, options)) return *status;
    if (options.headless) return host::run_headless(options);
#ifdef ZOQ_HAVE_SDL
    // The window host opens its window only when the program first draws,
    // so a start that ends in the usage message shows none.
    return host::run_window(options);
#else
    host::write_stderr(
        "zoq: " +
        std::string(host::tr("this build has no window (built without SDL2); use --headless")) +
        "\n");
    return host::STATUS_BAD_INPUT;
#endif
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // The outputs' hidden files went as the run unwound; this line
        // itself needs no memory.
        host::write_stderr("zoq: out of memory\n");
        return STATUS_OUT_OF_MEMORY;
    } catch (const std::exception& e) {
        host::write_stderr("zoq: " + host::escape_text(e.what()) + "\n");
        return 1;
    }
}
