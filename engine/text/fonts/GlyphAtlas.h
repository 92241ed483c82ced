#pragma once

#include "engine/text/fonts/Font.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// A glyph placed in the atlas. The pixel rectangle excludes the padding; the UVs cover it exactly in the
// page's current size (they change when the page grows, which bumps the version).
struct AtlasGlyph {
    int page = 0;
    int x = 0;
    int y = 0;
    int width = 0; // 0 for glyphs with no pixels (spaces)
    int height = 0;
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f; // v grows downwards, like the rows
    int left = 0; // bitmap offset from the pen on the baseline; `top` points up
    int top = 0;
    float advance = 0.0f;
    bool missing = false;
};

// One font's rasterised glyphs, packed in rows into single-channel pages with a pixel of padding around
// each glyph. A full page doubles in size up to the largest page, then a new page opens, so requests never
// fail. Every change of pixels bumps the page's and the atlas's version, which tells a renderer to upload.
class GlyphAtlas {
public:
    struct Page {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels; // width x height coverage values, rows from top to bottom
        uint64_t version = 0;
    };

    static constexpr int kPadding = 1;

    explicit GlyphAtlas(Font& font, int initialPageSize = 256, int maxPageSize = 2048);

    // Renders the characters of the text that are not in the atlas yet; returns how many were added.
    // Line breaks and other control characters are skipped; malformed bytes ask for U+FFFD.
    int RequestCharacters(std::string_view utf8, int sizePx, FontStyle style = FontStyle::Normal);
    // The glyph, rendered now when it is not in the atlas yet. The reference stays valid while the atlas
    // lives; its UVs follow the page's growth.
    const AtlasGlyph& Get(char32_t c, int sizePx, FontStyle style = FontStyle::Normal);
    // Null when the glyph has not been rendered.
    const AtlasGlyph* Find(char32_t c, int sizePx, FontStyle style = FontStyle::Normal) const;

    size_t PageCount() const { return pages.size(); }
    const Page& GetPage(size_t index) const { return pages[index]; }
    size_t GlyphCount() const { return glyphs.size(); }
    uint64_t Version() const { return version; }
    Font& GetFont() const { return font; }

private:
    struct Shelf {
        int y = 0;
        int height = 0;
        int x = 0; // next free column
    };
    struct PageSpace {
        std::vector<Shelf> shelves;
        int bottom = 0; // first row below the last shelf
    };

    bool Place(size_t page, int w, int h, int* outX, int* outY);
    bool Grow(size_t page);
    void AddPage(int minWidth, int minHeight);
    void RefreshUvs(size_t page);

    Font& font;
    int initialPageSize;
    int maxPageSize;
    std::vector<Page> pages;
    std::vector<PageSpace> spaces;
    std::unordered_map<uint64_t, AtlasGlyph> glyphs;
    uint64_t version = 0;
};

} // namespace engine
