/*
 * Finds the locale name that applies to a category and splits such names into language, script and
 * region. Messages and Numeric go through Pick, which asks Variable for one name after another;
 * Variable reads either the innermost live override or the real environment. The overrides form a
 * chain through one process-wide pointer, so they must end in the reverse order of their creation.
 */
#include "engine/text/SystemLocale.h"

#include <cctype>
#include <cstdlib>

namespace engine {

namespace {

const SystemLocale::ScopedOverride*& ActiveOverride() {
    static const SystemLocale::ScopedOverride* active = nullptr;
    return active;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// True for an empty text as well, so callers also check the length.
bool AllAlpha(std::string_view text) {
    for (char c : text) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

bool AllDigits(std::string_view text) {
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Saves the override in force before the body replaces it, so the destructor can put it back.
SystemLocale::ScopedOverride::ScopedOverride(std::map<std::string, std::string, std::less<>> variables)
    : variables(std::move(variables)), previous(ActiveOverride()) {
    ActiveOverride() = this;
}

SystemLocale::ScopedOverride::ScopedOverride(std::string_view lang)
    : ScopedOverride(std::map<std::string, std::string, std::less<>>{{"LANG", std::string(lang)}}) {}

SystemLocale::ScopedOverride::~ScopedOverride() {
    ActiveOverride() = previous;
}

// While an override is active the environment is not consulted at all; a name it lacks reads as
// empty.
std::string SystemLocale::Variable(std::string_view name) {
    if (const ScopedOverride* active = ActiveOverride()) {
        auto it = active->variables.find(name);
        return it == active->variables.end() ? std::string() : it->second;
    }
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::string(value) : std::string();
}

// An empty value counts as unset: with LC_ALL empty and LC_MESSAGES "de_DE", the messages locale
// is "de_DE".
std::string SystemLocale::Pick(std::string_view category) {
    for (std::string_view name : {std::string_view("LC_ALL"), category, std::string_view("LANG")}) {
        std::string value = Variable(name);
        if (!value.empty()) {
            return value;
        }
    }
    return {};
}

std::string SystemLocale::Messages() {
    return Pick("LC_MESSAGES");
}

std::string SystemLocale::Numeric() {
    return Pick("LC_NUMERIC");
}

bool SystemLocale::IsPlainC(std::string_view locale) {
    std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    return base.empty() || base == "C" || base == "POSIX";
}

SystemLocale::Parts SystemLocale::Parse(std::string_view locale) {
    Parts parts;
    if (IsPlainC(locale)) {
        return parts;
    }
    // The codeset and modifier say nothing about language or region.
    std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    size_t start = 0;
    bool first = true;
    while (start <= base.size()) {
        size_t end = base.find_first_of("_-", start);
        if (end == std::string_view::npos) {
            end = base.size();
        }
        std::string_view piece = base.substr(start, end - start);
        if (first) {
            // Without a language of two or three letters the whole name is rejected, so
            // "english_US" gives no region either.
            if (!AllAlpha(piece) || piece.size() < 2 || piece.size() > 3) {
                return {};
            }
            parts.language = Lower(piece);
            first = false;
        } else if (piece.size() == 4 && AllAlpha(piece) && parts.script.empty() && parts.region.empty()) {
            // A script counts only ahead of the region, as in "zh-Hant-TW"; title case is made
            // from the lowered piece.
            parts.script = Lower(piece);
            parts.script[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(parts.script[0])));
        } else if (parts.region.empty() &&
                   ((piece.size() == 2 && AllAlpha(piece)) || (piece.size() == 3 && AllDigits(piece)))) {
            // Two letters or three digits, so "es-419" gives region 419. Pieces that fit no slot
            // are passed over.
            parts.region = Upper(piece);
        }
        start = end + 1;
    }
    return parts;
}

} // namespace engine
