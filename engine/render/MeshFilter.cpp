/*
 * Finds meshes by name and gives an object either a shared mesh or a private copy. A name is tried
 * as a built-in shape, then in the cache, then as a JSON file whose result is cached. Waking fills
 * the shared mesh from the authored name, and asking for a private copy later replaces it.
 */
#include "engine/render/MeshFilter.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <map>

namespace engine {

ENGINE_COMPONENT(MeshFilter);

namespace {

std::map<std::string, std::shared_ptr<Mesh>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> cache;
    return cache;
}

} // namespace

std::shared_ptr<Mesh> MeshFilter::LoadMesh(std::string_view name) {
    if (auto builtin = Mesh::Builtin(name)) {
        return builtin;
    }
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) {
        return it->second;
    }
    const std::string key(name);
    // The name becomes part of a path, so it is checked before the path is built. Failures are not
    // cached; the next call tries again.
    if (!IsPlainFileName(key, 128)) {
        Log::Error("Mesh \"{}\": not a built-in shape nor a plain resource name", key);
        return nullptr;
    }
    const std::string label = "meshes/" + key + ".json";
    Result<std::string> text = ReadFile(Paths::AssetsDir() / "meshes" / (key + ".json"), label);
    if (!text) {
        Log::Error("Mesh \"{}\": not a built-in shape (Box, Quad, Plane, Cylinder, Wedge), and {}", key,
                   text.error());
        return nullptr;
    }
    auto mesh = Mesh::FromJsonText(text.value(), label);
    if (!mesh) {
        Log::Error("{}", mesh.error());
        return nullptr;
    }
    mesh.value()->name = key;
    cache.emplace(key, mesh.value());
    return mesh.value();
}

void MeshFilter::ResetCache() {
    Cache().clear();
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
    // Assigning another sharedMesh makes the next call copy again.
    if (sharedMesh && sharedMesh != own) {
        own = std::make_shared<Mesh>(*sharedMesh);
        sharedMesh = own;
    }
    return sharedMesh;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> value) {
    // Marking the given mesh as own makes mesh() return it without copying.
    own = value;
    sharedMesh = std::move(value);
}

void MeshFilter::Describe(FieldList<MeshFilter>& f) {
    f.Field("mesh", &MeshFilter::meshName);
}

void MeshFilter::Awake() {
    if (!meshName.empty() && !sharedMesh) {
        sharedMesh = LoadMesh(meshName);
    }
}

} // namespace engine
