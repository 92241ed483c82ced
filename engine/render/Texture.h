#pragma once

#include "engine/core/Color.h"
#include "engine/core/Image.h"
#include "engine/core/Rect.h"
#include "engine/core/Result.h"
#include "engine/render/GpuHandle.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Repeat, Clamp };

// Something a material can sample.
class Texture {
public:
    virtual ~Texture() = default;
    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;

    int width() const { return w; }
    int height() const { return h; }

    // A texture by resource name (folders joined by /, as in "ui/coin"), loaded once and shared:
    // assets/textures/NAME.png (or the picture tools/texgen or tools/uiart drew at build time
    // under that name), or the render texture described by assets/rendertextures/NAME.json
    // ({"width": 1024, "height": 1024, "depth": 24}). nullptr, with a logged error naming the
    // file, when neither loads.
    static std::shared_ptr<Texture> Find(std::string_view name);
    // Puts a texture made in memory (a photo) into that cache under a plain resource name, in place
    // of what the name held, so that raw images and materials can show it by name. False, keeping
    // nothing, for a name that is not plain or no texture.
    static bool Keep(std::string_view name, std::shared_ptr<Texture> texture);
    static void ResetCache();

    detail::GpuHandle gpu;

protected:
    Texture(int width, int height) : w(width), h(height) {}
    int w = 0;
    int h = 0;
};

// A picture sent to the graphics device by Apply. A picture read from a file gives its pixels up
// once the device holds them and reads the file again when something asks for them; one made or
// written in memory keeps them.
class Texture2D : public Texture {
public:
    // Opaque white until written.
    Texture2D(int width, int height);
    explicit Texture2D(Image image);

    // Reads a PNG file; the error names the file.
    static Result<std::shared_ptr<Texture2D>> LoadPng(const std::filesystem::path& file);

    // x from the left, y from the bottom, as render textures read.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    // Rows from the top, as Image keeps them. Read from the file again when they were given up
    // (opaque white, with a logged error naming the file, when it no longer reads).
    const Image& image() const;
    // Sends the pixels to the device before the next draw that samples the texture.
    void Apply() { ++version; }
    uint64_t Version() const { return version; }
    // Bytes of pixels held in memory now (none once a file's picture is on the device).
    size_t PixelBytes() const { return pixels.Pixels().size(); }
    // The pixels for the device to take: a file's picture hands them over (they are read again if
    // ever needed); any other picture gives a copy.
    Image TakePixelsForUpload();

    // Copies the source rectangle (pixels, from the bottom left) of RenderTexture::active (the
    // screen's last frame when none) into this texture at (destX, destY), also from the bottom left;
    // Apply sends it on. Without a graphics device the pixels read as transparent black.
    void ReadPixels(Rect source, int destX, int destY);

private:
    // Only for pictures given up: a texture written in memory has no file to read them back from.
    void EnsurePixels() const;

    mutable Image pixels;
    // The file the pixels can be read from again; empty once they were written in memory.
    mutable std::filesystem::path sourceFile;
    uint64_t version = 1;
};

// What a render texture keeps of each pixel. Red keeps only the red channel, a quarter of the
// memory, for masks that are read by their red channel alone: sampled it gives (r, 0, 0, 1), and
// read back the same.
enum class RenderTextureFormat { Rgba8, Red8 };

// A texture cameras and blits draw into. Its content stays from one draw to the next until
// something clears it (a camera's clear flags, DiscardContents, a blit over it).
class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depthBits = 24,
                  RenderTextureFormat format = RenderTextureFormat::Rgba8);

    // What ReadPixels reads from; nullptr for the screen. Not owned.
    static inline RenderTexture* active = nullptr;

    int depth() const { return depthBits; }
    RenderTextureFormat format() const { return pixelFormat; }
    // Makes the contents transparent black the next time it is drawn into or read.
    void DiscardContents() { ++discards; }
    uint64_t Discards() const { return discards; }
    // The pixels, rows from the top; transparent black without a graphics device.
    Image ReadPixels() const;

private:
    int depthBits;
    RenderTextureFormat pixelFormat;
    uint64_t discards = 0;
};

} // namespace engine
