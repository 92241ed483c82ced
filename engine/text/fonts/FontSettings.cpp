/*
 * Turns a JSON settings text into a default font and a table of fonts by language, and picks the
 * font and size a text should use. Loading runs from LoadFile through FromJson, which hands the
 * font objects to ReadDesc. Problems are logged and replaced by defaults instead of being passed
 * up, so a caller still gets settings it can use. Lookups afterwards only read, and Shared keeps
 * one loaded copy for the whole run.
 */
#include "engine/text/fonts/FontSettings.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/text/Localization.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

namespace engine {

namespace {

using nlohmann::json;

// Only a node that is no object or lacks a family name fails as a whole. A bad style keeps
// FontDesc's "Regular", and bad fallbacks drop out one by one, so ["A", 5, "B"] yields A and B.
std::optional<FontDesc> ReadDesc(const json& node, std::string_view origin, const std::string& path) {
    if (!node.is_object()) {
        Log::Error("FontSettings: {}: {} must be an object; skipped", origin, path);
        return std::nullopt;
    }
    FontDesc desc;
    auto family = node.find("family");
    if (family == node.end() || !family->is_string() || family->get<std::string>().empty()) {
        Log::Error("FontSettings: {}: {}.family must be a family name; skipped", origin, path);
        return std::nullopt;
    }
    desc.family = family->get<std::string>();
    if (auto style = node.find("style"); style != node.end()) {
        if (!style->is_string()) {
            Log::Error("FontSettings: {}: {}.style must be a text; using Regular", origin, path);
        } else {
            desc.style = style->get<std::string>();
        }
    }
    if (auto fallbacks = node.find("fallbacks"); fallbacks != node.end()) {
        if (!fallbacks->is_array()) {
            Log::Error("FontSettings: {}: {}.fallbacks must be a list of family names; ignored", origin,
                       path);
        } else {
            for (size_t i = 0; i < fallbacks->size(); ++i) {
                const json& f = (*fallbacks)[i];
                if (!f.is_string() || f.get<std::string>().empty()) {
                    Log::Error("FontSettings: {}: {}.fallbacks[{}] must be a family name; skipped", origin,
                               path, i);
                    continue;
                }
                desc.fallbacks.push_back(f.get<std::string>());
            }
        }
    }
    return desc;
}

} // namespace

std::filesystem::path FontSettings::DefaultPath() {
    return Paths::AssetsDir() / "config" / "fonts.json";
}

const FontSettings& FontSettings::Shared() {
    // Loaded once, on the first call; later edits to the file are not picked up.
    static const FontSettings settings = LoadFile(DefaultPath());
    return settings;
}

FontSettings FontSettings::LoadFile(const std::filesystem::path& file) {
    Result<std::string> text = ReadFile(file);
    if (!text) {
        Log::Error("FontSettings: {}; texts use the system's sans-serif font", text.error());
        return {};
    }
    return FromJson(text.value(), file.string());
}

FontSettings FontSettings::FromJson(std::string_view text, std::string_view origin) {
    FontSettings settings;
    Result<json> parsed = ParseJson(text, origin);
    // Valid JSON with another root, such as a list, is refused as well, since the lookups below
    // need an object. Only a failed parse has an error text to append.
    if (!parsed || !parsed.value().is_object()) {
        Log::Error("FontSettings: {} is not a JSON object{}; texts use the system's sans-serif font", origin,
                   parsed ? "" : " (" + parsed.error() + ")");
        return settings;
    }
    const json& root = parsed.value();
    if (auto def = root.find("default"); def != root.end()) {
        // When this fails, the built-in sans-serif stays and the languages are still read.
        if (auto desc = ReadDesc(*def, origin, "default")) {
            settings.defaultFont = std::move(*desc);
        }
    } else {
        Log::Error("FontSettings: {} has no \"default\" font; using the system's sans-serif", origin);
    }
    auto langs = root.find("languages");
    if (langs == root.end()) {
        return settings;
    }
    if (!langs->is_object()) {
        Log::Error("FontSettings: {}: languages must map language names to fonts; ignored", origin);
        return settings;
    }
    for (const auto& [language, node] : langs->items()) {
        const std::string path = "languages." + language;
        auto desc = ReadDesc(node, origin, path);
        // A language whose font is damaged gets no entry, so ForLanguage treats it like one that
        // was not listed.
        if (!desc) {
            continue;
        }
        Entry entry{std::move(*desc), 1.0f};
        if (auto scale = node.find("sizeScale"); scale != node.end()) {
            // The type test comes first because get<double>() throws on a value that is no number.
            // Writing the range test as a negated comparison rejects NaN too.
            if (!scale->is_number() || !(scale->get<double>() > 0.0) ||
                !std::isfinite(scale->get<double>())) {
                Log::Error("FontSettings: {}: {}.sizeScale must be a positive number; using 1", origin, path);
            } else {
                entry.sizeScale = scale->get<float>();
            }
        }
        settings.languages.insert_or_assign(language, std::move(entry));
    }
    return settings;
}

FontSettings::Choice FontSettings::ForLanguage(std::string_view language, const FontDesc& authored,
                                               int authoredSize) const {
    auto it = languages.find(language);
    if (it == languages.end()) {
        return {authored, authoredSize};
    }
    // The product is clamped before rounding so that a large scale cannot push it out of int's
    // range. A size of 20 at scale 0.9 gives 18.
    const double scaled = static_cast<double>(authoredSize) * it->second.sizeScale;
    const int size = static_cast<int>(std::lround(std::clamp(scaled, -1e6, 1e6)));
    return {it->second.font, size};
}

FontSettings::Choice FontSettings::ForCurrentLanguage(const FontDesc& authored, int authoredSize) const {
    return ForLanguage(Localization::CurrentLanguage(), authored, authoredSize);
}

} // namespace engine
