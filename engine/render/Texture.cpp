/*
 * Finds textures by resource name, decodes PNG files and reads pixels back from the graphics
 * device. Texture::Find keeps what it makes in a process-wide cache and tries a picture before a
 * render texture description. A Texture2D loaded from a file can give up its pixels for upload and
 * decode that file again when they are next read. An edit clears sourceFile, after which the
 * pixels in memory are the only copy. Images store the top row first while the pixel methods count
 * y from the bottom, so these methods flip rows.
 */
#include "engine/render/Texture.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/detail/GlDevice.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

// The one place the PNG reader is compiled; static so no other user of it can clash.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

constexpr int kMaxSide = 16384;

// Clamping first keeps values outside 0 to 1 from wrapping around in the byte. 0.5 gives 127.5,
// which rounds to 128.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

std::map<std::string, std::shared_ptr<Texture>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache;
    return cache;
}

std::shared_ptr<Texture> LoadRenderTexture(const std::filesystem::path& file, const std::string& label) {
    Result<nlohmann::json> read = ReadJsonFile(file, label);
    if (!read) {
        Log::Error("{}", read.error());
        return nullptr;
    }
    const nlohmann::json& doc = read.value();
    if (!doc.is_object()) {
        Log::Error("{}: not a JSON object", label);
        return nullptr;
    }
    // These defaults stay for a key that is absent or rejected; one bad value is logged and the
    // rest of the file still counts.
    int size[3] = {256, 256, 24};
    const char* keys[3] = {"width", "height", "depth"};
    for (int i = 0; i < 3; ++i) {
        auto it = doc.find(keys[i]);
        if (it == doc.end()) {
            continue;
        }
        // Only depth may be 0. The test runs on long long, before narrowing to int, so a huge
        // number is rejected rather than cut to one that fits.
        if (!it->is_number_integer() || it->get<long long>() < (i == 2 ? 0 : 1) ||
            it->get<long long>() > kMaxSide) {
            Log::Error("{}: {}: expected a whole number from {} to {}", label, keys[i], i == 2 ? 0 : 1,
                       kMaxSide);
            continue;
        }
        size[i] = it->get<int>();
    }
    RenderTextureFormat format = RenderTextureFormat::Rgba8;
    if (auto it = doc.find("format"); it != doc.end()) {
        if (it->is_string() && it->get<std::string>() == "R8") {
            format = RenderTextureFormat::Red8;
        } else if (!it->is_string() || it->get<std::string>() != "RGBA8") {
            Log::Error("{}: format: expected \"RGBA8\" or \"R8\"; RGBA8 is used", label);
        }
    }
    auto rt = std::make_shared<RenderTexture>(size[0], size[1], size[2], format);
    return rt;
}

