#pragma once

#include "engine/text/fonts/Font.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace engine {

// Which font each language shows, from assets/config/fonts.json:
//   {"default": {"family": "Comfortaa", "style": "Bold", "fallbacks": ["DejaVu Sans"]},
//    "languages": {"Japanese": {"family": "Comfortaa", "style": "Bold",
//                               "fallbacks": ["MotoyaLMaru", "DejaVu Sans"], "sizeScale": 0.9}}}
// "default" is the interface font; a language entry replaces the authored font of every text while that
// language is shown, and scales its size ("sizeScale", 1 when left out). A language without an entry
// keeps the authored font and size. Damaged entries are logged with the file and the path and skipped.
class FontSettings {
public:
    struct Entry {
        FontDesc font;
        float sizeScale = 1.0f;
    };
    struct Choice {
        FontDesc font;
        int size = 0;
    };

    static std::filesystem::path DefaultPath();
    // The game's settings, read from DefaultPath() on first use.
    static const FontSettings& Shared();
    // A missing or unreadable file is logged and gives the built-in settings (the system's sans-serif).
    static FontSettings LoadFile(const std::filesystem::path& file);
    // `origin` names the settings in log lines.
    static FontSettings FromJson(std::string_view json, std::string_view origin);

    const FontDesc& DefaultFont() const { return defaultFont; }
    const std::map<std::string, Entry, std::less<>>& Languages() const { return languages; }

    Choice ForLanguage(std::string_view language, const FontDesc& authored, int authoredSize) const;
    // For the language the game currently shows.
    Choice ForCurrentLanguage(const FontDesc& authored, int authoredSize) const;

private:
    FontDesc defaultFont{"sans-serif", "Regular", {}};
    std::map<std::string, Entry, std::less<>> languages;
};

} // namespace engine
