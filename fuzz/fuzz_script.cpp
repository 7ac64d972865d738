// The headless key script parser: any text is either a script or one error
// with a line number inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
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
        runner::Script script;
        auto held = script.load(std::string(text));
        if (!held || held->line != error->line || !script.done()) std::abort();
        return 0;
    }
    for (const runner::Step& s : steps) {
        if (s.line < 1 || s.line > lines) std::abort();
        if (s.ns > runner::SCRIPT_LIMIT_MS * runner::NS_PER_MS) std::abort();
        if (s.kind == runner::StepKind::snap && !runner::valid_snapshot_name(s.text)) std::abort();
    }
    // A run reads the script a line at a time: the same steps, in order.
    runner::Script script;
    if (script.load(std::string(text))) std::abort();
    std::vector<runner::Step> held;
    while (script.next(held)) {
    }
    if (held.size() != steps.size()) std::abort();
    for (size_t i = 0; i < held.size(); ++i)
        if (held[i].kind != steps[i].kind || held[i].ns != steps[i].ns ||
            held[i].scan != steps[i].scan || held[i].text != steps[i].text ||
            held[i].line != steps[i].line)
            std::abort();
    return 0;
}
