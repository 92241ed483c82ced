/*
 * Asks fontconfig for the scalable face closest to a family and style, and copies out its file,
 * face index and first family name. One configuration is loaded by the first lookup and reused by
 * later ones. A substitute still counts as a result, so callers read exactFamily to learn whether
 * the requested family itself was found.
 */
#include "engine/text/fonts/FontMatch.h"

#include <fontconfig/fontconfig.h>
#include <string>

namespace engine {

namespace {

// Built once: scanning the font folders is the slow part, and the set does not change while we run.
// Released at exit so leak checkers see fontconfig's own caches go too.
struct SharedConfig {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~SharedConfig() {
        // A failed load leaves the pointer null, and then there is nothing to tear down.
        if (config != nullptr) {
            FcConfigDestroy(config);
            FcFini();
        }
    }
};

FcConfig* Config() {
    static SharedConfig shared;
    return shared.config;
}

// Family names compare as the font configuration does: without blanks and case.
std::string Folded(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c != ' ') {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
    return out;
}

bool SameFamily(std::string_view a, std::string_view b) {
    return Folded(a) == Folded(b);
}

} // namespace

std::optional<FontMatch> MatchFontFamily(std::string_view family, std::string_view style) {
    FcConfig* config = Config();
    if (config == nullptr) {
        return std::nullopt;
    }
    const std::string familyText(family);
    const std::string styleText(style);
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return std::nullopt;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyText.c_str()));
    if (!styleText.empty()) {
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(styleText.c_str()));
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Matching needs both substitutions first: the configuration's rules add alias and replacement
    // families, then the defaults fill in properties the pattern leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return std::nullopt;
    }
    std::optional<FontMatch> found;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        FontMatch m;
        m.file = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
            m.index = index;
        }
        FcChar8* name = nullptr;
        // A face may carry several family names, for instance in different languages. A match on
        // any of them counts as exact, and "DejaVu Sans" agrees with "dejavusans".
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            if (i == 0) {
                m.family = reinterpret_cast<const char*>(name);
            }
            if (SameFamily(reinterpret_cast<const char*>(name), familyText)) {
                m.exactFamily = true;
            }
        }
        found = std::move(m);
    }
    // The strings read above belong to this pattern, so it is released only after they have been
    // copied.
    FcPatternDestroy(match);
    return found;
}

} // namespace engine
