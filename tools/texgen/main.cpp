// quillory_texgen SOURCE OUTPUT_DIR: draws every picture that SOURCE (textures.json) describes into
// OUTPUT_DIR as PNG files, then writes textures.txt listing them (the build's stamp for the whole set).

#include "engine/core/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;

// Gives a colour only for an array of exactly four integers; a missing key and a malformed value
// both come back as nullopt, so callers report them alike.
std::optional<engine::Image::Rgba> ColorOf(const json& spec, const char* key) {
    const auto it = spec.find(key);
    if (it == spec.end() || !it->is_array() || it->size() != 4) {
        return std::nullopt;
    }
    uint8_t c[4];
    for (size_t i = 0; i < 4; ++i) {
        // The type is tested first because get<int> throws on values such as strings. A number
        // written as 255.0 is a float to the JSON library and is refused.
        if (!(*it)[i].is_number_integer() || (*it)[i].get<int>() < 0 || (*it)[i].get<int>() > 255) {
            return std::nullopt;
        }
        c[i] = static_cast<uint8_t>((*it)[i].get<int>());
    }
    return engine::Image::Rgba{c[0], c[1], c[2], c[3]};
}

// One mark of a badge: a polygon or a circle in badge units (-1..1, y up).
struct Mark {
    std::vector<std::pair<double, double>> points;
    double cx = 0, cy = 0, r = -1; // a circle when r > 0
    bool Inside(double x, double y) const {
        if (r > 0) {
            return std::hypot(x - cx, y - cy) <= r;
        }
        bool in = false;
        // Counts the edges crossed by a ray running from the point towards larger x; an odd count
        // means inside. j trails i and starts at the last point, so the closing edge is included.
        // With no points the loop does not run, so a circle whose r is zero or negative covers
        // nothing.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto [xi, yi] = points[i];
            const auto [xj, yj] = points[j];
            // An edge counts only if its ends lie on different sides of y. This skips horizontal
            // edges, so yj - yi is never zero here, and a corner shared by two edges is not
            // counted twice as the ray passes through. For a square from -0.5 to 0.5 and the point
            // (0, 0), the right edge toggles in and the left does not, leaving it true.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
                in = !in;
            }
        }
        return in;
    }
};

// The marks of a badge; an error names the first that is not a polygon of at least three points
// or a circle.
std::optional<std::vector<Mark>> MarksOf(const json& spec, std::string& error) {
    std::vector<Mark> marks;
    const auto it = spec.find("marks");
    if (it == spec.end() || !it->is_array()) {
        error = "marks must be a list of polygons and circles";
        return std::nullopt;
    }
    // An empty list is accepted and gives a plain disc. The first bad mark ends the whole read, so
    // no partial list is returned.
    for (const json& m : *it) {
        Mark mark;
        // contains comes before each lookup because indexing a const JSON object by a missing key
        // is undefined. The circle is tried first; an entry whose circle is malformed can still
        // pass as a polygon.
        if (m.is_object() && m.contains("circle") && m["circle"].is_array() && m["circle"].size() == 3 &&
            std::all_of(m["circle"].begin(), m["circle"].end(),
                        [](const json& v) { return v.is_number(); })) {
            mark.cx = m["circle"][0].get<double>();
            mark.cy = m["circle"][1].get<double>();
            mark.r = m["circle"][2].get<double>();
        } else if (m.is_object() && m.contains("polygon") && m["polygon"].is_array() &&
                   m["polygon"].size() >= 6 && m["polygon"].size() % 2 == 0 &&
                   std::all_of(m["polygon"].begin(), m["polygon"].end(),
                               [](const json& v) { return v.is_number(); })) {
            // The size is known to be even, so k + 1 is always a valid index.
            for (size_t k = 0; k < m["polygon"].size(); k += 2) {
                mark.points.emplace_back(m["polygon"][k].get<double>(), m["polygon"][k + 1].get<double>());
            }
        } else {
            error = "each mark must be {\"polygon\": [x, y, x, y, x, y, ...]} or {\"circle\": [x, y, r]}";
            return std::nullopt;
        }
        marks.push_back(std::move(mark));
    }
    return marks;
}

