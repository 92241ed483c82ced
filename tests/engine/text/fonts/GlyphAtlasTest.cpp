/*
 * Renders real glyphs through a GlyphAtlas and checks where they land, which pixels they leave and
 * when the atlas reports a change. The packing test first places a large set of characters in
 * small pages, then compares each stored glyph with its page and with a fresh render from the same
 * font. The other tests cover counts of new glyphs, glyphs without pixels, oversized glyphs and
 * the atlas a font keeps for itself. Where a test builds its own atlas, the font is declared first
 * and so outlives it.
 */
#include "engine/text/fonts/GlyphAtlas.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using engine::AtlasGlyph;
using engine::Font;
using engine::FontStyle;
using engine::GlyphAtlas;

std::shared_ptr<Font> TestFont() {
    return Font::Get({"DejaVu Sans", "Regular", {"MotoyaLMaru"}});
}

// The glyph's padded rectangle; no two may share a pixel.
struct Box {
    // x1 and y1 are exclusive. With a padding of 1, a glyph 10 wide at x 5 gives x0 4 and x1 16,
    // so it covers columns 4 to 15.
    int x0, y0, x1, y1;
};
Box Padded(const AtlasGlyph& g) {
    return {g.x - GlyphAtlas::kPadding, g.y - GlyphAtlas::kPadding, g.x + g.width + GlyphAtlas::kPadding,
            g.y + g.height + GlyphAtlas::kPadding};
}

const std::u32string kMany = U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!?%&@#"
                             U"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯあいうえおかきくけこ塗車速";

TEST(GlyphAtlas, PacksWithoutOverlapAndGrowsThenPagesWhenFull) {
    const auto font = TestFont();
    GlyphAtlas atlas(*font, 64, 128);
    std::vector<std::pair<char32_t, const AtlasGlyph*>> placed;
    for (char32_t c : kMany) {
        // Keeps the address of each returned glyph while later calls grow the page, so entries
        // must stay put in memory and have their UVs updated in place.
        placed.emplace_back(c, &atlas.Get(c, 28));
    }
    ASSERT_GT(atlas.PageCount(), 1u) << "the test must fill a page to the largest size";
    EXPECT_EQ(atlas.GetPage(0).width, 128) << "the first page grew before a second opened";
    EXPECT_EQ(atlas.GetPage(0).height, 128);

    for (size_t i = 0; i < placed.size(); ++i) {
        const AtlasGlyph& g = *placed[i].second;
        // kMany holds no space, so each glyph must have pixels.
        ASSERT_GT(g.width, 0);
        const auto& page = atlas.GetPage(static_cast<size_t>(g.page));
        const Box a = Padded(g);
        EXPECT_GE(a.x0, 0);
        EXPECT_GE(a.y0, 0);
        EXPECT_LE(a.x1, page.width);
        EXPECT_LE(a.y1, page.height);
        // UVs follow the page's size after growth.
        EXPECT_FLOAT_EQ(g.u0, static_cast<float>(g.x) / static_cast<float>(page.width));
        EXPECT_FLOAT_EQ(g.v1, static_cast<float>(g.y + g.height) / static_cast<float>(page.height));
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const AtlasGlyph& h = *placed[j].second;
            if (h.page != g.page) {
                continue;
            }
            const Box b = Padded(h);
            // Boxes are apart when one ends at or before the start of the other on either axis; 16
            // against 16 touches without overlapping.
            const bool apart = a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0;
            EXPECT_TRUE(apart) << "glyphs " << i << " and " << j << " overlap on page " << g.page;
        }
        // The pixels in the atlas are the glyph's, also for glyphs placed before their page grew.
        const auto bitmap = font->Render(placed[i].first, 28, FontStyle::Normal);
        // The sizes must match before the loops run, since g.width also serves as the row stride
        // of the bitmap.
        ASSERT_EQ(bitmap.width, g.width);
        ASSERT_EQ(bitmap.height, g.height);
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                const uint8_t inAtlas = page.pixels[static_cast<size_t>(g.y + y) * page.width + g.x + x];
                const uint8_t rendered = bitmap.pixels[static_cast<size_t>(y) * g.width + x];
                if (inAtlas != rendered) {
                    ADD_FAILURE() << "glyph " << i << " differs at " << x << "," << y;
                    // Ends the outer loop too, so a wrong glyph reports one pixel instead of
                    // thousands.
                    y = g.height;
                    break;
                }
            }
        }
        // The padding stays empty, so sampling at the edge never bleeds a neighbour in.
        for (int x = a.x0; x < a.x1; ++x) {
            EXPECT_EQ(page.pixels[static_cast<size_t>(a.y0) * page.width + x], 0) << "glyph " << i;
        }
    }
}

