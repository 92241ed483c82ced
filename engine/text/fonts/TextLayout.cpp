/*
 * Decodes a UTF-8 text, breaks it into lines for a rectangle and works out where glyphs and carets
 * go. BreakLines measures and decides where lines end; Build then walks the same ranges with the
 * same pen arithmetic, so the two loops must agree on kerning, spaces and skipped characters.
 * BestFit repeats the breaking at different sizes to find one that fits. The public calls share
 * one set of buffers per thread, so decoded text and line ranges hold only until the next call.
 * Coordinates start at the rectangle's top left and y grows downwards.
 */
#include "engine/text/fonts/TextLayout.h"

#include "engine/text/fonts/GlyphAtlas.h"
#include "engine/text/fonts/Utf8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Slack in pixels for comparing summed float widths, so a line exactly as wide as its box does not
// wrap. It also serves as the smallest wrap width, because zero would switch wrapping off.
constexpr float kEpsilon = 1e-3f;
constexpr size_t kNone = std::numeric_limits<size_t>::max();

// U+3000 is the full-width space of CJK text. The no-break space U+00A0 is not listed, so it is
// treated like a letter.
bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}
// Zero-width characters that place nothing: controls other than the line break.
bool IsInvisible(char32_t c) {
    return (c < 0x20 && c != U'\n') || c == 0x7F;
}

template <size_t N> constexpr std::array<char32_t, N> Sorted(std::array<char32_t, N> a) {
    std::sort(a.begin(), a.end());
    return a;
}

// Characters a line must not start with: closing punctuation, small kana, the length mark.
bool NoBreakBefore(char32_t c) {
    static constexpr auto kClosing =
        Sorted<51>({U'、', U'。', U'，', U'．', U'・', U'：', U'；', U'？', U'！', U'ー', U'」', U'』', U'）',
                    U'】', U'〉', U'》', U'〕', U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ', U'っ', U'ゃ', U'ゅ', U'ょ',
                    U'ゎ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ッ', U'ャ', U'ュ', U'ョ', U'ヮ', U'ヵ', U'ヶ',
                    U'々', U'ゝ', U'ゞ', U'ヽ', U'ヾ', U'.',  U',',  U'!',  U'?',  U':',  U')',  U'%'});
    return std::binary_search(kClosing.begin(), kClosing.end(), c) || c == U';' || c == U']' || c == U'}';
}

// Characters a line must not end with: opening brackets.
bool NoBreakAfter(char32_t c) {
    static constexpr auto kOpening =
        Sorted<10>({U'「', U'『', U'（', U'【', U'〈', U'《', U'〔', U'(', U'[', U'{'});
    return std::binary_search(kOpening.begin(), kOpening.end(), c);
}

// Between two characters that are not CJK this allows no break. Next to a CJK character a break is
// allowed unless punctuation forbids it: 日本 may split in the middle, 日。 and （日 may not.
bool BreakBetween(char32_t a, char32_t b) {
    return (IsCjkCharacter(a) || IsCjkCharacter(b)) && !NoBreakBefore(b) && !NoBreakAfter(a);
}

struct LineRange {
    size_t begin = 0;
    size_t end = 0; // past the last character drawn (trailing spaces at a wrap are left out)
    float width = 0.0f;
};

