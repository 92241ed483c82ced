// quillory_uiart SOURCE OUTPUT_DIR [LIST...]: rasterises every SVG picture that SOURCE (uiart.json)
// and each further LIST (pictures drawn by other tools, their SVGs beside the list) name into
// OUTPUT_DIR/textures/ui/NAME.png at its size, then writes OUTPUT_DIR/ui/sprites.json, the sprite table
// the interface reads ("ui/NAME", or the entry's own `sprite` name, with its size and slicing
// borders). An entry's `colors` ({"#from": "#to"}) recolours its SVG first, so one drawing serves
// several looks. The table is written last, so it stands for the whole set.

#include "engine/core/Image.h"

#include <algorithm>
#include <cairo.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <librsvg/rsvg.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

namespace {

using nlohmann::json;

// A picture's name becomes a PNG file name, a texture key and, by default, the SVG's file name, so
// it is held to 1 to 64 ASCII letters, digits, _ and -. With no dot or slash allowed, "a/b" and
// ".." are refused and the PNG stays directly in textures/ui.
bool PlainName(const std::string& name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-')) {
            return false;
        }
    }
    return true;
}

// The picture at width x height, straight (not premultiplied) alpha; an error says what failed.
std::optional<engine::Image> Rasterise(const std::string& svg, int width, int height, std::string& error) {
    // The library allocates a GError only on failure and the caller must free it, so both failure
    // paths copy the message into `error` before g_error_free.
    GError* gerror = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerror);
    if (!handle) {
        error = gerror ? gerror->message : "cannot be read";
        if (gerror) {
            g_error_free(gerror);
        }
        return std::nullopt;
    }
    // A new image surface starts fully transparent, so whatever the drawing leaves uncovered ends
    // with alpha 0.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // The viewport is the whole surface, so the document is fitted to the requested size whatever
    // size the SVG itself declares.
    RsvgRectangle viewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
    // The context and the handle can go now, but the surface must live until its pixels have been
    // copied below.
    cairo_destroy(cr);
    g_object_unref(handle);
    std::optional<engine::Image> image;
    if (!drawn) {
        error = gerror ? gerror->message : "cannot be drawn";
        if (gerror) {
            g_error_free(gerror);
        }
    } else {
        // Cairo may still hold pending drawing, and the flush must come before the pixel memory is
        // read directly.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Rows are found by the stride, since Cairo may pad a row beyond width * 4 bytes.
        const int stride = cairo_image_surface_get_stride(surface);
        image.emplace(width, height);
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                // Cairo keeps premultiplied ARGB in a native 32-bit word.
                const uint32_t p = row[x];
                const uint32_t a = p >> 24;
                // Undoes the premultiplication, rounding to nearest: colour 64 at alpha 128 gives
                // (64 * 255 + 64) / 128 = 128. Alpha 0 has no colour to recover and would divide
                // by zero, so it gives 0; the cap keeps a colour above its alpha within a byte.
                auto straight = [a](uint32_t c) {
                    return static_cast<uint8_t>(a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a));
                };
                image->SetPixel(x, y,
                                {straight((p >> 16) & 0xff), straight((p >> 8) & 0xff), straight(p & 0xff),
                                 static_cast<uint8_t>(a)});
            }
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

// The SVG text with every `colors` key replaced by its value; false when the file cannot be read.
bool ReadSvg(const std::filesystem::path& file, const json& colors, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    // Replacement is plain, case-sensitive text search over the whole file. The keys come in
    // sorted order, each working on the result of the one before: with "#111" to "#222" and "#222"
    // to "#333", a "#111" ends as "#333".
    for (const auto& [from, to] : colors.items()) {
        // An empty key would match at every position and the loop below would not end.
        if (from.empty() || !to.is_string()) {
            continue;
        }
        const std::string value = to.get<std::string>();
        // The search resumes behind the inserted value, so a value that contains its own key, such
        // as "#fff" to "#ffffff", is not replaced again.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + value.size())) {
            text.replace(at, from.size(), value);
        }
    }
    return true;
}

