// The command line the content converters share: options, then IN and OUT.
#pragma once
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

struct ToolOption {
    const char* name;
    bool takes_value;
    // Takes the value (nullptr for a flag); false when the value is bad,
    // after saying why.
    std::function<bool(const char* value)> set;
};

// -1 to go on, else the exit status: 0 after --help, 2 for a bad command line.
inline int parse_tool_args(int argc, char** argv, const char* tool, const char* usage,
                           std::initializer_list<ToolOption> options, std::string& in,
                           std::string& out) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (!a.empty() && a[0] == '-') {
            const ToolOption* known = nullptr;
            for (const ToolOption& o : options)
                if (a == o.name) known = &o;
            if (!known || (known->takes_value && i + 1 >= argc)) {
                std::fprintf(stderr, "%s: %s %s\n%s", tool,
                             known ? "missing value for" : "unknown option", a.c_str(), usage);
                return 2;
            }
            if (!known->set(known->takes_value ? argv[++i] : nullptr)) return 2;
        } else if (in.empty()) {
            in = a;
        } else if (out.empty()) {
            out = a;
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (out.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    return -1;
}
