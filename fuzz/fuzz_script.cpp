// The headless key script parser: any text is either a script or one error
// with a line number inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/runner/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<runner::Step> steps;
    auto error = runner::parse_script(text, steps);
    int lines = 1;
    for (char ch : text)
        if (ch == '\n') ++lines;
    if (error) {
        if (error->line < 1 || error->line > lines) std::abort();
        return 0;
    }
    for (const runner::Step& s : steps) {
        if (s.line < 1 || s.line > lines) std::abort();
        if (s.ns > runner::SCRIPT_LIMIT_MS * runner::NS_PER_MS) std::abort();
        if (s.kind == runner::StepKind::snap && !runner::valid_snapshot_name(s.text)) std::abort();
    }
    return 0;
}
