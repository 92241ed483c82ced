/*
 * Lays out short texts with real fonts and checks line breaks, positions, measured sizes and the
 * best-fit size. Expected values are not fixed pixel numbers: the tests ask the font for its
 * advance and line metrics, then derive rectangles and positions from them. Rectangles are often a
 * whole number of advances plus a pixel or two, so that rounding cannot decide whether a character
 * fits. Line contents are compared as text rebuilt from the glyphs, in which spaces do not appear.
 */
#include "engine/text/fonts/TextLayout.h"

#include "engine/text/fonts/GlyphAtlas.h"
#include "engine/text/fonts/Utf8.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using engine::Font;
using engine::FontStyle;
using engine::HorizontalWrapMode;
using engine::TextAnchor;
using engine::TextLayout;
using engine::TextLayoutResult;
using engine::TextSettings;
using engine::Vector2;
using engine::VerticalWrapMode;

// Monospaced faces make every expected position a multiple of one advance.
std::shared_ptr<Font> Mono() {
    return Font::Get({"DejaVu Sans Mono", "Book", {}});
}
std::shared_ptr<Font> Japanese() {
    return Font::Get({"MotoyaLMaru", "", {}});
}

// Advances and metrics are measured at this size and Settings() lays out at it; if the two
// differed, the derived positions would not match.
constexpr int kSize = 20;

TextSettings Settings(TextAnchor alignment = TextAnchor::UpperLeft) {
    TextSettings s;
    s.fontSize = kSize;
    s.alignment = alignment;
    return s;
}

// The characters of each shown line, in order.
std::vector<std::u32string> LineTexts(const TextLayoutResult& r) {
    std::vector<std::u32string> lines;
    for (const auto& line : r.lines) {
        // Lines own no glyphs: each is a range in the result's single glyph array. An empty line
        // has a count of 0 and yields an empty string, which still shows that the line exists.
        std::u32string text;
        for (size_t i = 0; i < line.glyphCount; ++i) {
            text.push_back(r.glyphs[line.firstGlyph + i].character);
        }
        lines.push_back(text);
    }
    return lines;
}

TEST(TextLayout, WrapsAtSpacesAndAlignsEachLineInTheRectangle) {
    const auto font = Mono();
    const float adv = font->Advance(U'A', kSize, FontStyle::Normal);
    const auto m = font->Metrics(kSize);
    // With a zero advance the expected offsets would collapse and the comparisons would prove
    // little.
    ASSERT_GT(adv, 0.0f);
    // "GO" and "FASTER" cannot share a line 7 advances wide.
    const Vector2 rect{7.0f * adv + 2.0f, 100.0f};
    const float block = 2.0f * m.lineHeight;
    struct Case {
        TextAnchor anchor;
        float firstX, secondX; // pen starts of "GO" and "FASTER"
        float top;
    };
    // Room left beside each word. With an advance of 12 the rectangle is 86 wide, leaving 62
    // beside "GO" and 14 beside "FASTER"; centred, they start at 31 and 7, and right-aligned at 62
    // and 14.
    const float free2 = rect.x - 2.0f * adv;
    const float free6 = rect.x - 6.0f * adv;
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0.0f, 0.0f, 0.0f},
        {TextAnchor::UpperCenter, std::round(free2 / 2), std::round(free6 / 2), 0.0f},
        {TextAnchor::UpperRight, std::round(free2), std::round(free6), 0.0f},
        {TextAnchor::MiddleLeft, 0.0f, 0.0f, std::round((rect.y - block) / 2)},
        {TextAnchor::MiddleCenter, std::round(free2 / 2), std::round(free6 / 2),
         std::round((rect.y - block) / 2)},
        {TextAnchor::LowerRight, std::round(free2), std::round(free6), std::round(rect.y - block)},
    };
    for (const Case& c : cases) {
        const auto r = TextLayout::Build(*font, "GO FASTER", Settings(c.anchor), rect);
        SCOPED_TRACE(static_cast<int>(c.anchor));
        // Stops here unless there are two lines, because the checks below index both.
        ASSERT_EQ(LineTexts(r), (std::vector<std::u32string>{U"GO", U"FASTER"}));
        EXPECT_FLOAT_EQ(r.lines[0].width, 2.0f * adv);
        EXPECT_FLOAT_EQ(r.lines[1].width, 6.0f * adv) << "the space at the break is not part of a line";
        EXPECT_FLOAT_EQ(r.lines[0].x, c.firstX);
        EXPECT_FLOAT_EQ(r.lines[1].x, c.secondX);
        // y grows downward: the baseline lies one ascent below the top of the block, and the
        // second a line height further down.
        EXPECT_FLOAT_EQ(r.lines[0].baseline, c.top + m.ascent);
        EXPECT_FLOAT_EQ(r.lines[1].baseline, c.top + m.ascent + m.lineHeight);
        EXPECT_FLOAT_EQ(r.height, block);
        EXPECT_FLOAT_EQ(r.width, 6.0f * adv);
        // Each glyph sits at its pen position: the n-th letter of a line n advances from its start.
        const auto& f = font->Atlas().Get(U'F', kSize);
        const auto& placedF = r.glyphs[r.lines[1].firstGlyph];
        EXPECT_FLOAT_EQ(placedF.x, c.secondX + static_cast<float>(f.left));
        // The glyph's top is measured upward from the baseline, hence the subtraction.
        EXPECT_FLOAT_EQ(placedF.y, r.lines[1].baseline - static_cast<float>(f.top));
        // "R" is the sixth letter of "FASTER", so its pen has moved five advances. The glyph's own
        // left offset is then added to the pen position.
        const auto& placedR = r.glyphs[r.lines[1].firstGlyph + 5];
        EXPECT_FLOAT_EQ(placedR.x,
                        c.secondX + 5.0f * adv + static_cast<float>(font->Atlas().Get(U'R', kSize).left));
        EXPECT_FLOAT_EQ(placedR.u0, font->Atlas().Get(U'R', kSize).u0);
    }
}

