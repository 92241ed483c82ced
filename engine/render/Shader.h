#pragma once

#include "engine/core/Color.h"
#include "engine/core/Vector4.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Texture;

// A GLSL program in one file, assets/shaders/NAME.glsl, with the vertex stage under
// "#ifdef VERTEX" and the fragment stage under "#ifdef FRAGMENT". The engine puts the version line,
// the material's keywords (each as "#define KEYWORD 1") and its own inputs in front (see
// assets/shaders/README.md). Materials name their values as the shader's uniforms.
class Shader {
public:
    Shader(std::string name, std::string source, std::string file);

    const std::string& name() const { return shaderName; }
    const std::string& source() const { return text; }
    // Where the source came from, for compile errors.
    const std::string& file() const { return fileName; }
    uint64_t Id() const { return id; }

    // assets/shaders/NAME.glsl, loaded once; nullptr (and a logged error) when it cannot be read.
    static std::shared_ptr<Shader> Find(std::string_view name);
    // The magenta shader every draw falls back to when its own does not compile.
    static std::shared_ptr<Shader> Error();

    // Values every shader sees under that uniform name, unless its material sets its own.
    static void SetGlobalFloat(std::string_view name, float value);
    static void SetGlobalColor(std::string_view name, Color value);
    static void SetGlobalVector(std::string_view name, Vector4 value);
    static void SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> value);
    static float GetGlobalFloat(std::string_view name);
    static Color GetGlobalColor(std::string_view name);
    static Vector4 GetGlobalVector(std::string_view name);
    // Forgets the globals and the shaders loaded so far (a new engine starts clean).
    static void ResetAll();

    struct Globals {
        std::map<std::string, float, std::less<>> floats;
        std::map<std::string, Vector4, std::less<>> vectors;
        std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures;
    };
    static const Globals& globals();

private:
    std::string shaderName;
    std::string text;
    std::string fileName;
    uint64_t id;
};

} // namespace engine
