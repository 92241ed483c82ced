/*
 * Renders glyphs on demand and packs them into pages, remembering each under a key of character,
 * size and style. Get does the work: it looks the key up, renders on a miss, tries the newest
 * page, grows it while the glyph does not fit, and finally opens another. The lists pages and
 * spaces run in parallel, one entry per page, so they must change together. Pixel positions
 * survive growth, while UVs depend on the page size and are recomputed.
 */
#include "engine/text/fonts/GlyphAtlas.h"

#include "engine/text/fonts/Utf8.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// Code points take the low 21 bits, the size the next 11 and the style the bits from 32 up, so the
// fields cannot overlap once the size is clamped to kMaxSize. 'A' at size 32 in Normal gives 65 +
// 32 * 2^21 = 67108929.
uint64_t Key(char32_t c, int size, FontStyle style) {
    return static_cast<uint64_t>(c) | (static_cast<uint64_t>(size) << 21) |
           (static_cast<uint64_t>(style) << 32);
}

// 300 becomes 512. The result stops at 16384, so a larger request comes back smaller than asked
// and Place then refuses the glyph.
int RoundUpPowerOfTwo(int v) {
    int p = 1;
    while (p < v && p < (1 << 14)) {
        p <<= 1;
    }
    return p;
}

} // namespace

// A limit below the initial size is raised to it. The this-> picks the rounded member over the raw
// parameter, which relies on initialPageSize being declared before maxPageSize.
GlyphAtlas::GlyphAtlas(Font& font, int initialPageSize, int maxPageSize)
    : font(font), initialPageSize(RoundUpPowerOfTwo(std::max(initialPageSize, 16))),
      maxPageSize(std::max(RoundUpPowerOfTwo(std::max(maxPageSize, 16)), this->initialPageSize)) {}

int GlyphAtlas::RequestCharacters(std::string_view utf8, int sizePx, FontStyle style) {
    // Get would clamp such a size rather than refuse it, so it is turned away here.
    if (sizePx <= 0) {
        return 0;
    }
    const size_t before = glyphs.size();
    for (char32_t c : DecodeUtf8(utf8)) {
        if (c >= 0x20 && c != 0x7F) {
            Get(c, sizePx, style);
        }
    }
    return static_cast<int>(glyphs.size() - before);
}

const AtlasGlyph* GlyphAtlas::Find(char32_t c, int sizePx, FontStyle style) const {
    auto it = glyphs.find(Key(c, Font::ClampSize(sizePx), style));
    return it == glyphs.end() ? nullptr : &it->second;
}

const AtlasGlyph& GlyphAtlas::Get(char32_t c, int sizePx, FontStyle style) {
    sizePx = Font::ClampSize(sizePx);
    const uint64_t key = Key(c, sizePx, style);
    auto it = glyphs.find(key);
    if (it != glyphs.end()) {
        return it->second;
    }
    const GlyphBitmap bitmap = font.Render(c, sizePx, style);
    AtlasGlyph glyph;
    glyph.width = bitmap.width;
    glyph.height = bitmap.height;
    glyph.left = bitmap.left;
    glyph.top = bitmap.top;
    glyph.advance = bitmap.advance;
    glyph.missing = bitmap.missing;
    // Glyphs without pixels take no page space but are still stored for their advance.
    if (bitmap.width > 0 && bitmap.height > 0) {
        const int w = bitmap.width + 2 * kPadding;
        const int h = bitmap.height + 2 * kPadding;
        if (pages.empty()) {
            AddPage(w, h);
        }
        // Only the newest page is tried; gaps left in older pages stay unused.
        size_t page = pages.size() - 1;
        int x = 0;
        int y = 0;
        bool placed = Place(page, w, h, &x, &y);
        while (!placed && Grow(page)) {
            placed = Place(page, w, h, &x, &y);
        }
        if (!placed) {
            AddPage(w, h);
            page = pages.size() - 1;
            placed = Place(page, w, h, &x, &y);
        }
        if (!placed) {
            // Only a glyph beyond any page size lands here; it draws as nothing rather than overwrite others.
            glyph.width = 0;
            // Storing the empty entry also keeps the glyph from being rendered again on the next
            // call.
            glyph.height = 0;
            return glyphs.emplace(key, glyph).first->second;
        }
        Page& p = pages[page];
        for (int row = 0; row < bitmap.height; ++row) {
            std::memcpy(p.pixels.data() +
                            static_cast<size_t>(y + kPadding + row) * static_cast<size_t>(p.width) +
                            static_cast<size_t>(x + kPadding),
                        bitmap.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(bitmap.width),
                        static_cast<size_t>(bitmap.width));
        }
        glyph.page = static_cast<int>(page);
        glyph.x = x + kPadding;
        glyph.y = y + kPadding;
        glyph.u0 = static_cast<float>(glyph.x) / static_cast<float>(p.width);
        glyph.v0 = static_cast<float>(glyph.y) / static_cast<float>(p.height);
        glyph.u1 = static_cast<float>(glyph.x + glyph.width) / static_cast<float>(p.width);
        glyph.v1 = static_cast<float>(glyph.y + glyph.height) / static_cast<float>(p.height);
        ++p.version;
        ++version;
    }
    return glyphs.emplace(key, glyph).first->second;
}

