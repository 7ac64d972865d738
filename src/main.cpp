// zoq: the host's options first, then the program's own command line.
#include <exception>

#include "host/config.h"
#include "host/console_out.h"
#include "host/headless/headless.h"
#include "host/options.h"
#include "host/text_escape.h"
#ifdef ZOQ_HAVE_SDL
#include "host/sdl/window.h"
#endif

int main(int argc, char** argv) {
    host::Options options;
    switch (host::parse_options(argc, argv, options)) {
    case host::ParseResult::exit_ok: return 0;
    case host::ParseResult::exit_error: return 2;
    case host::ParseResult::run: break;
    }
    if (!host::load_config(options)) return 2;
    try {
        if (options.headless) return host::run_headless(options);
#ifdef ZOQ_HAVE_SDL
        // The window host opens its window only when the program first draws,
        // so a start that ends in the usage message shows none.
        return host::run_window(options);
#else
        host::write_stderr("zoq: this build has no window (built without SDL2); use --headless\n");
        return 2;
#endif
    } catch (const std::exception& e) {
        host::write_stderr("zoq: " + host::escape_text(e.what()) + "\n");
        return 1;
    }
}