// Greedy line breaking into `lines`, which it clears first; wrapWidth <= 0 means no wrapping.
void BreakLines(Font& font, const std::u32string& text, int size, FontStyle style, float wrapWidth,
                std::vector<LineRange>& lines) {
    lines.clear();
    const bool wrap = wrapWidth > 0.0f;
    const size_t n = text.size();
    if (n == 0) {
        return;
    }
    size_t i = 0;
    while (true) {
        const size_t lineStart = i;
        float pen = 0.0f;
        char32_t prev = 0;
        // After the last character that is not a space.
        size_t contentEnd = lineStart;
        float contentWidth = 0.0f;
        // The last break opportunity: where the next line would start, and this line's end and width.
        size_t breakNext = kNone;
        size_t breakEnd = lineStart;
        float breakWidth = 0.0f;
        bool wrapped = false;
        while (i < n && text[i] != U'\n') {
            const char32_t c = text[i];
            // The previous character and the content end stay as they are, so the characters on
            // either side still kern with each other.
            if (IsInvisible(c)) {
                ++i;
                continue;
            }
            const float kern = prev != 0 ? font.Kerning(prev, c, size) : 0.0f;
            const float w = kern + font.Advance(c, size, style);
            if (IsSpace(c)) {
                // Spaces at the start of a line offer no break, since breaking there would leave
                // an empty line.
                if (contentEnd > lineStart) {
                    breakNext = i + 1;
                    breakEnd = contentEnd;
                    breakWidth = contentWidth;
                }
                // Spaces hang past the edge instead of wrapping.
                pen += w;
                prev = c;
                ++i;
                continue;
            }
            if (prev != 0 && !IsSpace(prev) && BreakBetween(prev, c)) {
                breakNext = i;
                breakEnd = contentEnd;
                breakWidth = contentWidth;
            }
            // A line always takes its first character, however wide.
            if (wrap && contentEnd > lineStart && pen + w > wrapWidth + kEpsilon) {
                // With characters 10 wide and a wrap width of 50, "aaa bbb" overflows at the
                // second b (60 > 50). The line ends after the third a with width 30, and i goes
                // back to the first b, which is measured again from a fresh pen.
                if (breakNext != kNone) {
                    lines.push_back({lineStart, breakEnd, breakWidth});
                    i = breakNext;
                } else {
                    // One word wider than the line: break it between letters.
                    lines.push_back({lineStart, contentEnd, contentWidth});
                }
                // A wrap swallows the spaces it broke at.
                while (i < n && IsSpace(text[i])) {
                    ++i;
                }
                wrapped = true;
                break;
            }
            pen += w;
            prev = c;
            ++i;
            contentEnd = i;
            contentWidth = pen;
        }
        if (wrapped) {
            if (i >= n) {
                break;
            }
            continue;
        }
        // A paragraph's last line is stored even when empty, so "a\n\nb" gives three lines.
        lines.push_back({lineStart, contentEnd, contentWidth});
        if (i >= n) {
            break;
        }
        ++i; // past the line break, which always opens a line, even at the very end
        if (i >= n) {
            lines.push_back({i, i, 0.0f});
            break;
        }
    }
}

// The last line counts in full whatever the spacing: three lines of 20 pixels at spacing 1.5 take
// 2 * 30 + 20 = 80.
float BlockHeight(size_t lineCount, const FontMetrics& m, float lineSpacing) {
    if (lineCount == 0) {
        return 0.0f;
    }
    return static_cast<float>(lineCount - 1) * m.lineHeight * lineSpacing + m.lineHeight;
}

float WidestLine(const std::vector<LineRange>& lines) {
    float widest = 0.0f;
    for (const auto& l : lines) {
        widest = std::max(widest, l.width);
    }
    return widest;
}

// Layout runs on the main thread only, text after text: these buffers keep the size of the longest text
// seen, so laying out a changed text allocates nothing once they have grown.
struct Scratch {
    std::u32string text;
    std::vector<LineRange> lines;
    std::vector<LineRange> trial; // the best fit's tries
};

// Callers hold references into these buffers, so nothing they call may decode another text
// meanwhile. Fits writes to trial alone and leaves lines untouched.
Scratch& Buffers() {
    thread_local Scratch scratch;
    return scratch;
}

bool Fits(Font& font, const std::u32string& text, const TextSettings& s, int size, Vector2 rect) {
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    std::vector<LineRange>& lines = Buffers().trial;
    BreakLines(font, text, size, s.fontStyle, wrap ? std::max(rect.x, kEpsilon) : 0.0f, lines);
    // The width is checked even when wrapping, because a single character wider than the rectangle
    // still gets a line. Words broken between letters count as fitting.
    return BlockHeight(lines.size(), font.Metrics(size), s.lineSpacing) <= rect.y + kEpsilon &&
           WidestLine(lines) <= rect.x + kEpsilon;
}

int BestFit(Font& font, const std::u32string& text, const TextSettings& s, Vector2 rect) {
    const int lo = Font::ClampSize(s.resizeTextMinSize);
    const int hi = std::max(lo, Font::ClampSize(s.resizeTextMaxSize));
    if (!Fits(font, text, s, lo, rect)) {
        return lo;
    }
    // Fitting grows with the size almost everywhere; the search finds a fitting size and the walk up makes
    // sure the next one does not fit either.
    int good = lo;
    // good has been seen to fit; bad either failed or is hi + 1, which is not tried. With a range
    // of 10 to 40 the first try is 25, and if that fits the next is 33.
    int bad = hi + 1;
    while (bad - good > 1) {
        const int mid = good + (bad - good) / 2;
        if (Fits(font, text, s, mid, rect)) {
            good = mid;
        } else {
            bad = mid;
        }
    }
    while (good < hi && Fits(font, text, s, good + 1, rect)) {
        ++good;
    }
    return good;
}