TEST(GlyphAtlas, VersionChangesOnlyWhenPixelsDo) {
    const auto font = TestFont();
    GlyphAtlas atlas(*font);
    // The result counts glyphs newly added: six different characters here, while the two spaces
    // further down count once.
    EXPECT_EQ(atlas.RequestCharacters("Paint!", 24), 6);
    const uint64_t afterFirst = atlas.Version();
    EXPECT_GT(afterFirst, 0u);
    EXPECT_EQ(atlas.RequestCharacters("Paint", 24), 0) << "the same glyphs are not rendered again";
    EXPECT_EQ(atlas.Version(), afterFirst);
    EXPECT_EQ(atlas.RequestCharacters("  \n\t", 24), 1)
        << "only the space; line breaks and tabs place nothing";
    EXPECT_EQ(atlas.Version(), afterFirst) << "a space has no pixels";
    EXPECT_EQ(atlas.RequestCharacters("Paint", 25), 5) << "another size is another glyph";
    EXPECT_EQ(atlas.RequestCharacters("Paint", 24, FontStyle::Bold), 5) << "so is another style";
    EXPECT_GT(atlas.Version(), afterFirst);
    EXPECT_NE(atlas.Find(U'P', 24, FontStyle::Bold), nullptr);
    EXPECT_EQ(atlas.Find(U'Q', 24), nullptr);
    EXPECT_EQ(atlas.RequestCharacters("Paint", 0), 0) << "size 0 shows nothing";
}

TEST(GlyphAtlas, SpacesHaveAnAdvanceButNoPixels) {
    const auto font = TestFont();
    GlyphAtlas atlas(*font);
    const AtlasGlyph& space = atlas.Get(U' ', 24);
    EXPECT_EQ(space.width, 0);
    EXPECT_GT(space.advance, 0.0f);
    EXPECT_EQ(atlas.PageCount(), 0u) << "no page opens for glyphs without pixels";
}

TEST(GlyphAtlas, AGlyphLargerThanTheLargestPageGetsAPageOfItsOwn) {
    const auto font = TestFont();
    GlyphAtlas atlas(*font, 16, 16);
    const AtlasGlyph& small = atlas.Get(U'.', 8);
    const AtlasGlyph& large = atlas.Get(U'W', 200);
    // Guards the premise: the glyph has to exceed the 16-pixel limit for the checks below to mean
    // anything.
    ASSERT_GT(large.width, 16);
    EXPECT_NE(large.page, small.page);
    const auto& page = atlas.GetPage(static_cast<size_t>(large.page));
    EXPECT_GE(page.width, large.width + 2 * GlyphAtlas::kPadding);
    EXPECT_GE(page.height, large.height + 2 * GlyphAtlas::kPadding);
    EXPECT_EQ(atlas.Get(U'W', 200).page, large.page) << "found again, not placed twice";
}

TEST(GlyphAtlas, FontRequestsGoToItsOwnAtlas) {
    // The count at the end must be exactly 2, so this font has to start with an empty atlas.
    const auto font = Font::Load({"DejaVu Sans", "Regular", {}});
    font->RequestCharacters("Hi", 30);
    EXPECT_NE(font->Atlas().Find(U'H', 30), nullptr);
    EXPECT_NE(font->Atlas().Find(U'i', 30), nullptr);
    EXPECT_EQ(font->Atlas().GlyphCount(), 2u);
}

} // namespace
