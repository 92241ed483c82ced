#pragma once

#include "engine/core/Color.h"
#include "engine/core/Result.h"
#include "engine/core/Vector4.h"
#include "engine/render/Shader.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace engine {

class Texture;

enum class BlendMode { Opaque, Alpha, Additive, Multiply };
enum class CullMode { Back, Front, Off };

// A shader with its values: named floats, colours (vec4 uniforms), vectors, textures (sampler2D
// uniforms) and keywords (#defines). A copy is a new, independent material.
// Loaded from assets/materials/NAME.json:
//   {"shader": "Lit", "floats": {"_Lerp": 1}, "colors": {"_Color": "#b0b4ba"},
//    "vectors": {"_Tiling": [1, 1, 0, 0]}, "textures": {"_MainTex": "Paint"},
//    "keywords": ["DESATURATION_ON"], "blend": "opaque|alpha|additive|multiply",
//    "cull": "back|front|off", "zWrite": true, "renderQueue": 2000}
class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader);
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    std::string name;
    std::shared_ptr<Shader> shader;
    BlendMode blend = BlendMode::Opaque;
    CullMode cull = CullMode::Back;
    bool zWrite = true;
    // Below 2500 draws as opaque (first, batched), from 2500 as transparent (after, back to front).
    int renderQueue = 2000;

    void SetFloat(std::string_view property, float value);
    float GetFloat(std::string_view property) const;
    void SetInt(std::string_view property, int value) { SetFloat(property, static_cast<float>(value)); }
    void SetColor(std::string_view property, Color value);
    Color GetColor(std::string_view property) const;
    void SetVector(std::string_view property, Vector4 value);
    Vector4 GetVector(std::string_view property) const;
    void SetTexture(std::string_view property, std::shared_ptr<Texture> value);
    std::shared_ptr<Texture> GetTexture(std::string_view property) const;
    bool HasProperty(std::string_view property) const;

    // "_Color" and "_MainTex".
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color value) { SetColor("_Color", value); }
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> value) { SetTexture("_MainTex", std::move(value)); }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::set<std::string, std::less<>>& keywords() const { return keywordSet; }

    // Colours and vectors share one table (both are vec4 uniforms).
    const std::map<std::string, float, std::less<>>& floats() const { return floatValues; }
    const std::map<std::string, Vector4, std::less<>>& vectors() const { return vectorValues; }
    const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const {
        return textureValues;
    }

    // Reads assets/materials/NAME.json once and shares it. A missing file is an error; a missing
    // shader or texture, or a value of the wrong type, is logged with the file and the JSON path
    // and the rest still loads (a missing shader draws with the error shader).
    static Result<std::shared_ptr<Material>> Load(std::string_view name);
    // Reads a material document; label names it in messages.
    static std::shared_ptr<Material> FromJsonText(std::string_view text, std::string_view label);
    // The material drawn where none was given: the Lit shader in white.
    static std::shared_ptr<Material> Default();
    // The materials sprites and particles draw with where none was given (alpha blended, both sides).
    static std::shared_ptr<Material> DefaultSprite();
    static std::shared_ptr<Material> DefaultParticle();
    // Draws magenta: where a named material could not be loaded.
    static std::shared_ptr<Material> ErrorMaterial();
    // Forgets the shared materials (a new engine starts clean).
    static void ResetCache();

private:
    std::map<std::string, float, std::less<>> floatValues;
    std::map<std::string, Vector4, std::less<>> vectorValues;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textureValues;
    std::set<std::string, std::less<>> keywordSet;
};

} // namespace engine
