#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The device's locale as the C library would pick it: LC_ALL, then the category's variable, then LANG.
// Tests pin it with ScopedOverride instead of touching the real environment.
class SystemLocale {
public:
    // A locale name split into its parts: "zh_TW.UTF-8" or "zh-Hant-TW" gives zh / Hant / TW.
    // The language is lower case, the script title case and the region upper case; missing parts are empty.
    struct Parts {
        std::string language;
        std::string script;
        std::string region;
    };

    // The locale for messages (the device's language) and for numbers; empty when nothing is set.
    static std::string Messages();
    static std::string Numeric();

    static Parts Parse(std::string_view locale);
    // True for the C library's untranslated locales ("C", "POSIX", "C.UTF-8") and for an empty name.
    static bool IsPlainC(std::string_view locale);

    // Replaces the environment's locale variables while it lives; nests, restoring the previous view.
    class ScopedOverride {
    public:
        // Every variable given; the ones left out count as unset.
        explicit ScopedOverride(std::map<std::string, std::string, std::less<>> variables);
        // Shorthand for a device with only LANG set.
        explicit ScopedOverride(std::string_view lang);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        std::map<std::string, std::string, std::less<>> variables;
        const ScopedOverride* previous;
        friend class SystemLocale;
    };

private:
    static std::string Variable(std::string_view name);
    static std::string Pick(std::string_view category);
};

} // namespace engine