// Column and Row rely on the enum listing its anchors row by row, three to a row: a value of 5
// gives column 2 and row 1, flush right and centred vertically.
int Column(TextAnchor a) {
    return static_cast<int>(a) % 3;
}
int Row(TextAnchor a) {
    return static_cast<int>(a) / 3;
}

} // namespace

TextLayoutResult TextLayout::Build(Font& font, std::string_view utf8, const TextSettings& settings,
                                   Vector2 rectSize) {
    TextLayoutResult result;
    Build(font, utf8, settings, rectSize, result);
    return result;
}

void TextLayout::Build(Font& font, std::string_view utf8, const TextSettings& settings, Vector2 rectSize,
                       TextLayoutResult& result) {
    // The result is emptied in place rather than replaced, so its vectors keep their capacity when
    // a caller reuses it.
    result.glyphs.clear();
    result.lines.clear();
    result.caretX.clear();
    result.caretLine.clear();
    result.fontSize = 0;
    result.width = 0.0f;
    result.height = 0.0f;
    result.truncated = false;
    result.ascent = 0.0f;
    result.lineHeight = 0.0f;
    result.atlasVersion = 0;
    Scratch& scratch = Buffers();
    std::u32string& text = scratch.text;
    DecodeUtf8(utf8, text);
    int size = settings.fontSize;
    if (settings.resizeTextForBestFit) {
        size = BestFit(font, text, settings, rectSize);
    }
    if (size <= 0) {
        return;
    }
    size = Font::ClampSize(size);
    result.fontSize = size;
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
    std::vector<LineRange>& lines = scratch.lines;
    BreakLines(font, text, size, settings.fontStyle, wrap ? std::max(rectSize.x, kEpsilon) : 0.0f, lines);
    const FontMetrics metrics = font.Metrics(size);
    const float advance = metrics.lineHeight * settings.lineSpacing;
    if (settings.verticalOverflow == VerticalWrapMode::Truncate) {
        size_t shown = lines.size();
        // Whole lines are dropped from the end, down to none if need be: three lines of 20 pixels
        // at spacing 1 need 60, so a height of 50 keeps two.
        while (shown > 0 && BlockHeight(shown, metrics, settings.lineSpacing) > rectSize.y + kEpsilon) {
            --shown;
        }
        result.truncated = shown < lines.size();
        lines.resize(shown);
    }
    result.height = BlockHeight(lines.size(), metrics, settings.lineSpacing);
    result.width = WidestLine(lines);
    result.ascent = metrics.ascent;
    result.lineHeight = metrics.lineHeight;
    // One entry more than there are characters, for the caret behind the last one. With no line
    // left to show, they all stay zero.
    result.caretX.assign(text.size() + 1, 0.0f);
    result.caretLine.assign(text.size() + 1, 0);

    GlyphAtlas& atlas = font.Atlas();
    // Everything is rasterised before any UV is read, so a page growing midway cannot leave stale UVs.
    for (const auto& line : lines) {
        for (size_t i = line.begin; i < line.end; ++i) {
            if (!IsInvisible(text[i]) && !IsSpace(text[i])) {
                atlas.Get(text[i], size, settings.fontStyle);
            }
        }
    }

    float top = 0.0f;
    switch (Row(settings.alignment)) {
    case 1:
        top = (rectSize.y - result.height) * 0.5f;
        break;
    case 2:
        top = rectSize.y - result.height;
        break;
    default:
        break;
    }
    // Whole pixels keep the glyphs crisp.
    top = std::round(top);
    for (size_t l = 0; l < lines.size(); ++l) {
        const LineRange& range = lines[l];
        LaidOutLine line;
        line.width = range.width;
        // Each line rounds its own multiple of the advance, so errors do not add up: 22.4 gives
        // offsets 0, 22, 45 and 67.
        line.baseline = top + metrics.ascent + std::round(static_cast<float>(l) * advance);
        switch (Column(settings.alignment)) {
        case 1:
            line.x = std::round((rectSize.x - range.width) * 0.5f);
            break;
        case 2:
            line.x = std::round(rectSize.x - range.width);
            break;
        default:
            break;
        }
        line.firstGlyph = result.glyphs.size();
        float pen = line.x;
        char32_t prev = 0;
        // Characters a wrap swallowed sit at the end of the line before the next one.
        const size_t nextBegin = l + 1 < lines.size() ? lines[l + 1].begin : text.size() + 1;
        for (size_t i = range.begin; i < range.end; ++i) {
            const char32_t c = text[i];
            if (IsInvisible(c)) {
                result.caretX[i] = pen;
                result.caretLine[i] = static_cast<uint32_t>(l);
                continue;
            }
            // Same rule as in BreakLines, or the glyphs would not fill the width the line was
            // measured and aligned with.
            if (prev != 0) {
                pen += font.Kerning(prev, c, size);
            }
            result.caretX[i] = pen;
            result.caretLine[i] = static_cast<uint32_t>(l);
            if (!IsSpace(c)) {
                // The pass above has already stored this glyph, so this is a plain lookup and the
                // page cannot change size here.
                const AtlasGlyph& g = atlas.Get(c, size, settings.fontStyle);
                if (g.width > 0) {
                    PlacedGlyph p;
                    p.character = c;
                    p.index = static_cast<uint32_t>(i);
                    p.page = g.page;
                    // Only the drawn position is rounded. The pen keeps its fraction, so long
                    // lines do not drift from their measured width.
                    p.x = std::round(pen) + static_cast<float>(g.left);
                    p.y = line.baseline - static_cast<float>(g.top);
                    p.width = static_cast<float>(g.width);
                    p.height = static_cast<float>(g.height);
                    p.u0 = g.u0;
                    p.v0 = g.v0;
                    p.u1 = g.u1;
                    p.v1 = g.v1;
                    result.glyphs.push_back(p);
                }
            }
            pen += font.Advance(c, size, settings.fontStyle);
            prev = c;
        }
        // Covers trailing spaces, the line break itself and, on the last line shown, the end of
        // the text. After truncation the carets of the hidden characters gather here as well.
        for (size_t i = range.end; i < nextBegin && i < result.caretX.size(); ++i) {
            result.caretX[i] = pen;
            result.caretLine[i] = static_cast<uint32_t>(l);
            if (i < text.size() && IsSpace(text[i])) {
                pen += font.Advance(text[i], size, settings.fontStyle);
            }
        }
        line.glyphCount = result.glyphs.size() - line.firstGlyph;
        result.lines.push_back(line);
    }
    // Read last, after any page growth, so it stands for the state the copied UVs belong to.
    result.atlasVersion = atlas.Version();
}

