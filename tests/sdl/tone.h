// The beeper as a test hears it: runs of sound between silences, each with
// the frequency its zero crossings give.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc98/costs.h"

namespace tone {

constexpr double FRAME_MS = 1000.0 * pc98::LINES_PER_FRAME / pc98::LINE_RATE_HZ;

struct Burst {
    size_t first, last; // samples, inclusive
    double hz;
    size_t longest_quiet; // inside the burst, in samples
};

// A burst ends at gap samples of silence.
inline std::vector<Burst> bursts(const std::vector<int16_t>& s, int rate, size_t gap) {
    std::vector<Burst> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == 0) ++i;
        if (i == s.size()) break;
        size_t last = i, j = i, quiet = 0, longest = 0;
        for (; j < s.size() && quiet < gap; ++j) {
            if (s[j] == 0) {
                ++quiet;
            } else {
                longest = std::max(longest, quiet);
                quiet = 0;
                last = j;
            }
        }
        int crossings = 0;
        size_t a = 0, b = 0;
        for (size_t k = i + 1; k <= last; ++k)
            if (s[k - 1] > 0 && s[k] <= 0) {
                if (!crossings) a = k;
                b = k;
                ++crossings;
            }
        const double hz = crossings > 1 ? (crossings - 1) * double(rate) / double(b - a) : 0;
        out.push_back({i, last, hz, longest});
        i = j;
    }
    return out;
}

} // namespace tone
