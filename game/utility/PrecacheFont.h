#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Routine.h"
#include "engine/text/fonts/Font.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Renders the glyphs of the interface's common characters into the configured fonts ahead of use,
// one character per frame, so the first texts that need them do not stall.
class PrecacheFont : public engine::Component {
public:
    static constexpr std::string_view GLYPHS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!$%*-+=:;',.?/";

    struct CacheFont {
        // An installed family, found through the font configuration.
        std::string theFont;
        int size = 14;
        engine::FontStyle style = engine::FontStyle::Normal;
        static void Describe(engine::FieldList<CacheFont>& f);
    };

    std::vector<CacheFont> myCustomFonts;
    std::vector<std::string> customStrings;

    static void Describe(engine::FieldList<PrecacheFont>& f);
    void Awake() override;

private:
    engine::Routine IE_Precache(CacheFont font);
};

} // namespace quillory
