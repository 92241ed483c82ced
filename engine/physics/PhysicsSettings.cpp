/*
 * Turns a JSON document into a PhysicsSettings, starting from the constructor's defaults and
 * overwriting only what the document gives. Load reads the file and passes its text to Parse,
 * which checks the outer object and its keys before it applies gravity, layers and ignored pairs
 * in that order. The first problem ends the parse with an error, so a caller never receives partly
 * applied settings.
 */
#include "engine/physics/PhysicsSettings.h"

#include "engine/core/Files.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <iterator>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

const char* KindName(const nlohmann::json& v) {
    if (v.is_string()) {
        return "a text";
    }
    if (v.is_number()) {
        return "a number";
    }
    if (v.is_boolean()) {
        return "a bool";
    }
    if (v.is_array()) {
        return "an array";
    }
    if (v.is_object()) {
        return "an object";
    }
    return "null";
}

} // namespace

PhysicsSettings::PhysicsSettings() {
    // The struct gives the matrix no initial value, so this fill is what defines it: with all bits
    // set, every pair of layers collides.
    std::fill(std::begin(collisionMatrix), std::end(collisionMatrix), 0xFFFFFFFFu);
    layerNames[0] = "Default";
    layerNames[1] = "TransparentFX";
    // The index matches Physics::IgnoreRaycastLayer, which is 1 << 2; the default raycast mask
    // leaves out this layer by number, whatever its name.
    layerNames[2] = "Ignore Raycast";
    layerNames[4] = "Water";
    layerNames[5] = "UI";
}

Result<PhysicsSettings> PhysicsSettings::Parse(std::string_view text, std::string_view label) {
    using Fail = Result<PhysicsSettings>;
    Result<nlohmann::json> parsed = ParseJson(text, label);
    if (!parsed) {
        return Fail::Fail(parsed.error());
    }
    const nlohmann::json& doc = parsed.value();
    if (!doc.is_object()) {
        return Fail::Fail(fmt::format("{}: expected an object, found {}", label, KindName(doc)));
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        // Rejecting unknown keys turns a misspelled "gravty" into an error instead of a silent
        // fall back to the default.
        if (it.key() != "gravity" && it.key() != "layers" && it.key() != "ignoreCollisions") {
            return Fail::Fail(
                fmt::format("{}: {}: unknown key (gravity, layers, ignoreCollisions)", label, it.key()));
        }
    }
    PhysicsSettings s;
    // Layers first: the ignored pairs may name them.
    for (const char* key : {"gravity", "layers", "ignoreCollisions"}) {
        auto it = doc.find(key);
        if (it == doc.end()) {
            continue;
        }
        const nlohmann::json& v = *it;
        if (std::string_view(key) == "gravity") {
            if (!v.is_array() || v.size() != 3 ||
                !std::all_of(v.begin(), v.end(), [](const auto& e) { return e.is_number(); })) {
                return Fail::Fail(fmt::format("{}: gravity: expected three numbers [x, y, z]", label));
            }
            Vector3 g(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
            // Checked after the narrowing to float, because a number such as 1e39 is valid JSON
            // but lies beyond the float range of about 3.4e38.
            if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) {
                return Fail::Fail(fmt::format("{}: gravity: not a finite vector", label));
            }
            s.gravity = g;
        } else if (std::string_view(key) == "layers") {
            if (!v.is_array()) {
                return Fail::Fail(
                    fmt::format("{}: layers: expected an array of texts, found {}", label, KindName(v)));
            }
            if (v.size() > 32) {
                return Fail::Fail(fmt::format("{}: layers: {} names, at most 32", label, v.size()));
            }
            // A given list replaces the default names as a whole: ["Ground"] leaves layers 1 to 31
            // unnamed, and a later pair can no longer refer to "Water".
            for (auto& name : s.layerNames) {
                name.clear();
            }
            for (size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_string()) {
                    return Fail::Fail(
                        fmt::format("{}: layers[{}]: expected a text, found {}", label, i, KindName(v[i])));
                }
                s.layerNames[i] = v[i].get<std::string>();
            }
        } else {
            if (!v.is_array()) {
                return Fail::Fail(fmt::format(
                    "{}: ignoreCollisions: expected an array of layer pairs, found {}", label, KindName(v)));
            }
            for (size_t i = 0; i < v.size(); ++i) {
                const auto& pair = v[i];
                std::string at = fmt::format("{}: ignoreCollisions[{}]", label, i);
                if (!pair.is_array() || pair.size() != 2) {
                    return Fail::Fail(at + ": expected a pair of layers [a, b]");
                }
                int layers[2];
                for (int k = 0; k < 2; ++k) {
                    const auto& e = pair[static_cast<size_t>(k)];
                    int layer = -1;
                    // Only numbers written as integers pass: 3.0 is held as floating point and
                    // ends in the error branch below.
                    if (e.is_number_integer()) {
                        layer = e.get<int>();
                    } else if (e.is_string()) {
                        auto name = e.get<std::string>();
                        auto found = std::find(std::begin(s.layerNames), std::end(s.layerNames), name);
                        // An empty name would match the first unnamed layer, so it is refused. If
                        // two layers share a name, the lower one is found.
                        if (name.empty() || found == std::end(s.layerNames)) {
                            return Fail::Fail(fmt::format("{}[{}]: no layer is named \"{}\"", at, k, name));
                        }
                        layer = static_cast<int>(found - std::begin(s.layerNames));
                    } else {
                        return Fail::Fail(fmt::format("{}[{}]: expected a layer name or number, found {}", at,
                                                      k, KindName(e)));
                    }
                    // Keeps both the row index and the shift below within the 32 layers.
                    if (layer < 0 || layer > 31) {
                        return Fail::Fail(fmt::format("{}[{}]: layer {} is outside 0..31", at, k, layer));
                    }
                    layers[k] = layer;
                }
                // Both rows are cleared to keep the matrix symmetric. For [14, 12], row 14 loses
                // bit 12 and row 12 loses bit 14; PhysicsSystem reads only the bits from the
                // diagonal upwards, here the one in row 12. A pair like [3, 3] clears the same bit
                // twice.
                s.collisionMatrix[layers[0]] &= ~(1u << layers[1]);
                s.collisionMatrix[layers[1]] &= ~(1u << layers[0]);
            }
        }
    }
    return s;
}

Result<PhysicsSettings> PhysicsSettings::Load(const std::filesystem::path& file, std::string_view label) {
    std::error_code ec;
    // With an error code passed in, a failed lookup returns false instead of throwing, so it gives
    // the defaults just as a missing file does.
    if (!std::filesystem::exists(file, ec)) {
        return PhysicsSettings();
    }
    Result<std::string> text = ReadFile(file, label);
    if (!text) {
        return Result<PhysicsSettings>::Fail(text.error());
    }
    return Parse(text.value(), label);
}

} // namespace engine