TEST(TextLayout, OverflowModes) {
    const auto font = Mono();
    const float adv = font->Advance(U'A', kSize, FontStyle::Normal);
    const float line = font->Metrics(kSize).lineHeight;
    struct Case {
        const char* name;
        const char* text;
        HorizontalWrapMode horizontal;
        VerticalWrapMode vertical;
        float height;
        std::vector<std::u32string> lines;
        bool truncated;
    };
    // The rectangle is three characters wide. "AB CD" needs five, so it breaks at the space, while
    // seven letters without a space are cut after the third and sixth. A height of 2.5 lines shows
    // two whole lines and drops the third; 0.5 shows none, and both count as truncated. The three
    // line breaks in "AB\n\nC\n" make four lines, the last one empty. Four spaces in a row may run
    // past the edge: they neither start the next line nor make an empty one.
    const Case cases[] = {
        {"wrap",
         "AB CD EF",
         HorizontalWrapMode::Wrap,
         VerticalWrapMode::Overflow,
         5 * line,
         {U"AB", U"CD", U"EF"},
         false},
        {"no wrap",
         "AB CD EF",
         HorizontalWrapMode::Overflow,
         VerticalWrapMode::Overflow,
         line,
         {U"ABCDEF"},
         false},
        {"truncate",
         "AB CD EF",
         HorizontalWrapMode::Wrap,
         VerticalWrapMode::Truncate,
         2.5f * line,
         {U"AB", U"CD"},
         true},
        {"too low", "AB", HorizontalWrapMode::Wrap, VerticalWrapMode::Truncate, 0.5f * line, {}, true},
        {"word past the edge",
         "ABCDEFG",
         HorizontalWrapMode::Wrap,
         VerticalWrapMode::Overflow,
         5 * line,
         {U"ABC", U"DEF", U"G"},
         false},
        {"line breaks",
         "AB\n\nC\n",
         HorizontalWrapMode::Overflow,
         VerticalWrapMode::Overflow,
         5 * line,
         {U"AB", U"", U"C", U""},
         false},
        {"hanging spaces",
         "AB    CD",
         HorizontalWrapMode::Wrap,
         VerticalWrapMode::Overflow,
         5 * line,
         {U"AB", U"CD"},
         false},
    };
    for (const Case& c : cases) {
        TextSettings s = Settings();
        s.horizontalOverflow = c.horizontal;
        s.verticalOverflow = c.vertical;
        const auto r = TextLayout::Build(*font, c.text, s, {3.0f * adv + 1.0f, c.height});
        EXPECT_EQ(LineTexts(r), c.lines) << c.name;
        EXPECT_EQ(r.truncated, c.truncated) << c.name;
    }
}

TEST(TextLayout, LineSpacingSetsTheDistanceBetweenBaselines) {
    const auto font = Mono();
    const auto m = font->Metrics(kSize);
    for (float spacing : {0.5f, 1.0f, 1.5f, 2.0f}) {
        TextSettings s = Settings();
        s.lineSpacing = spacing;
        const auto r = TextLayout::Build(*font, "A\nB\nC", s, {100.0f, 500.0f});
        ASSERT_EQ(r.lines.size(), 3u);
        // Rounding applies to the whole distance, not to each gap. With a line height of 23 and
        // spacing 0.5 the two gaps make 23; rounding each 11.5 up to 12 would give 24.
        EXPECT_FLOAT_EQ(r.lines[2].baseline - r.lines[0].baseline, std::round(2.0f * m.lineHeight * spacing));
        // Spacing scales the gaps but not the last line's own height, and the total is not
        // rounded: with 23 and 1.5 it is 69 + 23 = 92.
        EXPECT_FLOAT_EQ(r.height, 2.0f * m.lineHeight * spacing + m.lineHeight);
        EXPECT_FLOAT_EQ(TextLayout::PreferredHeight(*font, "A\nB\nC", s, 100.0f), r.height);
    }
}

