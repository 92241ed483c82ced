/*
 * Turns a label's text or localisation term into glyph quads. Each build runs the same chain:
 * resolve the font for the current language, fetch the translated text, strip its colour tags,
 * compute pixel settings, lay out, then emit one quad per glyph. Each costly step keeps its last
 * result beside the inputs it came from and runs again only when those differ. ResolveFont must
 * run before SettingsAt, which reads the size ratio it stores. The measuring methods share the
 * chain but work at one pixel per canvas unit.
 */
#include "engine/ui/Text.h"

#include "engine/animation/AnimatedProperties.h"
#include "engine/text/Localization.h"
#include "engine/text/fonts/FontSettings.h"
#include "engine/text/fonts/GlyphAtlas.h"

#include <cmath>

namespace engine::ui {

// The variable exists only so that its initialiser runs at start-up and registers the colour for
// animation; nothing reads it.
[[maybe_unused]] static const bool colorAnimated = AnimatedProperties::RegisterColor<Text>(
    "Text", "color", [](const Text& g) { return g.color; }, [](Text& g, Color c) { g.color = c; });

namespace {

// Bumped whenever the language or the terms change, so texts look their terms up again only then.
uint64_t& languageGeneration() {
    // Starts at 1 while the generations stored in each Text start at 0, so a fresh label never
    // matches by accident.
    static uint64_t generation = 1;
    // The static initialiser adds the listener once, on the first call. The lambda needs no
    // capture because generation is static too.
    static const int listener = Localization::AddChangeListener([] { ++generation; });
    (void)listener;
    return generation;
}

// Covers the nine settings that SettingsAt fills. A setting added there must be compared here as
// well, or Populate would keep an old layout after it changes.
bool SameSettings(const TextSettings& a, const TextSettings& b) {
    return a.fontSize == b.fontSize && a.fontStyle == b.fontStyle && a.lineSpacing == b.lineSpacing &&
           a.alignment == b.alignment && a.horizontalOverflow == b.horizontalOverflow &&
           a.verticalOverflow == b.verticalOverflow && a.resizeTextForBestFit == b.resizeTextForBestFit &&
           a.resizeTextMinSize == b.resizeTextMinSize && a.resizeTextMaxSize == b.resizeTextMaxSize;
}

} // namespace

void Text::Describe(FieldList<Text>& f) {
    f.Base<Graphic>();
    f.EnumNames<FontStyle>({{"Normal", FontStyle::Normal},
                            {"Bold", FontStyle::Bold},
                            {"Italic", FontStyle::Italic},
                            {"BoldAndItalic", FontStyle::BoldAndItalic}});
    f.EnumNames<TextAnchor>({{"UpperLeft", TextAnchor::UpperLeft},
                             {"UpperCenter", TextAnchor::UpperCenter},
                             {"UpperRight", TextAnchor::UpperRight},
                             {"MiddleLeft", TextAnchor::MiddleLeft},
                             {"MiddleCenter", TextAnchor::MiddleCenter},
                             {"MiddleRight", TextAnchor::MiddleRight},
                             {"LowerLeft", TextAnchor::LowerLeft},
                             {"LowerCenter", TextAnchor::LowerCenter},
                             {"LowerRight", TextAnchor::LowerRight}});
    f.EnumNames<HorizontalWrapMode>(
        {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
    f.EnumNames<VerticalWrapMode>(
        {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}});
    f.Field("text", &Text::text)
        .Field("term", &Text::term)
        .Field("fontFamily", &Text::fontFamily)
        .Field("fontFace", &Text::fontFace)
        .Field("fontSize", &Text::fontSize)
        .Field("fontStyle", &Text::fontStyle)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("verticalOverflow", &Text::verticalOverflow)
        .Field("resizeTextForBestFit", &Text::resizeTextForBestFit)
        .Field("resizeTextMinSize", &Text::resizeTextMinSize)
        .Field("resizeTextMaxSize", &Text::resizeTextMaxSize)
        .Field("richText", &Text::richText);
}

// Returns a reference to a member, either the authored text or the cached translation, so it holds
// only until that member changes. A term takes precedence over the text.
const std::string& Text::DisplayedText() {
    if (term.empty()) {
        return text;
    }
    const uint64_t generation = languageGeneration();
    if (!shownResolved || shownTerm != term || shownGeneration != generation) {
        shown = Localization::GetTranslation(term);
        shownTerm = term;
        shownGeneration = generation;
        shownResolved = true;
    }
    return shown;
}

const std::string& Text::LaidOutText() {
    const std::string& source = DisplayedText();
    if (!richText) {
        return source;
    }
    // Compares the full source string, so a changed text, term or language leads to a new parse.
    // Populate relies on this call having refreshed rich.runs.
    if (!richParsed || richSource != source) {
        rich = RichText::Parse(source);
        richSource = source;
        richParsed = true;
    }
    return rich.plain;
}

void Text::ResolveFont() {
    const uint64_t generation = languageGeneration();
    // The family, the face and the language generation are the whole cache key; authored size is
    // left out because only a ratio is stored here.
    if (fontResolved && generation == fontGeneration && resolvedFamily == fontFamily &&
        resolvedFace == fontFace) {
        return;
    }
    const FontSettings& settings = FontSettings::Shared();
    FontDesc authored = settings.DefaultFont();
    // A family without a face gets "Regular" rather than the default font's face, which the new
    // family may lack. A face alone keeps the default family.
    if (!fontFamily.empty()) {
        authored.family = fontFamily;
        authored.style = fontFace.empty() ? "Regular" : fontFace;
    } else if (!fontFace.empty()) {
        authored.style = fontFace;
    }
    // The language's entry can swap the font; its size scale is kept as a ratio and read per layout.
    const FontSettings::Choice choice = settings.ForCurrentLanguage(authored, 1000);
    font = Font::Get(choice.font);
    resolvedFamily = fontFamily;
    resolvedFace = fontFace;
    fontChoiceSize = choice.size;
    fontGeneration = generation;
    fontResolved = true;
}

Font* Text::CurrentFont() {
    ResolveFont();
    return font.get();
}

TextSettings Text::SettingsAt(float pixelsPerUnit, int size) const {
    // ResolveFont asked for size 1000, so an answer of 1200 means a scale of 1.2. Size 14 at 2
    // pixels per unit then becomes 14 * 1.2 * 2 = 33.6, rounded to 34 before clamping.
    const float languageScale = static_cast<float>(fontChoiceSize) / 1000.0f;
    auto px = [&](int s) {
        return Font::ClampSize(
            static_cast<int>(std::lround(static_cast<float>(s) * languageScale * pixelsPerUnit)));
    };
    TextSettings s;
    s.fontSize = px(size);
    s.fontStyle = fontStyle;
    // The subtraction gives zero for finite numbers only, so NaN and infinity fall back to 1. A
    // NaN would also never equal itself in SameSettings and would force a new layout on every
    // build.
    s.lineSpacing = lineSpacing - lineSpacing == 0.0f ? lineSpacing : 1.0f;
    s.alignment = alignment;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    s.resizeTextForBestFit = resizeTextForBestFit;
    s.resizeTextMinSize = px(resizeTextMinSize);
    // Keeps the best-fit range valid when the authored maximum is below the minimum.
    s.resizeTextMaxSize = std::max(s.resizeTextMinSize, px(resizeTextMaxSize));
    return s;
}

// At a scale of 1 the pixel result can be read as canvas units.
float Text::preferredWidth() {
    ResolveFont();
    return TextLayout::PreferredWidth(*font, LaidOutText(), SettingsAt(1.0f, fontSize));
}

float Text::preferredHeight(float width) {
    ResolveFont();
    return TextLayout::PreferredHeight(*font, LaidOutText(), SettingsAt(1.0f, fontSize), width);
}

// A width of zero or less means no limit, so the height is measured at the text's own preferred
// width. That preferred width is returned in either case.
Vector2 Text::PreferredSize(float width) {
    const float w = preferredWidth();
    return {w, preferredHeight(width > 0.0f ? width : w)};
}

void Text::Populate(const GraphicBuild& build) {
    ResolveFont();
    const std::string& shownText = LaidOutText();
    // The absolute value copes with a flipped element, and the fallback avoids a zero font scale
    // and a division by zero below. A layout size of 28 pixels at scale 2 is reported as 14 canvas
    // units.
    const float ppu = std::fabs(build.scale.y) > 1e-6f ? std::fabs(build.scale.y) : 1.0f;
    const TextSettings settings = SettingsAt(ppu, fontSize);
    const Vector2 size{std::fabs(build.screenRect.width), std::fabs(build.screenRect.height)};
    // Only the size of the rectangle counts, not its place, so a label that merely moves keeps its
    // layout. The atlas version is included because stored glyph coordinates refer to the atlas as
    // it was when they were made.
    const bool stale = !hasLayout || layoutFont != font.get() || layoutSize.x != size.x ||
                       layoutSize.y != size.y || !SameSettings(settings, layoutSettings) ||
                       layoutText != shownText || layout.atlasVersion != font->Atlas().Version();
    if (stale) {
        TextLayout::Build(*font, shownText, settings, size, layout);
        layoutText = shownText;
        layoutSettings = settings;
        layoutSize = size;
        layoutFont = font.get();
        hasLayout = true;
        // Building may grow the atlas: the result already carries the version it ends at.
        lastFontSize = static_cast<int>(std::lround(static_cast<float>(layout.fontSize) / ppu));
    }
    const float left = build.screenRect.xMin();
    const float top = build.screenRect.yMax();
    const Color drawColor = DrawColor();
    const QuadStyle base = build.Style(drawColor);
    // The richText test is needed because runs from an earlier parse stay in rich after the flag
    // is turned off.
    const std::vector<ColorRun>* runs = richText && !rich.runs.empty() ? &rich.runs : nullptr;
    // Only moves forward across the glyph loop, so runs and glyphs are walked once together. This
    // needs both to be in text order.
    size_t run = 0;
    for (const PlacedGlyph& g : layout.glyphs) {
        QuadStyle style = base;
        if (runs) {
            // Glyphs come in text order; a tag's colour takes the text's alpha, so fades still apply.
            while (run < runs->size() && (*runs)[run].end <= g.index) {
                ++run;
            }
            // The end is exclusive: a run from 3 to 6 colours indices 3, 4 and 5. A glyph in a gap
            // between runs keeps the base colour.
            if (run < runs->size() && (*runs)[run].begin <= g.index) {
                const Color c = (*runs)[run].color;
                style.color = build.Style(Color(c.r, c.g, c.b, c.a * drawColor.a)).color;
            }
        }
        // Set per glyph because the glyphs of one text can lie on different atlas pages.
        style.texture.kind = UITextureRef::Kind::GlyphPage;
        style.texture.atlas = &font->Atlas();
        style.texture.page = g.page;
        // Layout y grows downwards from the top edge while the screen's grows upwards. With top
        // 100, g.y 5 and height 10, the quad spans 85 to 95.
        const Rect quad(left + g.x, top - g.y - g.height, g.width, g.height);
        // Atlas rows run downwards: the quad's top edge samples v0.
        UIGeometry::AddQuad(*build.out, quad, Rect::MinMaxRect(g.u0, g.v1, g.u1, g.v0), style);
    }
}

} // namespace engine::ui
