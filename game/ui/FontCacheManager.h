#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Text.h"
#include "game/core/Singleton.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Font;
}

namespace quillory {

// Renders the glyphs of texts that will appear during play into the interface font's atlas ahead
// of their first use. Sizes are canvas units, rendered at the pixel size the screen's canvas gives them.
class FontCacheManager : public Singleton<FontCacheManager> {
public:
    struct CachedGlyphs {
        int size = 0;
        std::string text;
        static void Describe(engine::FieldList<CachedGlyphs>& f);
    };

    // The interface font by family; empty for the default one (in the current language's choice).
    std::string font;
    std::vector<engine::Ref<engine::ui::Text>> precacheTexts;
    std::vector<CachedGlyphs> precacheGlyphs;

    void AddText(int fontSize, const std::string& text);
    void AddText(engine::ui::Text* text);
    void CacheAllFonts();
    // Requests made by the last CacheAllFonts, for the curious.
    int lastRequests = 0;

    static void Describe(engine::FieldList<FontCacheManager>& f);

private:
    engine::Routine IE_CacheFont();
};

} // namespace quillory
