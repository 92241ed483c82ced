#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The game's displayed texts: terms looked up by name in the current language, from the terms table
// in assets/text/terms.json:
//   {"languages": [{"name": "English", "code": "en-US", "region": "United States"}, ...],
//    "terms": {"SHORT METERS": {"English": "m", "German": "m", ...}, ...}}
// Process-wide. The table loads on first use; a missing or damaged table is logged and leaves an empty
// table, so every lookup falls back to the term's own name.
class Localization {
public:
    struct Language {
        std::string name;   // "English"; the name the game and the settings use
        std::string code;   // "en-US"
        std::string region; // "United States"; may be empty
    };

    using ChangeListener = std::function<void()>;

    static std::filesystem::path DefaultTablePath();

    // Each load replaces the table and picks the start language: the device's language when the table
    // has it, else English. False (with a log line) when the table could not be read in full; entries
    // that could be read are kept.
    static bool Load();
    static bool LoadFile(const std::filesystem::path& file);
    // `origin` names the table in log lines.
    static bool LoadText(std::string_view json, std::string_view origin);

    static const std::vector<Language>& Languages();
    static bool HasLanguage(std::string_view name);

    static std::string CurrentLanguage();
    // False (and no change) for a language the table does not have.
    static bool SetCurrentLanguage(std::string_view name);
    // Parts of the current language's code "en-US": "en", "US", and the whole code; and its region's name.
    static std::string CurrentLanguageCode();
    static std::string CurrentRegionCode();
    static std::string CurrentCultureCode();
    static std::string CurrentRegionName();

    // The device's language by name ("German", "ChineseTraditional"; "Unknown" when the locale names
    // no language the game knows), from LC_ALL, LC_MESSAGES or LANG (see SystemLocale).
    static std::string SystemLanguage();
    static std::string LanguageFromLocale(std::string_view locale);

    // The term in the current language; a term missing there (or empty) falls back to English, then to
    // the term itself, with one warning per term and language.
    static std::string GetTranslation(std::string_view term);

    // Called after the current language changes or a table loads, so shown texts can refresh.
    // Returns an id for RemoveChangeListener.
    static int AddChangeListener(ChangeListener listener);
    static void RemoveChangeListener(int id);
};

} // namespace engine
