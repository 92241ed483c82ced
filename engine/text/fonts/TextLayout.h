#pragma once

#include "engine/core/Vector2.h"
#include "engine/text/fonts/Font.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

// Where the block of lines sits in its rectangle.
enum class TextAnchor : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
// Wrap breaks lines at the rectangle's width; Overflow lets them run past it.
enum class HorizontalWrapMode : uint8_t { Wrap, Overflow };
// Truncate drops the lines that do not fit the rectangle's height in full; Overflow keeps them.
enum class VerticalWrapMode : uint8_t { Truncate, Overflow };

// How a UI text is laid out; the field names are those a scene authors.
struct TextSettings {
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.0f; // times the font's line height
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    // When set, the size is the largest from the minimum to the maximum at which the text fits the
    // rectangle (the minimum when none does), and fontSize is not read.
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
};

// A glyph's quad in pixels from the rectangle's top-left corner, y down, and where it is in the atlas.
struct PlacedGlyph {
    char32_t character = 0;
    uint32_t index = 0; // the character's place in the decoded text
    int page = 0;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
};

struct LaidOutLine {
    size_t firstGlyph = 0; // into TextLayoutResult::glyphs
    size_t glyphCount = 0;
    float x = 0.0f;        // pen start
    float baseline = 0.0f; // from the rectangle's top
    float width = 0.0f;    // without trailing spaces
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> glyphs; // glyphs with pixels only; spaces move the pen but place nothing
    std::vector<LaidOutLine> lines;  // the lines shown
    int fontSize = 0;                // the size used (the best fit's choice when it is on)
    float width = 0.0f;              // the widest shown line
    float height = 0.0f;             // from the first line's top to the last line's bottom
    bool truncated = false;          // lines were dropped for the rectangle's height
    float ascent = 0.0f;             // of the font at the size used
    float lineHeight = 0.0f;
    // The pen before each character of the decoded text and after the last (size + 1 entries), on
    // the character's line; where a caret goes. Characters on lines not shown keep 0.
    std::vector<float> caretX;
    std::vector<uint32_t> caretLine; // the line of each entry of caretX
    // The atlas version the UVs belong to; a later version (a page grew) means lay out again.
    uint64_t atlasVersion = 0;
};

// Lays UTF-8 text out in a rectangle. Latin and Cyrillic text wraps at spaces (a word longer than the line
// breaks between letters); Japanese and Korean wrap between any two characters, except before closing
// punctuation and small kana and after opening brackets. "\n" starts a new line.
class TextLayout {
public:
    // Renders the glyphs it needs into the font's atlas.
    static TextLayoutResult Build(Font& font, std::string_view utf8, const TextSettings& settings,
                                  Vector2 rectSize);
    // The same into an earlier result, whose buffers it reuses: once they have grown to the text, a
    // layout whose glyphs are in the atlas allocates nothing.
    static void Build(Font& font, std::string_view utf8, const TextSettings& settings, Vector2 rectSize,
                      TextLayoutResult& out);

    // The size the text would need at settings.fontSize: the widest line unwrapped, and the height when
    // wrapped at the width (unwrapped when the settings overflow horizontally). Nothing is rasterised.
    static float PreferredWidth(Font& font, std::string_view utf8, const TextSettings& settings);
    static float PreferredHeight(Font& font, std::string_view utf8, const TextSettings& settings,
                                 float width);

    // The best fit's size choice for the rectangle (see TextSettings).
    static int BestFitSize(Font& font, std::string_view utf8, const TextSettings& settings, Vector2 rectSize);
};

} // namespace engine
