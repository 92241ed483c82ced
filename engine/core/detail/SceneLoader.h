#pragma once

// Reads scene and template files into staged objects, and copies authored fields for clones.
// Internal to engine/core.

#include "engine/core/Result.h"

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <unordered_map>

namespace engine {

class Component;
class Object;
class World;
struct ComponentType;
struct Staging;

class SceneLoader {
public:
    // label names the file in messages as KIND/NAME ("scenes/Menu.json"); a missing file is reported
    // with the folders Paths::Find looked in. Every JSON error is reported, none thrown.
    static Result<> ReadFile(const std::filesystem::path& file, std::string_view label, nlohmann::json& out);
    // Builds every object the document lists, sets authored fields and resolves references. On an
    // error the staging is left empty and the message names the file and the JSON path.
    static Result<> Build(World& world, const nlohmann::json& doc, std::string_view label, Staging& staging,
                          bool singleRoot);
    // Copies the authored fields of src into dst; references to objects in remap go to their copies.
    static void CopyFields(const ComponentType& type, const Component* src, Component* dst,
                           const std::unordered_map<const Object*, Object*>& remap);

private:
    struct Impl;
};

} // namespace engine
