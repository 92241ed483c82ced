/*
 * Holds pixels as one tightly packed RGBA array and encodes them as PNG. Both sized constructors
 * leave the image empty, with width and height 0, when their arguments don't fit, so callers check
 * Empty() instead of catching an error.
 */
#include "engine/core/Image.h"

#include "engine/core/Files.h"

#include <system_error>

// The one place the PNG writer is compiled; static so no other user of it can clash.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// At the limit, 32768 x 32768 x 4 is 4294967296 bytes, too much for an int, which is why the sizes
// below are multiplied as size_t. A row of 131072 bytes still fits the encoder's int stride.
constexpr int kMaxSide = 1 << 15;

// The encoder's output callback: context is the vector SavePng passes in, and bytes are appended
// after what it already holds.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

Image::Image(int width, int height) {
    if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide) {
        this->width = width;
        this->height = height;
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    }
}

// The buffer is moved in, not copied, once its length matches exactly; a mismatch drops it.
Image::Image(int width, int height, std::vector<uint8_t> rgba) {
    if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
        rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        this->width = width;
        this->height = height;
        pixels = std::move(rgba);
    }
}

Image::Rgba Image::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return {};
    }
    // Four bytes per pixel, row by row: at width 10, pixel (3, 2) starts at (2 * 10 + 3) * 4 = 92.
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

void Image::SetPixel(int x, int y, Rgba color) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return;
    }
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    pixels[at] = color.r;
    pixels[at + 1] = color.g;
    pixels[at + 2] = color.b;
    pixels[at + 3] = color.a;
}

// The whole PNG is encoded in memory first, so an encoder failure returns before the target file
// is touched.
Result<void> Image::SavePng(const std::filesystem::path& path) const {
    if (Empty()) {
        return Error("the image is empty");
    }
    std::vector<uint8_t> png;
    if (!stbi_write_png_to_func(AppendBytes, &png, width, height, 4, pixels.data(), width * 4) ||
        png.empty()) {
        return Error("the PNG encoder failed");
    }
    // Never half a picture under the real name, whatever happens while writing.
    return WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

} // namespace engine
