/*
 * Turns term names into text of the current language, using a JSON table of languages and
 * translations kept in one shared state. The first query loads the default table; an explicit load
 * replaces whatever was there. Each load empties the state, reads what it can, chooses a start
 * language from the system locale and only then calls the change listeners. Changing the language
 * later calls them too. The state has no lock, so callers must not use it from several threads at
 * once.
 */
#include "engine/text/Localization.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/text/SystemLocale.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace engine {

namespace {

constexpr std::string_view kFallbackLanguage = "English";

// The nested maps compare with std::less<>, so a lookup by string_view builds no temporary string.
struct LocalizationState {
    // Means that a load was tried, not that it succeeded. A broken table is therefore not read
    // again on every query.
    bool loaded = false;
    std::vector<Localization::Language> languages;
    // term -> language name -> text
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> terms;
    // A language name such as "English", not a code. It can be a name that is absent from
    // languages, since the fallback is used without checking the table.
    std::string current{kFallbackLanguage};
    // Pairs of language and term already reported, so a text drawn every frame logs its gap once
    // per language until the next load.
    std::set<std::pair<std::string, std::string>> warned;
    std::map<int, Localization::ChangeListener> listeners;
    // Only ever counts up, so the id of a removed listener is not handed out again.
    int nextListenerId = 1;
};

LocalizationState& State() {
    static LocalizationState state;
    return state;
}

void EnsureLoaded() {
    if (!State().loaded) {
        Localization::Load();
    }
}

// Listeners run in the order they were added, as the map is sorted by id. Because the round works
// on a copy, a listener removed during it is still called, and one added during it waits for the
// next change.
void NotifyChange() {
    // Copy first: a listener may add or remove listeners while it runs.
    auto listeners = State().listeners;
    for (auto& [id, listener] : listeners) {
        listener();
    }
}

// The match is exact, including case. The pointer leads into the languages vector, so it must not
// be kept across a load.
const Localization::Language* FindLanguage(std::string_view name) {
    const auto& languages = State().languages;
    auto it = std::find_if(languages.begin(), languages.end(),
                           [&](const Localization::Language& l) { return l.name == name; });
    return it == languages.end() ? nullptr : &*it;
}

// Reads what it can of a parsed table; false when any part had to be skipped.
bool ReadTable(const nlohmann::json& root, std::string_view origin, LocalizationState& state) {
    if (!root.is_object()) {
        Log::Error("Localization: {} is not a terms table (the top level must be an object)", origin);
        return false;
    }
    bool complete = true;
    auto languages = root.find("languages");
    if (languages == root.end() || !languages->is_array()) {
        Log::Error("Localization: {} has no \"languages\" list", origin);
        return false;
    }
    for (size_t i = 0; i < languages->size(); ++i) {
        const nlohmann::json& entry = (*languages)[i];
        // Only objects are searched by key; for anything else both iterators become end(), and the
        // test below stops at its first condition.
        auto name = entry.is_object() ? entry.find("name") : entry.end();
        auto code = entry.is_object() ? entry.find("code") : entry.end();
        if (!entry.is_object() || name == entry.end() || !name->is_string() ||
            name->get<std::string>().empty() || code == entry.end() || !code->is_string()) {
            Log::Error("Localization: {}: language {} needs a \"name\" and a \"code\"; skipped", origin, i);
            complete = false;
            continue;
        }
        Localization::Language language{name->get<std::string>(), code->get<std::string>(), {}};
        if (auto region = entry.find("region"); region != entry.end() && region->is_string()) {
            language.region = region->get<std::string>();
        }
        // Names must be unique because they are the key for lookups and for the translations of a
        // term.
        if (std::any_of(state.languages.begin(), state.languages.end(),
                        [&](const Localization::Language& l) { return l.name == language.name; })) {
            Log::Error("Localization: {}: language \"{}\" is listed twice; the first stays", origin,
                       language.name);
            complete = false;
            continue;
        }
        state.languages.push_back(std::move(language));
    }
    auto terms = root.find("terms");
    if (terms == root.end() || !terms->is_object()) {
        Log::Error("Localization: {} has no \"terms\" object", origin);
        // The languages read so far stay in the state, so they can still be selected even though
        // every term will show its name.
        return false;
    }
    for (const auto& [term, translations] : terms->items()) {
        if (!translations.is_object()) {
            Log::Error("Localization: {}: term \"{}\" must map languages to texts; skipped", origin, term);
            complete = false;
            continue;
        }
        // Creates the row even if none of its texts turn out usable; GetTranslation treats such an
        // empty row like a missing term.
        auto& row = state.terms[term];
        for (const auto& [language, text] : translations.items()) {
            if (!text.is_string()) {
                Log::Error("Localization: {}: term \"{}\" in {} is not a text; skipped", origin, term,
                           language);
                complete = false;
                continue;
            }
            // The language key is not checked against the languages list.
            row[language] = text.get<std::string>();
        }
    }
    return complete;
}

// The result is the fallback both for a system language the table lacks and for "Unknown". Needs
// the languages to be read already.
std::string StartLanguage() {
    std::string system = Localization::SystemLanguage();
    if (FindLanguage(system)) {
        return system;
    }
    return std::string(kFallbackLanguage);
}

// Returns the dash-separated part at a zero-based position, or an empty view past the end: for
// "zh-Hant-TW", part 0 is "zh" and part 1 is "Hant". The view points into the caller's string.
std::string_view CodePart(std::string_view code, size_t part) {
    for (size_t i = 0; i < part; ++i) {
        size_t dash = code.find('-');
        if (dash == std::string_view::npos) {
            return {};
        }
        code.remove_prefix(dash + 1);
    }
    return code.substr(0, code.find('-'));
}

// Maps language codes to the names used in the terms table. Several codes may share a name: "nb",
// "nn" and "no" are all "Norwegian", and the older codes "iw" and "in" sit beside "he" and "id".
// Chinese is left out because its name depends on script and region, which LanguageFromLocale
// decides.
const std::map<std::string, std::string, std::less<>>& LanguageNames() {
    static const std::map<std::string, std::string, std::less<>> names = {
        {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},     {"be", "Belarusian"},
        {"bg", "Bulgarian"},     {"ca", "Catalan"},       {"cs", "Czech"},      {"da", "Danish"},
        {"nl", "Dutch"},         {"en", "English"},       {"et", "Estonian"},   {"fo", "Faroese"},
        {"fi", "Finnish"},       {"fr", "French"},        {"de", "German"},     {"el", "Greek"},
        {"he", "Hebrew"},        {"iw", "Hebrew"},        {"hi", "Hindi"},      {"hu", "Hungarian"},
        {"is", "Icelandic"},     {"id", "Indonesian"},    {"in", "Indonesian"}, {"it", "Italian"},
        {"ja", "Japanese"},      {"ko", "Korean"},        {"lv", "Latvian"},    {"lt", "Lithuanian"},
        {"nb", "Norwegian"},     {"nn", "Norwegian"},     {"no", "Norwegian"},  {"pl", "Polish"},
        {"pt", "Portuguese"},    {"ro", "Romanian"},      {"ru", "Russian"},    {"sr", "SerboCroatian"},
        {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"}, {"sk", "Slovak"},     {"sl", "Slovenian"},
        {"es", "Spanish"},       {"sv", "Swedish"},       {"th", "Thai"},       {"tr", "Turkish"},
        {"uk", "Ukrainian"},     {"vi", "Vietnamese"},
    };
    return names;
}

} // namespace

std::filesystem::path Localization::DefaultTablePath() {
    return Paths::AssetsDir() / "text" / "terms.json";
}

bool Localization::Load() {
    return LoadFile(DefaultTablePath());
}

bool Localization::LoadFile(const std::filesystem::path& file) {
    Result<std::string> text = ReadFile(file);
    if (!text) {
        Log::Error("Localization: cannot read the terms table ({}); texts will show their term names",
                   text.error());
        // Leaves the same state as an empty table. With no languages to match, the fallback is set
        // directly, and listeners still run because texts already on screen may have changed.
        LocalizationState& state = State();
        state.loaded = true;
        state.languages.clear();
        state.terms.clear();
        state.warned.clear();
        state.current = std::string(kFallbackLanguage);
        NotifyChange();
        return false;
    }
    return LoadText(text.value(), file.string());
}

bool Localization::LoadText(std::string_view json, std::string_view origin) {
    LocalizationState& state = State();
    // Set before anything else, so that a listener querying texts from NotifyChange does not start
    // another load through EnsureLoaded.
    state.loaded = true;
    state.languages.clear();
    state.terms.clear();
    state.warned.clear();
    bool complete = false;
    if (Result<nlohmann::json> root = ParseJson(json, origin)) {
        complete = ReadTable(root.value(), origin, state);
    } else {
        Log::Error("Localization: {}; texts will show their term names", root.error());
    }
    // Must follow ReadTable, since it searches the languages just read. A language chosen before a
    // reload is replaced here.
    state.current = StartLanguage();
    NotifyChange();
    return complete;
}

// The reference stays valid, but a later load replaces the elements behind it.
const std::vector<Localization::Language>& Localization::Languages() {
    EnsureLoaded();
    return State().languages;
}

bool Localization::HasLanguage(std::string_view name) {
    EnsureLoaded();
    return FindLanguage(name) != nullptr;
}

std::string Localization::CurrentLanguage() {
    EnsureLoaded();
    return State().current;
}

bool Localization::SetCurrentLanguage(std::string_view name) {
    EnsureLoaded();
    if (!FindLanguage(name)) {
        Log::Warning("Localization: the terms table has no language \"{}\"; staying with {}", name,
                     State().current);
        return false;
    }
    // Choosing the language already in use succeeds without disturbing the listeners.
    if (State().current == name) {
        return true;
    }
    State().current = std::string(name);
    NotifyChange();
    return true;
}

std::string Localization::CurrentCultureCode() {
    EnsureLoaded();
    const Language* language = FindLanguage(State().current);
    // Empty when the current language is the fallback and the table does not list it.
    return language ? language->code : std::string();
}

std::string Localization::CurrentLanguageCode() {
    return std::string(CodePart(CurrentCultureCode(), 0));
}

std::string Localization::CurrentRegionCode() {
    // "zh-Hant-TW": the region is the last part, whatever comes between.
    std::string code = CurrentCultureCode();
    size_t dash = code.rfind('-');
    if (dash == std::string::npos) {
        return {};
    }
    std::string_view last = std::string_view(code).substr(dash + 1);
    // A last part of four letters is a script, not a region: "zh-Hans" gives an empty string,
    // while "pt-BR" gives "BR".
    return last.size() == 4 ? std::string() : std::string(last);
}

std::string Localization::CurrentRegionName() {
    EnsureLoaded();
    const Language* language = FindLanguage(State().current);
    return language ? language->region : std::string();
}

std::string Localization::LanguageFromLocale(std::string_view locale) {
    if (SystemLocale::IsPlainC(locale)) {
        // The C library's own locale is its untranslated, English one.
        return locale.empty() ? "Unknown" : std::string(kFallbackLanguage);
    }
    SystemLocale::Parts parts = SystemLocale::Parse(locale);
    if (parts.language == "zh") {
        // An explicit script wins over the region, so Hans with TW is still simplified. The region
        // decides only when no script is given, and plain "zh" counts as simplified.
        bool traditional =
            parts.script == "Hant" ||
            (parts.script.empty() && (parts.region == "TW" || parts.region == "HK" || parts.region == "MO"));
        return traditional ? "ChineseTraditional" : "ChineseSimplified";
    }
    auto it = LanguageNames().find(parts.language);
    return it == LanguageNames().end() ? "Unknown" : it->second;
}

std::string Localization::SystemLanguage() {
    return LanguageFromLocale(SystemLocale::Messages());
}

// Tries the current language, then English, then the term name itself. An empty text counts as
// missing: with German current and only English "Play" filled in, the result is "Play" plus a
// warning.
std::string Localization::GetTranslation(std::string_view term) {
    EnsureLoaded();
    LocalizationState& state = State();
    auto row = state.terms.find(term);
    if (row != state.terms.end()) {
        auto text = row->second.find(state.current);
        if (text != row->second.end() && !text->second.empty()) {
            return text->second;
        }
    }
    std::string fallback(term);
    std::string_view shown = "its name";
    if (row != state.terms.end()) {
        auto english = row->second.find(kFallbackLanguage);
        if (english != row->second.end() && !english->second.empty()) {
            fallback = english->second;
            shown = "the English text";
        }
    }
    // The second member is true only when the pair was new, which limits the warning to the first
    // miss.
    if (state.warned.emplace(state.current, std::string(term)).second) {
        Log::Warning("Localization: term \"{}\" has no {} text; showing {}", term, state.current, shown);
    }
    return fallback;
}

// Does not load the table, so a listener added before the first query is also called by the load
// that query causes. Listeners outlive reloads; whatever they capture must last until
// RemoveChangeListener gets the returned id.
int Localization::AddChangeListener(ChangeListener listener) {
    LocalizationState& state = State();
    int id = state.nextListenerId++;
    state.listeners.emplace(id, std::move(listener));
    return id;
}

// An unknown or already removed id does nothing.
void Localization::RemoveChangeListener(int id) {
    State().listeners.erase(id);
}

} // namespace engine