// Draws one picture; an error names what in its entry is wrong.
std::optional<engine::Image> Draw(const json& spec, std::string& error) {
    // A missing size reads as 0 and fails the range test below, before an image of that size is
    // made.
    const int width = spec.value("width", 0);
    const int height = spec.value("height", 0);
    if (width < 1 || height < 1 || width > 4096 || height > 4096) {
        error = "width and height must be whole numbers from 1 to 4096";
        return std::nullopt;
    }
    const std::string shape = spec.value("shape", "");
    engine::Image image(width, height);
    // Looks up a colour and records the error as a side effect. The branches look up all their
    // colours before testing them, so when several are bad the message names the last one.
    auto need = [&](const char* key) {
        auto c = ColorOf(spec, key);
        if (!c) {
            error = std::string(key) + " must be four whole numbers from 0 to 255";
        }
        return c;
    };
    if (shape == "fill") {
        auto color = need("color");
        if (!color) {
            return std::nullopt;
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.SetPixel(x, y, *color);
            }
        }
    } else if (shape == "halves") {
        auto left = need("left");
        auto right = need("right");
        if (!left || !right) {
            return std::nullopt;
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // With an odd width the right half gets the extra column: at width 5, columns 0
                // and 1 are left and 2 to 4 are right.
                image.SetPixel(x, y, x < width / 2 ? *left : *right);
            }
        }
    } else if (shape == "square") {
        auto background = need("background");
        auto color = need("color");
        // A missing share becomes -1, which the range test below turns into an error.
        const double share = spec.value("share", -1.0);
        if (!background || !color) {
            return std::nullopt;
        }
        if (!(share > 0.0 && share <= 1.0)) {
            error = "share must be a number above 0 and at most 1";
            return std::nullopt;
        }
        // Both sides scale by the same share, so the inner shape keeps the picture's proportions.
        // At width 64 and share 0.5, w is 32 and x0 is 16, filling columns 16 to 47. A share small
        // enough to round to 0 pixels leaves only background.
        const int w = static_cast<int>(std::lround(width * share));
        const int h = static_cast<int>(std::lround(height * share));
        const int x0 = (width - w) / 2;
        const int y0 = (height - h) / 2;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
                image.SetPixel(x, y, inside ? *color : *background);
            }
        }
    } else if (shape == "stripe") {
        auto background = need("background");
        auto color = need("color");
        const double share = spec.value("share", -1.0);
        if (!background || !color) {
            return std::nullopt;
        }
        if (!(share > 0.0 && share <= 1.0)) {
            error = "share must be a number above 0 and at most 1";
            return std::nullopt;
        }
        const int w = static_cast<int>(std::lround(width * share));
        // Integer division puts any odd leftover column on the right: width 5 with w = 2 leaves
        // one column on the left and two on the right.
        const int x0 = (width - w) / 2;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.SetPixel(x, y, x >= x0 && x < x0 + w ? *color : *background);
            }
        }
    } else if (shape == "disc") {
        auto background = need("background");
        auto color = need("color");
        const double radius = spec.value("radius", -1.0);
        if (!background || !color) {
            return std::nullopt;
        }
        if (!(radius > 0.0)) {
            error = "radius must be a positive number of pixels";
            return std::nullopt;
        }
        // The centre is in pixel edges, not pixel indices, which is why 0.5 is added to x and y
        // below to measure from each pixel's middle.
        const double cx = width * 0.5;
        const double cy = height * 0.5;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                // Gives a soft edge one pixel wide. With radius 10, a pixel centre at distance 9.5
                // is fully covered, at 10 half covered and at 10.5 not at all.
                double cover = std::clamp(radius - d + 0.5, 0.0, 1.0);
                auto mix = [&](uint8_t a, uint8_t b) {
                    // b - a is computed as int, so it may be negative without wrapping, and cover
                    // within 0..1 keeps the result between a and b.
                    return static_cast<uint8_t>(std::lround(a + (b - a) * cover));
                };
                image.SetPixel(x, y,
                               engine::Image::Rgba{mix(background->r, color->r), mix(background->g, color->g),
                                                   mix(background->b, color->b),
                                                   mix(background->a, color->a)});
            }
        }
    } else if (shape == "badge") {
        auto background = need("background");
        auto color = need("color");
        auto markColor = need("markColor");
        if (!background || !color || !markColor) {
            return std::nullopt;
        }
        auto marks = MarksOf(spec, error);
        if (!marks) {
            return std::nullopt;
        }
        // A disc of color with its marks in markColor, where an odd number of marks cover a point
        // (so a circle inside a circle leaves a hole); 4 x 4 samples a pixel smooth the edges.
        constexpr int kSamples = 4;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double disc = 0, mark = 0;
                for (int sy = 0; sy < kSamples; ++sy) {
                    for (int sx = 0; sx < kSamples; ++sx) {
                        // Maps the middle of each sample cell to -1..1 across the picture. Width
                        // and height are scaled separately, so in a picture that is not square the
                        // disc becomes an ellipse touching all four sides.
                        const double u = (x + (sx + 0.5) / kSamples) / width * 2 - 1;
                        // Rows run downwards while badge units run upwards, so v is flipped.
                        const double v = 1 - (y + (sy + 0.5) / kSamples) / height * 2;
                        // Samples outside the disc are dropped before the marks are tested, so
                        // marks are cut off at its rim.
                        if (std::hypot(u, v) > 1) {
                            continue;
                        }
                        disc += 1;
                        int covering = 0;
                        for (const Mark& m : *marks) {
                            covering += m.Inside(u, v) ? 1 : 0;
                        }
                        mark += covering % 2;
                    }
                }
                const double n = kSamples * kSamples;
                const double d = disc / n;
                // The share of marks is taken from the samples inside the disc, not from all 16,
                // so a mark reaching the rim keeps its full colour there. A pixel with no disc
                // samples would divide by zero, hence the test.
                const double k = disc > 0 ? mark / disc : 0;
                auto mix = [](uint8_t a, uint8_t b, double t) { return a + (b - a) * t; };
                // Blends mark over disc first, then that result over the background. With 8 of 16
                // samples in the disc and 4 of those marked, d and k are both 0.5; values of 0,
                // 100 and 200 for background, disc and mark give 150, then 75.
                auto channel = [&](uint8_t bg, uint8_t c, uint8_t mc) {
                    return static_cast<uint8_t>(
                        std::lround(mix(bg, static_cast<uint8_t>(std::lround(mix(c, mc, k))), d)));
                };
                image.SetPixel(x, y,
                               engine::Image::Rgba{channel(background->r, color->r, markColor->r),
                                                   channel(background->g, color->g, markColor->g),
                                                   channel(background->b, color->b, markColor->b),
                                                   channel(background->a, color->a, markColor->a)});
            }
        }
    } else {
        error = "shape must be fill, halves, square, stripe, disc or badge";
        return std::nullopt;
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillory_texgen SOURCE OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path source = argv[1];
    const std::filesystem::path out = argv[2];
    std::ifstream in(source);
    // With exceptions turned off, malformed text or a file that did not open gives a discarded
    // value instead of a throw. contains is false for anything but an object, so a top-level array
    // is refused by the same test.
    json doc = json::parse(in, nullptr, false);
    if (!in || doc.is_discarded() || !doc.contains("textures") || !doc["textures"].is_array()) {
        std::fprintf(stderr, "texgen: %s is not a JSON object with a \"textures\" list\n", source.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::string manifest;
    const json& list = doc["textures"];
    for (size_t i = 0; i < list.size(); ++i) {
        const json& spec = list[i];
        // An entry that is not an object gets an empty name here, so the test below refuses it
        // before Draw looks anything up in it.
        const std::string name = spec.is_object() ? spec.value("name", "") : "";
        // Slashes and dots are refused so that a name cannot bring in folders or an extension of
        // its own; .png is added when saving.
        if (name.empty() || name.find_first_of("/\\.") != std::string::npos) {
            std::fprintf(stderr, "texgen: %s: textures[%zu]: name must be a plain name\n", source.c_str(), i);
            return 1;
        }
        std::string error;
        auto image = Draw(spec, error);
        if (!image) {
            std::fprintf(stderr, "texgen: %s: textures[%zu] (%s): %s\n", source.c_str(), i, name.c_str(),
                         error.c_str());
            return 1;
        }
        // The first failure ends the run, leaving the pictures already saved in place.
        if (auto saved = image->SavePng(out / (name + ".png")); !saved) {
            std::fprintf(stderr, "texgen: %s\n", saved.error().c_str());
            return 1;
        }
        manifest += name + ".png\n";
    }
    // Reached only once every picture is saved, so a failed run does not touch the list. The
    // temporary stream closes at the end of this statement, before main returns.
    std::ofstream(out / "textures.txt") << manifest;
    return 0;
}