bool GlyphAtlas::Place(size_t page, int w, int h, int* outX, int* outY) {
    const Page& p = pages[page];
    PageSpace& space = spaces[page];
    // The lowest shelf that holds the glyph without wasting more than a third of its height.
    Shelf* best = nullptr;
    // A glyph 10 rows high, padding included, accepts shelves of 10 to 15 rows; taller shelves are
    // left for taller glyphs.
    for (Shelf& shelf : space.shelves) {
        if (shelf.height >= h && shelf.height * 2 <= h * 3 && p.width - shelf.x >= w &&
            (best == nullptr || shelf.height < best->height)) {
            best = &shelf;
        }
    }
    if (best == nullptr && p.height - space.bottom >= h && p.width >= w) {
        space.shelves.push_back({space.bottom, h, 0});
        space.bottom += h;
        best = &space.shelves.back();
    }
    if (best == nullptr) {
        return false;
    }
    *outX = best->x;
    *outY = best->y;
    best->x += w;
    return true;
}

bool GlyphAtlas::Grow(size_t page) {
    Page& p = pages[page];
    if (p.width >= maxPageSize && p.height >= maxPageSize) {
        return false;
    }
    // Each side doubles up to maxPageSize. A side already beyond it, on a page opened for an
    // oversized glyph, keeps its length instead of shrinking.
    const int width = std::min(p.width * 2, std::max(maxPageSize, p.width));
    const int height = std::min(p.height * 2, std::max(maxPageSize, p.height));
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // The row stride changes with the width, so rows are copied one by one to keep their x and y.
    for (int row = 0; row < p.height; ++row) {
        std::memcpy(pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width),
                    p.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(p.width),
                    static_cast<size_t>(p.width));
    }
    p.width = width;
    p.height = height;
    p.pixels = std::move(pixels);
    ++p.version;
    ++version;
    RefreshUvs(page);
    return true;
}

void GlyphAtlas::AddPage(int minWidth, int minHeight) {
    // A glyph larger than the largest page gets a page of its own size.
    const int width = std::max(initialPageSize, RoundUpPowerOfTwo(minWidth));
    const int height = std::max(initialPageSize, RoundUpPowerOfTwo(minHeight));
    Page p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    p.version = 1;
    pages.push_back(std::move(p));
    spaces.emplace_back();
    ++version;
}

void GlyphAtlas::RefreshUvs(size_t page) {
    const Page& p = pages[page];
    const auto w = static_cast<float>(p.width);
    const auto h = static_cast<float>(p.height);
    // A glyph at x = 64 goes from u0 = 0.25 on a page 256 wide to 0.125 once it is 512 wide.
    // Entries are updated in place, so references handed out by Get see the new values.
    for (auto& [key, g] : glyphs) {
        if (g.page == static_cast<int>(page) && g.width > 0) {
            g.u0 = static_cast<float>(g.x) / w;
            g.v0 = static_cast<float>(g.y) / h;
            g.u1 = static_cast<float>(g.x + g.width) / w;
            g.v1 = static_cast<float>(g.y + g.height) / h;
        }
    }
}

} // namespace engine