// Only explicit line breaks split the text here; wrapping and best fit are ignored.
float TextLayout::PreferredWidth(Font& font, std::string_view utf8, const TextSettings& settings) {
    if (settings.fontSize <= 0) {
        return 0.0f;
    }
    Scratch& scratch = Buffers();
    DecodeUtf8(utf8, scratch.text);
    BreakLines(font, scratch.text, Font::ClampSize(settings.fontSize), settings.fontStyle, 0.0f,
               scratch.lines);
    return WidestLine(scratch.lines);
}

float TextLayout::PreferredHeight(Font& font, std::string_view utf8, const TextSettings& settings,
                                  float width) {
    if (settings.fontSize <= 0) {
        return 0.0f;
    }
    const int size = Font::ClampSize(settings.fontSize);
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
    Scratch& scratch = Buffers();
    DecodeUtf8(utf8, scratch.text);
    BreakLines(font, scratch.text, size, settings.fontStyle, wrap ? std::max(width, kEpsilon) : 0.0f,
               scratch.lines);
    return BlockHeight(scratch.lines.size(), font.Metrics(size), settings.lineSpacing);
}

// Runs the search whether or not resizeTextForBestFit is set; only Build looks at that flag.
int TextLayout::BestFitSize(Font& font, std::string_view utf8, const TextSettings& settings,
                            Vector2 rectSize) {
    Scratch& scratch = Buffers();
    DecodeUtf8(utf8, scratch.text);
    return BestFit(font, scratch.text, settings, rectSize);
}

} // namespace engine
