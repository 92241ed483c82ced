/*
 * Asks fonts for glyphs before play needs them, in two passes over lists that the scene or AddText
 * fills. Text components are requested with the font, style and displayed string they have at that
 * moment; loose size-and-string entries go to one shared font picked for the current language.
 * CacheAllFonts runs both passes in a coroutine, and each pass converts canvas units to pixels
 * with the scale the canvas has just then.
 */
#include "game/ui/FontCacheManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/text/fonts/Font.h"
#include "engine/text/fonts/FontSettings.h"
#include "engine/ui/Canvas.h"

#include <cmath>

namespace quillory {

ENGINE_COMPONENT(FontCacheManager);

void FontCacheManager::CachedGlyphs::Describe(engine::FieldList<CachedGlyphs>& f) {
    f.Field("size", &CachedGlyphs::size).Field("text", &CachedGlyphs::text);
}

void FontCacheManager::Describe(engine::FieldList<FontCacheManager>& f) {
    f.Field("font", &FontCacheManager::font)
        .Field("precacheTexts", &FontCacheManager::precacheTexts)
        .Field("precacheGlyphs", &FontCacheManager::precacheGlyphs);
    f.Method("CacheAllFonts", &FontCacheManager::CacheAllFonts);
}

void FontCacheManager::AddText(int fontSize, const std::string& text) {
    precacheGlyphs.push_back({fontSize, text});
}

void FontCacheManager::AddText(engine::ui::Text* text) {
    precacheTexts.emplace_back(text);
}

// The lists are not emptied afterwards, so a second call requests their entries again, together
// with those added since.
void FontCacheManager::CacheAllFonts() {
    StartCoroutine("IE_CacheFont", IE_CacheFont());
}

namespace {

// Pixels per canvas unit of the screen's interface: the first root canvas laid out so far.
float InterfaceScale(const engine::GameObject* near) {
    if (near) {
        if (auto* canvas = near->GetComponentInParent<engine::ui::Canvas>(true)) {
            return canvas->scaleFactor();
        }
    }
    for (engine::ui::Canvas* canvas : engine::ui::Canvas::All()) {
        if (canvas->IsRootCanvas()) {
            return canvas->scaleFactor();
        }
    }
    // With no root canvas at all, one unit counts as one pixel.
    return 1.0f;
}

int PixelSize(int units, float scale) {
    // Rounds to the nearest pixel before clamping: 15 units at scale 1.5 are 22.5 and become 23.
    return engine::Font::ClampSize(static_cast<int>(std::lround(static_cast<float>(units) * scale)));
}

} // namespace

engine::Routine FontCacheManager::IE_CacheFont() {
    lastRequests = 0;
    for (auto& ref : precacheTexts) {
        engine::ui::Text* text = ref.Get();
        if (!text) {
            continue;
        }
        if (engine::Font* f = text->CurrentFont()) {
            f->RequestCharacters(text->DisplayedText(),
                                 PixelSize(text->fontSize, InterfaceScale(text->gameObject)),
                                 text->fontStyle);
            ++lastRequests;
        }
    }
    if (!precacheGlyphs.empty()) {
        const engine::FontSettings& settings = engine::FontSettings::Shared();
        engine::FontDesc desc = settings.DefaultFont();
        if (!font.empty()) {
            desc.family = font;
            desc.style = "Regular";
        }
        // Asking at size 1000 turns the answer into a ratio. If the language's font comes back at
        // 900, a 40-unit entry under a canvas scale of 2 is rendered at 40 * 2 * 0.9 = 72 pixels.
        const engine::FontSettings::Choice choice = settings.ForCurrentLanguage(desc, 1000);
        std::shared_ptr<engine::Font> shared = engine::Font::Get(choice.font);
        const float scale = InterfaceScale(gameObject) * static_cast<float>(choice.size) / 1000.0f;
        if (shared) {
            for (const CachedGlyphs& glyphs : precacheGlyphs) {
                shared->RequestCharacters(glyphs.text, PixelSize(glyphs.size, scale),
                                          engine::FontStyle::Normal);
                ++lastRequests;
            }
        }
    }
    // The body never suspends; this statement is what makes the function a coroutine.
    co_return;
}

} // namespace quillory
