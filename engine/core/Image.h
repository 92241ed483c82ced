#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {

// A picture in memory: RGBA, 8 bits per channel, rows from top to bottom.
class Image {
public:
    Image() = default;
    // Transparent black.
    Image(int width, int height);
    // `rgba` must hold width x height x 4 bytes; otherwise the image is left empty.
    Image(int width, int height, std::vector<uint8_t> rgba);

    int Width() const { return width; }
    int Height() const { return height; }
    bool Empty() const { return width == 0 || height == 0; }

    const std::vector<uint8_t>& Pixels() const { return pixels; }
    std::vector<uint8_t>& Pixels() { return pixels; }

    struct Rgba {
        uint8_t r = 0, g = 0, b = 0, a = 0;
        bool operator==(const Rgba&) const = default;
    };
    // Out-of-range coordinates read as transparent black and ignore writes.
    Rgba GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Rgba color);

    // Writes a PNG file, replacing it only once the new file is complete. Fails for an empty image or
    // a file that cannot be written.
    Result<void> SavePng(const std::filesystem::path& path) const;

private:
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

} // namespace engine
