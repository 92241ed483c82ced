/*
 * Holds the number and percent formats of a fixed list of cultures and decides which one is in
 * force. Known builds the list once and passes it to ApplyTable with the text of cultures.json;
 * Find looks up a locale name by language and region, then by script, then by language alone.
 * Current asks the innermost ScopedOverride, then the system's numeric locale, then falls back to
 * the invariant culture. Overrides are chained through previous, so they must end in the reverse
 * order of their creation.
 */
#include "engine/text/Culture.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/text/SystemLocale.h"

#include <algorithm>

namespace engine {

namespace {

// Null when no override is active. There is one pointer for the whole program, not one per thread.
const Culture::ScopedOverride*& ActiveOverride() {
    static const Culture::ScopedOverride* active = nullptr;
    return active;
}

// Separators and percent patterns of one culture; everything else keeps the defaults.
Culture Make(std::string name, std::string decimal, std::string group, int percentPositive,
             int percentNegative, std::vector<int> groupSizes = {3}, std::string negativeSign = "-") {
    Culture c;
    c.name = std::move(name);
    c.numberDecimalSeparator = std::move(decimal);
    c.numberGroupSeparator = std::move(group);
    c.numberGroupSizes = std::move(groupSizes);
    c.percentPositivePattern = percentPositive;
    c.percentNegativePattern = percentNegative;
    // Copied and not moved, because the negative infinity symbol below still needs it: sv-SE gets
    // U+2212 in both.
    c.negativeSign = negativeSign;
    c.positiveInfinitySymbol = "\u221E";
    c.negativeInfinitySymbol = negativeSign + "\u221E";
    return c;
}

constexpr const char* kNoBreakSpace = "\u00A0";
constexpr const char* kNarrowNoBreakSpace = "\u202F";

// The first culture of each language is that language's main one.
std::vector<Culture> BuildKnown() {
    return {
        Make("en-US", ".", ",", 1, 1),           Make("en-GB", ".", ",", 1, 1),
        Make("de-DE", ",", ".", 0, 0),           Make("de-AT", ",", kNoBreakSpace, 0, 0),
        Make("de-CH", ".", "\u2019", 0, 0),      Make("fr-FR", ",", kNarrowNoBreakSpace, 0, 0),
        Make("fr-CA", ",", kNoBreakSpace, 0, 0), Make("es-ES", ",", ".", 0, 0),
        Make("it-IT", ",", ".", 1, 1),           Make("pt-BR", ",", ".", 1, 1),
        Make("pt-PT", ",", kNoBreakSpace, 1, 1), Make("ru-RU", ",", kNoBreakSpace, 0, 0),
        Make("pl-PL", ",", kNoBreakSpace, 1, 1), Make("nl-NL", ",", ".", 1, 1),
        Make("cs-CZ", ",", kNoBreakSpace, 0, 0), Make("sv-SE", ",", kNoBreakSpace, 0, 0, {3}, "\u2212"),
        Make("tr-TR", ",", ".", 2, 2),           Make("ja-JP", ".", ",", 1, 1),
        Make("zh-CN", ".", ",", 1, 1),           Make("zh-TW", ".", ",", 1, 1),
        Make("zh-HK", ".", ",", 1, 1),           Make("ko-KR", ".", ",", 1, 1),
        Make("hi-IN", ".", ",", 1, 1, {3, 2}),
    };
}

std::string_view LanguageOf(std::string_view cultureName) {
    return cultureName.substr(0, cultureName.find('-'));
}

} // namespace

const Culture& Culture::Invariant() {
    static const Culture invariant;
    return invariant;
}

const std::vector<Culture>& Culture::Known() {
    // Built once, on the first call, and const afterwards, so the pointers and references that
    // Find and Current give out stay valid.
    static const std::vector<Culture> known = [] {
        std::vector<Culture> cultures = BuildKnown();
        // Without the table the built-in separators stay and dates read as in the invariant culture.
        Result<std::filesystem::path> file = Paths::Find("text", "cultures.json");
        if (!file) {
            Log::Error("Culture: {}", file.error());
            return cultures;
        }
        Result<std::string> text = ReadFile(file.value());
        // A failed read becomes a failed Result<void>, so both kinds of failure share one log
        // line. The list is returned either way.
        Result<void> applied = text ? ApplyTable(text.value(), file.value().string(), cultures)
                                    : Result<void>::Fail(text.error());
        if (!applied) {
            Log::Error("Culture: {}", applied.error());
        }
        return cultures;
    }();
    return known;
}

const Culture* Culture::Find(std::string_view name) {
    SystemLocale::Parts parts = SystemLocale::Parse(name);
    if (parts.language.empty()) {
        return nullptr;
    }
    const std::vector<Culture>& known = Known();
    auto byName = [&](std::string_view wanted) -> const Culture* {
        auto it =
            std::find_if(known.begin(), known.end(), [&](const Culture& c) { return c.name == wanted; });
        return it == known.end() ? nullptr : &*it;
    };
    // Language zh with script Hant and region HK matches zh-HK here. With region MO there is no
    // entry, and the script check below gives zh-TW instead of the first zh entry, zh-CN.
    if (!parts.region.empty()) {
        if (const Culture* exact = byName(parts.language + "-" + parts.region)) {
            return exact;
        }
    }
    // Traditional script without a known region still wants the traditional culture.
    if (parts.language == "zh" && parts.script == "Hant") {
        return byName("zh-TW");
    }
    // Takes the first entry of the language, so the order of the list matters: de with an unlisted
    // region gives de-DE.
    auto main = std::find_if(known.begin(), known.end(),
                             [&](const Culture& c) { return LanguageOf(c.name) == parts.language; });
    return main == known.end() ? nullptr : &*main;
}

const Culture& Culture::Current() {
    if (const ScopedOverride* active = ActiveOverride()) {
        // Refers into the override object, so the reference must not be kept beyond its lifetime.
        return active->culture;
    }
    const Culture* system = Find(SystemLocale::Numeric());
    return system ? *system : Invariant();
}

Culture::ScopedOverride::ScopedOverride(Culture culture)
    : culture(std::move(culture)), previous(ActiveOverride()) {
    // The initialisers have already saved the old head in previous; setting it earlier would make
    // the override point to itself.
    ActiveOverride() = this;
}

Culture::ScopedOverride::ScopedOverride(std::string_view name)
    : ScopedOverride([&] {
          const Culture* found = Culture::Find(name);
          // An unknown name selects the invariant culture; it does not leave the current one in
          // force.
          return found ? *found : Culture::Invariant();
      }()) {}

Culture::ScopedOverride::~ScopedOverride() {
    // With B opened inside A, ending B brings A back, and ending A restores what was active before
    // it.
    ActiveOverride() = previous;
}

} // namespace engine