TEST(TextLayout, PreferredSizeIsTheUnwrappedWidthAndTheWrappedHeight) {
    const auto font = Mono();
    const float adv = font->Advance(U'A', kSize, FontStyle::Normal);
    const float line = font->Metrics(kSize).lineHeight;
    const TextSettings s = Settings();
    // The widest line decides, so this is four advances and not six. In the next check the space
    // inside the line counts, giving five.
    EXPECT_FLOAT_EQ(TextLayout::PreferredWidth(*font, "AB\nABCD", s), 4.0f * adv);
    EXPECT_FLOAT_EQ(TextLayout::PreferredWidth(*font, "AB CD", s), 5.0f * adv);
    EXPECT_FLOAT_EQ(TextLayout::PreferredHeight(*font, "AB CD", s, 10.0f * adv), line);
    EXPECT_FLOAT_EQ(TextLayout::PreferredHeight(*font, "AB CD", s, 3.0f * adv), 2.0f * line);
    // Empty text has no lines, so not even one line height is reported.
    EXPECT_FLOAT_EQ(TextLayout::PreferredHeight(*font, "", s, 3.0f * adv), 0.0f);
    TextSettings zero = s;
    zero.fontSize = 0;
    EXPECT_FLOAT_EQ(TextLayout::PreferredWidth(*font, "AB", zero), 0.0f);
    EXPECT_TRUE(TextLayout::Build(*font, "AB", zero, {100.0f, 100.0f}).glyphs.empty())
        << "size 0 shows nothing";
}

// A size fits when nothing is dropped and no line runs past the edge.
bool FitsAt(Font& font, const char* text, TextSettings s, int size, Vector2 rect) {
    // s is a copy, so the caller's settings keep best fit on. With it off, Build lays out at
    // exactly the given size.
    s.resizeTextForBestFit = false;
    s.fontSize = size;
    const auto r = TextLayout::Build(font, text, s, rect);
    // Width needs its own check because an overflowing line is not reported as truncated. The
    // small tolerance absorbs float error from summing advances.
    return !r.truncated && r.width <= rect.x + 1e-3f;
}

TEST(TextLayout, BestFitPicksTheLargestSizeThatFits) {
    const auto font = Font::Get({"Comfortaa", "Bold", {"DejaVu Sans"}});
    struct Case {
        const char* text;
        Vector2 rect;
        HorizontalWrapMode horizontal;
    };
    const Case cases[] = {
        {"PAINT THE CITY", {400.0f, 60.0f}, HorizontalWrapMode::Wrap},
        {"PAINT THE CITY", {120.0f, 60.0f}, HorizontalWrapMode::Wrap},
        {"PAINT THE CITY", {120.0f, 200.0f}, HorizontalWrapMode::Wrap},
        {"PAINT THE CITY", {120.0f, 200.0f}, HorizontalWrapMode::Overflow},
        {"1,250", {90.0f, 40.0f}, HorizontalWrapMode::Overflow},
        {"GO", {500.0f, 500.0f}, HorizontalWrapMode::Wrap}, // the maximum
        {"GO", {5.0f, 5.0f}, HorizontalWrapMode::Wrap},     // nothing fits: the minimum
        {"A\nB\nC", {300.0f, 90.0f}, HorizontalWrapMode::Wrap},
    };
    for (const Case& c : cases) {
        TextSettings s;
        s.resizeTextForBestFit = true;
        s.resizeTextMinSize = 8;
        s.resizeTextMaxSize = 72;
        s.horizontalOverflow = c.horizontal;
        s.fontSize = 30; // not read with best fit
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.rect.x) + "x" +
                     std::to_string(c.rect.y));
        const int size = TextLayout::BestFitSize(*font, c.text, s, c.rect);
        ASSERT_GE(size, s.resizeTextMinSize);
        ASSERT_LE(size, s.resizeTextMaxSize);
        // Decides which rule applies: if even the minimum does not fit, best fit must still return
        // the minimum rather than fail or go lower.
        const bool fitsAtMinimum = FitsAt(*font, c.text, s, s.resizeTextMinSize, c.rect);
        if (!fitsAtMinimum) {
            EXPECT_EQ(size, s.resizeTextMinSize);
        } else {
            EXPECT_TRUE(FitsAt(*font, c.text, s, size, c.rect));
            if (size < s.resizeTextMaxSize) {
                // One size up has to fail, otherwise a larger size was missed. At the maximum
                // there is no next size to try.
                EXPECT_FALSE(FitsAt(*font, c.text, s, size + 1, c.rect));
            }
        }
        EXPECT_EQ(TextLayout::Build(*font, c.text, s, c.rect).fontSize, size);
    }
    // Pins both ends of the range to plain numbers, since the loop above takes its expectations
    // from FitsAt.
    TextSettings s;
    s.resizeTextForBestFit = true;
    s.resizeTextMinSize = 8;
    s.resizeTextMaxSize = 72;
    EXPECT_EQ(TextLayout::BestFitSize(*font, "GO", s, {500.0f, 500.0f}), 72);
    EXPECT_EQ(TextLayout::BestFitSize(*font, "GO", s, {5.0f, 5.0f}), 8);
}