// Rasterises every picture of one list, its SVGs in svgDir; 0 when all were drawn.
int DrawList(const std::filesystem::path& source, const std::filesystem::path& svgDir,
             const std::filesystem::path& out, json& sprites) {
    std::ifstream in(source);
    // The false turns parse exceptions off: bad JSON comes back as a discarded value and is
    // reported with the other malformed cases.
    json doc = json::parse(in, nullptr, false);
    if (!in || doc.is_discarded() || !doc.contains("pictures") || !doc["pictures"].is_array()) {
        std::fprintf(stderr, "uiart: %s is not a JSON object with a \"pictures\" list\n", source.c_str());
        return 1;
    }
    const json& list = doc["pictures"];
    for (size_t i = 0; i < list.size(); ++i) {
        const json& spec = list[i];
        const std::string name = spec.is_object() ? spec.value("name", "") : "";
        // Reports the list file, the entry's index and its name, because the name alone may be
        // empty or repeated.
        auto fail = [&](const std::string& what) {
            std::fprintf(stderr, "uiart: %s: pictures[%zu] (%s): %s\n", source.c_str(), i, name.c_str(),
                         what.c_str());
            return 1;
        };
        if (!PlainName(name)) {
            return fail("name must be a plain name of letters, digits, _ and -");
        }
        // A missing size becomes null, which fails the integer test before get<int> is reached.
        const json width = spec.value("width", json()), height = spec.value("height", json());
        if (!width.is_number_integer() || !height.is_number_integer() || width.get<int>() < 1 ||
            height.get<int>() < 1 || width.get<int>() > 2048 || height.get<int>() > 2048) {
            return fail("width and height must be whole numbers from 1 to 2048");
        }
        const int w = width.get<int>(), h = height.get<int>();
        json border = spec.value("border", json::array({0, 0, 0, 0}));
        bool borderOk = border.is_array() && border.size() == 4;
        // Even indices (left, right) are held to the width and odd ones (bottom, top) to the
        // height. Checking each alone first keeps the sums below small; those then catch a pair
        // that overlaps, such as left 20 and right 50 in a picture 64 wide.
        for (size_t k = 0; borderOk && k < 4; ++k) {
            borderOk = border[k].is_number_integer() && border[k].get<int>() >= 0 &&
                       border[k].get<int>() <= (k % 2 == 0 ? w : h);
        }
        if (!borderOk || border[0].get<int>() + border[2].get<int>() > w ||
            border[1].get<int>() + border[3].get<int>() > h) {
            return fail(
                "border must be four whole pixel counts (left, bottom, right, top) inside the picture");
        }
        // The table name may differ from the file name. A leading "ui/" is cut only for the check,
        // so "ui/button" is tested as "button" and stored whole.
        const json sprite = spec.value("sprite", json("ui/" + name));
        if (!sprite.is_string() || !PlainName(sprite.get<std::string>().substr(
                                       sprite.get<std::string>().rfind("ui/", 0) == 0 ? 3 : 0))) {
            return fail("sprite must be a plain name, optionally after \"ui/\"");
        }
        const json colors = spec.value("colors", json::object());
        if (!colors.is_object()) {
            return fail("colors must be an object of colour replacements");
        }
        const std::string svgName = spec.value("svg", name + ".svg");
        const auto svg = svgDir / svgName;
        std::string text;
        if (!ReadSvg(svg, colors, text)) {
            return fail(svg.string() + ": cannot be read");
        }
        std::string error;
        auto image = Rasterise(text, w, h, error);
        if (!image) {
            return fail(svg.string() + ": " + error);
        }
        if (auto saved = image->SavePng(out / "textures" / "ui" / (name + ".png")); !saved) {
            return fail(saved.error());
        }
        // The entry is added only once its PNG is saved. The texture key always follows the
        // picture's name, even when `sprite` gives the entry another one.
        sprites.push_back(
            {{"name", sprite}, {"texture", "ui/" + name}, {"size", {w, h}}, {"border", border}});
    }
    return 0;
}

} // namespace

// Exit codes are 2 for wrong usage, 1 when a list fails and 0 when the run reaches its end.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quillory_uiart SOURCE OUTPUT_DIR [LIST...]\n");
        return 2;
    }
    const std::filesystem::path source = argv[1];
    const std::filesystem::path out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out / "textures" / "ui", ec);
    std::filesystem::create_directories(out / "ui", ec);
    json sprites = json::array();
    // SOURCE keeps its drawings in an svg folder beside it, unlike the further lists, whose
    // drawings lie in the list's own folder. All lists append to the same array, in command line
    // order.
    if (int failed = DrawList(source, source.parent_path() / "svg", out, sprites)) {
        return failed;
    }
    for (int i = 3; i < argc; ++i) {
        const std::filesystem::path list = argv[i];
        if (int failed = DrawList(list, list.parent_path(), out, sprites)) {
            return failed;
        }
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(out / "ui" / "sprites.json") << json{{"sprites", sprites}}.dump(1) << "\n";
    return 0;
}
