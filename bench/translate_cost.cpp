// What the console's translation adds to a printf: the answer clock's pass,
// the label and ten blocks as print_timer_bar prints them, timed on a
// machine with no language and with English. Real nanoseconds per pass.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pc98/catalogue.h"
#include "pc98/machine.h"
#include "platform.h"

namespace {

double pass_ns(const char* language, int passes) {
    pc98::Machine m;
    pc98::PoweredOn on(m);
    pc98::set_language(m, language);
    auto t0 = std::chrono::steady_clock::now();
    for (int p = 0; p < passes; ++p) {
        pc::printf("\x1b[20;21H\x1b[31m 残り ");
        for (int i = 0; i < 7; ++i) pc::printf("■");
        pc::printf("\x1b[37m");
        for (int i = 0; i < 3; ++i) pc::printf("■");
    }
    double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    return ns / passes;
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::stoi(argv[1]) : 7;
    if (runs < 1) runs = 1;
    constexpr int PASSES = 20'000;
    for (const char* language : {"", "en"}) {
        std::vector<double> ns;
        for (int r = 0; r < runs; ++r) ns.push_back(pass_ns(language, PASSES));
        std::sort(ns.begin(), ns.end());
        std::printf("timer pass, language '%s': %.0f ns (median of %d x %d passes)\n", language,
                    ns[ns.size() / 2], runs, PASSES);
    }
}
