// Exact colour mapping, median cut and error diffusion for 16 colours.
#include "formats/image_quantise.h"

#include "host/words/words.h"
#include <algorithm>
#include <array>
#include <map>

namespace host {

// The palette is cleared first, so numbers the image does not use are black. A palette PNG keeps
// entries apart even when they round to the same level. Alpha is not looked at. When this returns
// false, index and palette may hold a partly built result.
bool map_exact(const PngImage& img, std::vector<uint8_t>& index, Palette16& palette,
               std::string& error) {
    palette = Palette16{};
    if (img.indexed && img.palette.size() <= 16) {
        index = img.index;
        for (size_t i = 0; i < img.palette.size(); i++) {
            palette.rgb[i][0] = to_level(img.palette[i].r);
            palette.rgb[i][1] = to_level(img.palette[i].g);
            palette.rgb[i][2] = to_level(img.palette[i].b);
        }
        return true;
    }
    std::map<uint16_t, uint8_t> seen;
    index.resize(img.rgba.size());
    for (size_t i = 0; i < img.rgba.size(); i++) {
        const Rgba& c = img.rgba[i];
        // One hex digit per component: 255, 136, 0 rounds to levels 15, 8, 0 and gives 0xF80.
        // Colours that round alike share a key and so a number.
        uint16_t key =
            static_cast<uint16_t>(to_level(c.r) << 8 | to_level(c.g) << 4 | to_level(c.b));
        auto it = seen.find(key);
        if (it == seen.end()) {
            // A seventeenth colour has turned up. The whole image is counted again so that the
            // message gives the full number, not just 17.
            if (seen.size() == 16) {
                size_t more = seen.size();
                std::map<uint16_t, int> all;
                for (const Rgba& d : img.rgba)
                    all[static_cast<uint16_t>(to_level(d.r) << 8 | to_level(d.g) << 4 |
                                              to_level(d.b))] = 1;
                more = all.size();
                error = host::trf("%s colours after rounding to 4 bits; the machine shows at "
                                  "most 16 (try --quantise)",
                                  {std::to_string(more)});
                return false;
            }
            // The size before the insertion is the next free number, 0 to 15, and also its palette
            // row.
            uint8_t n = static_cast<uint8_t>(seen.size());
            palette.rgb[n][0] = static_cast<uint8_t>(key >> 8);
            palette.rgb[n][1] = static_cast<uint8_t>(key >> 4 & 15);
            palette.rgb[n][2] = static_cast<uint8_t>(key & 15);
            it = seen.emplace(key, n).first;
        }
        index[i] = it->second;
    }
    return true;
}

// Compares in 8-bit values, with squared differences weighted 3, 4 and 2 for red, green and blue.
// On a tie the lower number wins. For 10, 0, 0 black is 300 away and level 1 red (17) is 147, so
// the red is taken. Unfilled black entries compete too.
uint8_t nearest_colour(const Palette16& palette, int r, int g, int b, int first) {
    int best = first;
    long best_d = -1;
    for (int i = first; i < 16; i++) {
        long dr = r - from_level(palette.rgb[i][0]);
        long dg = g - from_level(palette.rgb[i][1]);
        long db = b - from_level(palette.rgb[i][2]);
        long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (best_d < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return static_cast<uint8_t>(best);
}

namespace {

using Px = std::array<uint8_t, 3>;

// A group of pixels in the median cut. Repeated colours are kept, so a common colour weighs more
// in the median and the average.
struct Box {
    std::vector<Px> px;
    // Gives the component with the largest spread and puts that spread in range; the first wins a
    // tie. px must not be empty, as the iterators found are dereferenced.
    int widest_axis(int& range) const {
        int axis = 0;
        range = -1;
        for (int a = 0; a < 3; a++) {
            auto [lo, hi] = std::minmax_element(
                px.begin(), px.end(), [a](const Px& x, const Px& y) { return x[a] < y[a]; });
            int r = (*hi)[a] - (*lo)[a];
            if (r > range) {
                range = r;
                axis = a;
            }
        }
        return axis;
    }
};

} // namespace

void quantise(const PngImage& img, bool dither, std::vector<uint8_t>& index, Palette16& palette) {
    std::vector<Box> boxes(1);
    for (const Rgba& c : img.rgba) boxes[0].px.push_back({c.r, c.g, c.b});
    // Each turn splits one box in two, so there are at most 16. Fewer remain when no box holds two
    // different colours.
    while (boxes.size() < 16) {
        int pick = -1, pick_range = 0;
        for (size_t i = 0; i < boxes.size(); i++) {
            if (boxes[i].px.size() < 2) continue;
            int range;
            boxes[i].widest_axis(range);
            // pick_range starts at 0, so a box of one repeated colour is never picked, and pick
            // stays -1 when only such boxes are left.
            if (range > pick_range) {
                pick_range = range;
                pick = static_cast<int>(i);
            }
        }
        if (pick < 0) break;
        Box& b = boxes[static_cast<size_t>(pick)];
        int range;
        int axis = b.widest_axis(range);
        // The picked box has at least two pixels, so neither half is empty: five pixels part into
        // two and three.
        auto mid = b.px.begin() + static_cast<long>(b.px.size() / 2);
        // Only the parting around the middle matters, not a full sort. Equal values can fall on
        // both sides: 0, 0, 0, 9 becomes 0, 0 and 0, 9.
        std::nth_element(b.px.begin(), mid, b.px.end(),
                         [axis](const Px& x, const Px& y) { return x[axis] < y[axis]; });
        Box other;
        other.px.assign(mid, b.px.end());
        b.px.erase(mid, b.px.end());
        // b refers into boxes and may dangle once this has grown the vector, so it is not used
        // afterwards.
        boxes.push_back(std::move(other));
    }
    std::vector<Px> colours;
    for (const Box& b : boxes) {
        long sum[3] = {0, 0, 0};
        for (const Px& p : b.px)
            for (int a = 0; a < 3; a++) sum[a] += p[a];
        // An image without pixels leaves the first box empty; dividing by 1 then gives black.
        long n = std::max<long>(1, static_cast<long>(b.px.size()));
        colours.push_back({to_level(static_cast<uint8_t>(sum[0] / n)),
                           to_level(static_cast<uint8_t>(sum[1] / n)),
                           to_level(static_cast<uint8_t>(sum[2] / n))});
    }
    // Darkest first: a palette a person can read, and black stays colour 0.
    std::sort(colours.begin(), colours.end(), [](const Px& a, const Px& b) {
        return 3 * a[0] + 6 * a[1] + a[2] < 3 * b[0] + 6 * b[1] + b[2];
    });
    palette = Palette16{};
    for (size_t i = 0; i < colours.size(); i++)
        for (int a = 0; a < 3; a++) palette.rgb[i][a] = colours[i][static_cast<size_t>(a)];

    int w = img.width, h = img.height;
    index.assign(img.rgba.size(), 0);
    // Two rows of error sums, in sixteenths, for the current and the next line. Each has a spare
    // slot at both ends, so x - 1 and x + 1 need no edge test; what lands there is never read for
    // a pixel.
    std::vector<std::array<int, 3>> err(static_cast<size_t>(2 * (w + 2)), {0, 0, 0});
    auto cur = [&](int x) -> std::array<int, 3>& { return err[static_cast<size_t>(x + 1)]; };
    auto nxt = [&](int x) -> std::array<int, 3>& {
        return err[static_cast<size_t>(w + 2 + x + 1)];
    };
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const Rgba& c = img.rgba[static_cast<size_t>(y * w + x)];
            int want[3] = {c.r + cur(x)[0] / 16, c.g + cur(x)[1] / 16, c.b + cur(x)[2] / 16};
            // Clamping before the error is measured keeps overshoot from piling up along a row.
            for (int& v : want) v = std::clamp(v, 0, 255);
            uint8_t k = nearest_colour(palette, want[0], want[1], want[2]);
            index[static_cast<size_t>(y * w + x)] = k;
            if (!dither) continue;
            for (int a = 0; a < 3; a++) {
                // If 100 is wanted and level 6 (102) chosen, e is -2: -14, -6, -10 and -2 are
                // passed on, together 16 times e.
                int e = want[a] - from_level(palette.rgb[k][a]);
                cur(x + 1)[a] += 7 * e;
                nxt(x - 1)[a] += 3 * e;
                nxt(x)[a] += 5 * e;
                nxt(x + 1)[a] += e;
            }
        }
        // The next line's sums move up and their row is zeroed for the line after, spare slots
        // included.
        for (int x = -1; x <= w; x++) {
            cur(x) = nxt(x);
            nxt(x) = {0, 0, 0};
        }
    }
}

} // namespace host
