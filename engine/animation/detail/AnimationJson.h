#pragma once

// Reading helpers shared by the clip and controller files. Internal to engine/animation.

#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine::animation_json {

using nlohmann::json;

// Errors of one file, each naming the file and the JSON path of the piece that was left out.
struct Report {
    std::string label;
    std::vector<std::string> errors;

    void Add(const std::string& path, const std::string& message) {
        errors.push_back(path.empty() ? fmt::format("{}: {}", label, message)
                                      : fmt::format("{}: {}: {}", label, path, message));
    }
    void Expected(const std::string& path, std::string_view what, const json& got) {
        Add(path, fmt::format("expected {}, got {}", what, Kind(got)));
    }

    static std::string Kind(const json& j) {
        switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a bool";
        case json::value_t::string:
            return "a text";
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        case json::value_t::discarded:
            return "nothing";
        default:
            return "a number";
        }
    }
};

inline std::string At(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

inline std::string At(const std::string& path, size_t index) {
    return fmt::format("{}[{}]", path, index);
}

// A number that fits a float, or "Infinity" / "-Infinity" (steps in curves).
inline bool ReadFloat(const json& j, float& out) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "Infinity" || s == "inf") {
            out = std::numeric_limits<float>::infinity();
            return true;
        }
        if (s == "-Infinity" || s == "-inf") {
            out = -std::numeric_limits<float>::infinity();
            return true;
        }
        return false;
    }
    if (!j.is_number()) {
        return false;
    }
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

} // namespace engine::animation_json