// A plain name, or plain folder names and a plain name joined by '/' ("ui/coin").
bool IsPlainResourcePath(std::string_view name) {
    if (name.empty() || name.size() > 128) {
        return false;
    }
    size_t start = 0;
    while (true) {
        const size_t slash = name.find('/', start);
        // In the last part slash is npos, and substr cuts the huge count that results to the end
        // of the name. "ui/coin" is checked as "ui", then as "coin".
        if (!IsPlainFileName(name.substr(start, slash - start), 128)) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

} // namespace

std::shared_ptr<Texture> Texture::Find(std::string_view name) {
    auto& cache = Cache();
    // The cache can be asked before the name is checked, because Find and Keep store only names
    // that passed.
    if (auto it = cache.find(name); it != cache.end()) {
        return it->second;
    }
    std::shared_ptr<Texture> made;
    const std::string key(name);
    if (!IsPlainResourcePath(key)) {
        Log::Error("Texture \"{}\": not a plain resource name", key);
        return nullptr;
    }
    // Authored pictures, else the ones tools/texgen draws at build time.
    const Result<std::filesystem::path> png = Paths::Find("textures", key + ".png");
    const auto rtFile = Paths::AssetsDir() / "rendertextures" / (key + ".json");
    // With an error code, exists returns false instead of throwing when the path cannot be
    // examined.
    std::error_code ec;
    // A picture that exists but does not decode ends the search; it does not fall through to a
    // render texture of the same name.
    if (png) {
        auto loaded = Texture2D::LoadPng(png.value());
        if (!loaded) {
            Log::Error("{}", loaded.error());
            return nullptr;
        }
        made = loaded.value();
    } else if (std::filesystem::exists(rtFile, ec)) {
        made = LoadRenderTexture(rtFile, "rendertextures/" + key + ".json");
    } else {
        Log::Error("Texture \"{}\": neither textures/{}.png nor rendertextures/{}.json exists ({})", key, key,
                   key, png.error());
        return nullptr;
    }
    if (made) {
        // Replaces the bare file stem LoadPng set, so the name reads "ui/coin" rather than "coin".
        made->name = key;
        cache.emplace(key, made);
    }
    return made;
}

// Puts a texture under a name so that Find returns it without looking at files. It also renames
// the texture and replaces an earlier entry, whose other holders keep the old one.
bool Texture::Keep(std::string_view name, std::shared_ptr<Texture> texture) {
    const std::string key(name);
    if (!texture || !IsPlainResourcePath(key)) {
        Log::Error("Texture \"{}\": only a texture under a plain resource name can be kept", key);
        return false;
    }
    texture->name = key;
    Cache().insert_or_assign(key, std::move(texture));
    return true;
}

void Texture::ResetCache() {
    Cache().clear();
}

Texture2D::Texture2D(int width, int height) : Texture(width, height), pixels(width, height) {
    std::fill(pixels.Pixels().begin(), pixels.Pixels().end(), uint8_t{255});
    // The size comes from the image actually made, since GetPixel and SetPixel flip rows by h.
    w = pixels.Width();
    h = pixels.Height();
}

Texture2D::Texture2D(Image image) : Texture(image.Width(), image.Height()), pixels(std::move(image)) {}

namespace {

Result<Image> DecodePng(const std::filesystem::path& file) {
    Result<std::string> read = ReadFile(file);
    if (!read) {
        return Error(read.error());
    }
    const std::string& bytes = read.value();
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA whatever the file holds; n only receives the file's own channel
    // count.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!data) {
        return Error(fmt::format("{}: not a PNG picture ({})", file.string(), stbi_failure_reason()));
    }
    // The casts come before the product, which for 16384 by 16384 pixels would be too large for an
    // int once multiplied by 4. The bytes are copied because the decoder's buffer is freed next.
    std::vector<uint8_t> rgba(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    Image image(w, h, std::move(rgba));
    if (image.Empty()) {
        return Error(fmt::format("{}: the picture is empty or too large", file.string()));
    }
    return image;
}

} // namespace

Result<std::shared_ptr<Texture2D>> Texture2D::LoadPng(const std::filesystem::path& file) {
    Result<Image> image = DecodePng(file);
    if (!image) {
        return Error(image.error());
    }
    auto texture = std::make_shared<Texture2D>(std::move(image.value()));
    texture->name = file.stem().string();
    // Marks the pixels as replaceable: TakePixelsForUpload may move them out, and EnsurePixels
    // knows what to decode.
    texture->sourceFile = file;
    return texture;
}

// Brings back pixels that were given up for upload. It is const because reading through a const
// texture may need it.
void Texture2D::EnsurePixels() const {
    if (!pixels.Empty() || sourceFile.empty()) {
        return;
    }
    Result<Image> again = DecodePng(sourceFile);
    // The size must match, because w and h are already in use and are not changed here. Otherwise
    // white pixels of the old size stand in.
    if (again && again.value().Width() == w && again.value().Height() == h) {
        pixels = std::move(again.value());
        return;
    }
    Log::Error("Texture \"{}\": {}; it reads as opaque white", name,
               again ? fmt::format("{} changed size since it was loaded", sourceFile.string())
                     : again.error());
    // What is shown stays the fallback rather than reading a damaged file again.
    sourceFile.clear();
    pixels = Image(w, h);
    std::fill(pixels.Pixels().begin(), pixels.Pixels().end(), uint8_t{255});
}

const Image& Texture2D::image() const {
    EnsurePixels();
    return pixels;
}

// A texture without a source file returns a copy and keeps its own pixels. One with a file moves
// them out, so they are not held in memory twice.
Image Texture2D::TakePixelsForUpload() {
    if (sourceFile.empty()) {
        return pixels;
    }
    EnsurePixels();
    Image taken = std::move(pixels);
    // A moved-from image is not certain to be empty, and EnsurePixels relies on Empty() to see
    // that the pixels are gone.
    pixels = Image();
    return taken;
}

Color Texture2D::GetPixel(int x, int y) const {
    // With h 4, y 0 is the bottom row here and row 3 in the image.
    Image::Rgba p = image().GetPixel(x, h - 1 - y);
    return {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f};
}

void Texture2D::SetPixel(int x, int y, Color c) {
    // EnsurePixels must run while sourceFile is still set, or released pixels could not be
    // decoded. Clearing it afterwards keeps a later decode from undoing the edit.
    EnsurePixels();
    sourceFile.clear();
    pixels.SetPixel(x, h - 1 - y, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)});
}

