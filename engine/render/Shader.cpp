/*
 * Keeps shader sources by name, and the uniform values shared between shaders, in one registry
 * that lives as long as the process. Find looks there first, then reads the game's file and,
 * failing that, the built-in one, and stores what it read. Nothing is compiled here: a Shader
 * carries only text, its origin and an id. The setters write into the same registry, and globals()
 * returns its live maps by reference. Nothing locks, so calls must not overlap between threads.
 */
#include "engine/render/Shader.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine {

namespace {

// Starts at 1 for the first shader and is not reset by ResetAll, so a shader loaded again under
// the same name gets a new id.
uint64_t nextShaderId = 0;

// Drawn wherever a shader does not build, so the fault shows on screen.
constexpr const char* kErrorSource = R"(
#ifdef VERTEX
void main() { gl_Position = engine_MatrixVP * (in_ObjectToWorld * vec4(in_Position, 1.0)); }
#endif
#ifdef FRAGMENT
out vec4 o_Color;
void main() { o_Color = vec4(1.0, 0.0, 1.0, 1.0); }
#endif
)";

struct Registry {
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
    Shader::Globals globals;
};

Registry& State() {
    static Registry registry;
    return registry;
}

} // namespace

Shader::Shader(std::string name, std::string source, std::string file)
    : shaderName(std::move(name)), text(std::move(source)), fileName(std::move(file)), id(++nextShaderId) {}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    Registry& r = State();
    if (auto it = r.shaders.find(name); it != r.shaders.end()) {
        return it->second;
    }
    const std::string key(name);
    // The name becomes part of a path, so it is checked before a file is touched. Stored names
    // have already passed this check.
    if (!IsPlainFileName(key, 128)) {
        Log::Error("Shader \"{}\": not a plain resource name", key);
        return nullptr;
    }
    const std::string label = "shaders/" + key + ".glsl";
    // The engine's own shaders ship with the build, so a game's assets folder need not copy them.
    Result<std::string> source = ReadFile(Paths::AssetsDir() / "shaders" / (key + ".glsl"), label);
    if (!source) {
        source = ReadFile(Paths::BuiltInAssetsDir() / "shaders" / (key + ".glsl"), label);
    }
    // The error logged is that of the last read tried. Failures are not stored, so a later Find
    // tries the files again.
    if (!source) {
        Log::Error("Shader \"{}\": {}", key, source.error());
        return nullptr;
    }
    auto shader = std::make_shared<Shader>(key, std::move(source).value(), label);
    r.shaders.emplace(key, shader);
    return shader;
}

std::shared_ptr<Shader> Shader::Error() {
    // Held outside the registry, so ResetAll does not drop it.
    static const auto error = std::make_shared<Shader>("Error", kErrorSource, "<built-in error shader>");
    return error;
}

void Shader::SetGlobalFloat(std::string_view name, float value) {
    State().globals.floats[std::string(name)] = value;
}

// Colors and vectors share one map: under the same name the later call overwrites the earlier, and
// either getter can read it.
void Shader::SetGlobalColor(std::string_view name, Color value) {
    State().globals.vectors[std::string(name)] = Vector4(value.r, value.g, value.b, value.a);
}

void Shader::SetGlobalVector(std::string_view name, Vector4 value) {
    State().globals.vectors[std::string(name)] = value;
}

void Shader::SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> value) {
    State().globals.textures[std::string(name)] = std::move(value);
}

float Shader::GetGlobalFloat(std::string_view name) {
    const auto& f = State().globals.floats;
    auto it = f.find(name);
    return it == f.end() ? 0.0f : it->second;
}

Color Shader::GetGlobalColor(std::string_view name) {
    Vector4 v = GetGlobalVector(name);
    return {v.x, v.y, v.z, v.w};
}

Vector4 Shader::GetGlobalVector(std::string_view name) {
    const auto& v = State().globals.vectors;
    auto it = v.find(name);
    return it == v.end() ? Vector4() : it->second;
}

// Drops only the registry's references. A shader still held elsewhere lives on, while the next
// Find makes a separate object.
void Shader::ResetAll() {
    State().shaders.clear();
    State().globals = {};
}

const Shader::Globals& Shader::globals() {
    return State().globals;
}

} // namespace engine
