/*
 * Starts one coroutine per configured font on waking, and each requests a single glyph per frame.
 * The fonts advance side by side, so a frame's work grows with the number of fonts, not with the
 * number of characters.
 */
#include "game/utility/PrecacheFont.h"

#include "engine/core/ComponentRegistry.h"

namespace quillory {

ENGINE_COMPONENT(PrecacheFont);

namespace {

engine::FontDesc FontOf(const std::string& family) {
    engine::FontDesc desc;
    desc.family = family;
    return desc;
}

} // namespace

void PrecacheFont::CacheFont::Describe(engine::FieldList<CacheFont>& f) {
    f.EnumNames<engine::FontStyle>({{"Normal", engine::FontStyle::Normal},
                                    {"Bold", engine::FontStyle::Bold},
                                    {"Italic", engine::FontStyle::Italic},
                                    {"BoldAndItalic", engine::FontStyle::BoldAndItalic}});
    f.Field("theFont", &CacheFont::theFont).Field("size", &CacheFont::size).Field("style", &CacheFont::style);
}

void PrecacheFont::Describe(engine::FieldList<PrecacheFont>& f) {
    f.Field("myCustomFonts", &PrecacheFont::myCustomFonts)
        .Field("customStrings", &PrecacheFont::customStrings);
}

void PrecacheFont::Awake() {
    for (const CacheFont& font : myCustomFonts) {
        StartCoroutine(IE_Precache(font));
    }
}

// The entry is taken by value because the coroutine outlives the loop that starts it; a reference
// could dangle once myCustomFonts changes.
engine::Routine PrecacheFont::IE_Precache(CacheFont font) {
    std::shared_ptr<engine::Font> face = engine::Font::Get(FontOf(font.theFont));
    // A family that cannot be found is passed over without a message.
    if (!face) {
        co_return;
    }
    // One byte is one character here because GLYPHS is plain ASCII; a multi-byte letter would be
    // cut apart by substr.
    for (size_t i = 0; i < GLYPHS.size(); ++i) {
        face->RequestCharacters(GLYPHS.substr(i, 1), font.size, font.style);
        co_await engine::NextFrame{};
    }
}

} // namespace quillory