void Texture2D::ReadPixels(Rect source, int destX, int destY) {
    EnsurePixels();
    sourceFile.clear();
    // Stays empty without a device, and the loop then writes transparent black over the whole
    // target area.
    Image from;
    if (auto* device = detail::GlDevice::Current()) {
        from = device->Read(RenderTexture::active);
    }
    // By rows: a photo of the whole map is a megapixel, which pixel by pixel took milliseconds.
    // What lies outside the source reads as transparent black; what falls outside this texture is
    // dropped.
    const int64_t sx = static_cast<int64_t>(source.x), sy = static_cast<int64_t>(source.y);
    const int64_t sw = static_cast<int64_t>(source.width), sh = static_cast<int64_t>(source.height);
    const int64_t toW = pixels.Width(), toH = pixels.Height();
    const int64_t fromW = from.Width(), fromH = from.Height();
    // x and y count from the rectangle's own corner, and the ranges keep what lands in this
    // texture. With destX -3, sw 10 and toW 5, x runs from 3 up to but not including 8, filling
    // columns 0 to 4.
    const int64_t x0 = std::max<int64_t>(0, -int64_t{destX});
    const int64_t x1 = std::min<int64_t>(sw, toW - destX);
    const int64_t y0 = std::max<int64_t>(0, -int64_t{destY});
    const int64_t y1 = std::min<int64_t>(sh, toH - destY);
    // The clamps below need x0 not to exceed x1. An empty row range needs no such test, as the
    // loop then does not run.
    if (x0 >= x1) {
        return;
    }
    // The part of each row that the source holds.
    const int64_t c0 = std::clamp<int64_t>(-sx, x0, x1);
    const int64_t c1 = std::clamp<int64_t>(fromW - sx, c0, x1);
    std::vector<uint8_t>& to = pixels.Pixels();
    const std::vector<uint8_t>& in = from.Pixels();
    // Byte offsets, so no pointer ever points before a row a negative destX starts left of.
    const auto at = [](int64_t offset) { return static_cast<std::ptrdiff_t>(offset * 4); };
    for (int64_t y = y0; y < y1; ++y) {
        // Flips y and includes destX, so a column number can be added directly. With toH 4, toW 8,
        // destX 2, destY 1 and y 0, this is 2 * 8 + 2 = 18.
        const int64_t row = (toH - 1 - (destY + y)) * toW + destX;
        const int64_t fy = sy + y;
        if (from.Empty() || fy < 0 || fy >= fromH) {
            std::fill(to.begin() + at(row + x0), to.begin() + at(row + x1), uint8_t{0});
            continue;
        }
        const int64_t fromRow = (fromH - 1 - fy) * fromW + sx;
        std::fill(to.begin() + at(row + x0), to.begin() + at(row + c0), uint8_t{0});
        std::copy(in.begin() + at(fromRow + c0), in.begin() + at(fromRow + c1), to.begin() + at(row + c0));
        std::fill(to.begin() + at(row + c1), to.begin() + at(row + x1), uint8_t{0});
    }
}

// Sizes out of range are clamped rather than refused: a width of 0 becomes 1, and negative depth
// bits become 0.
RenderTexture::RenderTexture(int width, int height, int depthBits, RenderTextureFormat format)
    : Texture(std::clamp(width, 1, kMaxSide), std::clamp(height, 1, kMaxSide)),
      depthBits(std::max(depthBits, 0)), pixelFormat(format) {}

Image RenderTexture::ReadPixels() const {
    if (auto* device = detail::GlDevice::Current()) {
        return device->Read(this);
    }
    // Without a device the image still has the texture's size.
    return Image(w, h);
}

} // namespace engine