TEST(TextLayout, JapaneseWrapsBetweenCharactersButKeepsClosingMarksOnTheLine) {
    const auto font = Japanese();
    const float adv = font->Advance(U'あ', kSize, FontStyle::Normal);
    ASSERT_GT(adv, 0.0f);
    const Vector2 rect{3.0f * adv + 1.0f, 500.0f};
    struct Case {
        const char* text;
        std::vector<std::u32string> lines;
    };
    // Three characters fit on a line. In the second case "。" would come fourth and start a line,
    // so "う" moves down with it. In the third, "「" would end the first line and moves down
    // instead; then "」" would start a line, so "え" goes with it. The long mark "ー" follows the
    // same rule as "。": "オーバ" would leave it at a line start, so "バ" moves down too.
    const Case cases[] = {
        {"あいうえおか", {U"あいう", U"えおか"}},
        // "。" may not start a line and "「" may not end one.
        {"あいう。えお", {U"あい", U"う。え", U"お"}},
        {"あい「うえ」", {U"あい", U"「う", U"え」"}},
        {"ゲームオーバー", {U"ゲーム", U"オー", U"バー"}},
    };
    for (const Case& c : cases) {
        const auto r = TextLayout::Build(*font, c.text, Settings(), rect);
        EXPECT_EQ(LineTexts(r), c.lines) << c.text;
        for (const auto& line : r.lines) {
            EXPECT_LE(line.width, rect.x + 1e-3f) << c.text;
        }
    }
}

TEST(TextLayout, KoreanWrapsBetweenSyllablesAndAtSpaces) {
    const auto font = Font::Get({"NanumSquareRound", "Bold", {}});
    const std::string text = "경찰을 피해 도시를 칠하세요";
    TextSettings s = Settings();
    // Four syllables fit across if they share one advance, so the twelve in the text need at least
    // three lines.
    const float width = 4.0f * font->Advance(U'경', kSize, FontStyle::Normal);
    const auto r = TextLayout::Build(*font, text, s, {width, 500.0f});
    ASSERT_GT(r.lines.size(), 2u);
    std::u32string joined;
    for (const auto& line : LineTexts(r)) {
        joined += line;
    }
    std::u32string expected;
    // Spaces are dropped because they leave no character in the lines.
    for (char32_t c : engine::DecodeUtf8(text)) {
        if (c != U' ') {
            expected.push_back(c);
        }
    }
    EXPECT_EQ(joined, expected) << "every syllable shows once, in order";
    for (const auto& line : r.lines) {
        EXPECT_LE(line.width, width + 1e-3f);
    }
}

TEST(TextLayout, MalformedTextLaysOutWithReplacementGlyphs) {
    const auto font = Font::Get({"Comfortaa", "Bold", {"DejaVu Sans"}});
    // In order: a byte that UTF-8 does not use, a sequence cut short, an overlong form followed by
    // an encoded surrogate, an embedded zero, and stray continuation bytes with a control
    // character. The length of 3 keeps the zero and the "B" after it, which a plain literal would
    // lose.
    const std::string bytes[] = {"\xFF", "GO\xE3\x81", "\xC0\xAF\xED\xA0\x80", std::string("A\0B", 3),
                                 "\x80\x80\x80\n\x01"};
    for (const auto& text : bytes) {
        TextSettings s = Settings(TextAnchor::MiddleCenter);
        // Makes the size search measure the malformed text as well.
        s.resizeTextForBestFit = true;
        const auto r = TextLayout::Build(*font, text, s, {50.0f, 50.0f});
        EXPECT_FALSE(r.lines.empty());
    }
    const auto r = TextLayout::Build(*font, "A\xFFZ", Settings(), {200.0f, 50.0f});
    // One bad byte becomes one U+FFFD, and the letters on both sides survive.
    ASSERT_EQ(LineTexts(r), (std::vector<std::u32string>{U"A\uFFFDZ"}));
}

} // namespace
