/*
 * Holds a material's shader, render state and named values, and builds materials from JSON or from
 * built-in recipes. Load looks in a cache shared by name, then reads the file and passes its text
 * to FromJsonText, where MaterialReader applies one key at a time. Problems inside a document are
 * logged and leave a usable material, while a bad name or unreadable file comes back as an error.
 * Built-in materials go through the same cache, so callers asking for one name share one object
 * and see each other's changes.
 */
#include "engine/render/Material.h"

#include "engine/core/Files.h"
#include "engine/core/HexDigit.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/Texture.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

// The transparent comparison lets find take a string_view or a literal without building a
// std::string.
std::map<std::string, std::shared_ptr<Material>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<Material>, std::less<>> cache;
    return cache;
}

// A colour or vector as "#RRGGBB", "#RRGGBBAA", [x, y, z(, w)] or {"r", "g", "b", "a"}.
bool ReadVector(const nlohmann::json& j, Vector4& out, bool isColor) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) {
            return false;
        }
        if (s[0] != '#') {
            return false;
        }
        float c[4] = {0, 0, 0, 1};
        // Steps over digit pairs at 1, 3, 5 and perhaps 7, which i / 2 maps to channels 0 to 3.
        // "#FF8000" gives 1, 128 / 255 (about 0.502) and 0, and alpha keeps its preset 1.
        for (size_t i = 1; i + 1 < s.size(); i += 2) {
            int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
            if (hi < 0 || lo < 0) {
                return false;
            }
            c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    float v[4] = {0, 0, 0, isColor ? 1.0f : 0.0f};
    if (j.is_array()) {
        // Entries left out keep the presets: [1, 2] reads as 1, 2, 0 and then 1 for a colour or 0
        // for a vector.
        if (j.size() < 2 || j.size() > 4) {
            return false;
        }
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) {
                return false;
            }
            v[i] = j[i].get<float>();
        }
    } else if (j.is_object()) {
        // The accepted names follow isColor, so "x" in a colour is refused, as is any other
        // unknown key. Missing members keep their presets, and out is written only after every
        // member has passed.
        const char* keys[4] = {isColor ? "r" : "x", isColor ? "g" : "y", isColor ? "b" : "z",
                               isColor ? "a" : "w"};
        for (auto it = j.begin(); it != j.end(); ++it) {
            int slot = -1;
            for (int k = 0; k < 4; ++k) {
                if (it.key() == keys[k]) {
                    slot = k;
                }
            }
            if (slot < 0 || !it.value().is_number()) {
                return false;
            }
            v[slot] = it.value().get<float>();
        }
    } else {
        return false;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

} // namespace

Material::Material(std::shared_ptr<Shader> shader) : shader(std::move(shader)) {}

void Material::SetFloat(std::string_view property, float value) {
    floatValues[std::string(property)] = value;
}

float Material::GetFloat(std::string_view property) const {
    auto it = floatValues.find(property);
    return it == floatValues.end() ? 0.0f : it->second;
}

// Colours and vectors share one map, so setting either replaces the other under the same name.
// They differ when nothing is set: GetColor returns white and GetVector a default Vector4.
void Material::SetColor(std::string_view property, Color value) {
    vectorValues[std::string(property)] = Vector4(value.r, value.g, value.b, value.a);
}

Color Material::GetColor(std::string_view property) const {
    auto it = vectorValues.find(property);
    // An unset colour reads white, as an untinted material looks.
    if (it == vectorValues.end()) {
        return Color::white;
    }
    return {it->second.x, it->second.y, it->second.z, it->second.w};
}

void Material::SetVector(std::string_view property, Vector4 value) {
    vectorValues[std::string(property)] = value;
}

Vector4 Material::GetVector(std::string_view property) const {
    auto it = vectorValues.find(property);
    return it == vectorValues.end() ? Vector4() : it->second;
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> value) {
    textureValues[std::string(property)] = std::move(value);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
    auto it = textureValues.find(property);
    return it == textureValues.end() ? nullptr : it->second;
}

// Tells a value that was set from a getter's fallback: GetFloat returns 0 both for an unset
// property and for one set to 0.
bool Material::HasProperty(std::string_view property) const {
    return floatValues.count(property) || vectorValues.count(property) || textureValues.count(property);
}

void Material::EnableKeyword(std::string_view keyword) {
    keywordSet.emplace(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    if (auto it = keywordSet.find(keyword); it != keywordSet.end()) {
        keywordSet.erase(it);
    }
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return keywordSet.count(keyword) > 0;
}

namespace {

using nlohmann::json;

// One of a few names, as blend and cull modes are written.
template <typename T, size_t N>
bool PickByName(const json& v, const std::pair<const char*, T> (&modes)[N], T& out) {
    // On a miss out is left alone, so a misspelt mode keeps the material's current one. The
    // comparison is case-sensitive.
    if (!v.is_string()) {
        return false;
    }
    for (const auto& [name, mode] : modes) {
        if (v.get_ref<const std::string&>() == name) {
            out = mode;
            return true;
        }
    }
    return false;
}

// Reads a material document key by key. Each problem is logged with its JSON path and the rest still
// loads, so one bad value does not take the whole look of an object with it.
struct MaterialReader {
    // Holds references only, so the material, the document and the label's text must outlive the
    // reader.
    Material& material;
    const json& doc;
    std::string_view label;

    void Fail(const std::string& path, const std::string& why) const {
        Log::Error("{}: {}: {}", label, path, why);
    }

    // A failure leaves the shader as it was, which for FromJsonText is the error shader.
    void ReadShader(const json& v) const {
        if (!v.is_string()) {
            Fail("shader", "expected a shader name");
        } else if (auto shader = Shader::Find(v.get<std::string>())) {
            material.shader = shader;
        } else {
            const std::string& name = v.get_ref<const std::string&>();
            Fail("shader", "no shader \"" + name + "\" (shaders/" + name + ".glsl)");
        }
    }

    void ReadFloats(const json& v) const {
        if (!v.is_object()) {
            Fail("floats", "expected an object of numbers");
            return;
        }
        for (auto f = v.begin(); f != v.end(); ++f) {
            if (f.value().is_number()) {
                material.SetFloat(f.key(), f.value().get<float>());
            } else {
                Fail("floats." + f.key(), "expected a number");
            }
        }
    }

    void ReadVectors(const std::string& key, const json& v) const {
        if (!v.is_object()) {
            Fail(key, "expected an object");
            return;
        }
        // The section affects only the default for a missing fourth number: [1, 0.5, 0] ends in 1
        // under "colors" and in 0 under "vectors".
        const bool colors = key == "colors";
        for (auto c = v.begin(); c != v.end(); ++c) {
            // Read into a temporary so that a malformed entry leaves the property unset rather
            // than half filled.
            Vector4 value;
            if (ReadVector(c.value(), value, colors)) {
                material.SetVector(c.key(), value);
            } else {
                Fail(key + "." + c.key(),
                     colors ? "expected a colour (\"#RRGGBB\", \"#RRGGBBAA\" or 3 to 4 numbers)"
                            : "expected 2 to 4 numbers");
            }
        }
    }

    void ReadTextures(const json& v) const {
        if (!v.is_object()) {
            Fail("textures", "expected an object of texture names");
            return;
        }
        for (auto t = v.begin(); t != v.end(); ++t) {
            if (!t.value().is_string()) {
                Fail("textures." + t.key(), "expected a texture name");
            } else if (auto texture = Texture::Find(t.value().get<std::string>())) {
                material.SetTexture(t.key(), texture);
            } else {
                Fail("textures." + t.key(), "no texture \"" + t.value().get<std::string>() + "\"");
            }
        }
    }

    void ReadKeywords(const json& v) const {
        if (!v.is_array()) {
            Fail("keywords", "expected an array of keyword names");
            return;
        }
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i].is_string()) {
                material.EnableKeyword(v[i].get<std::string>());
            } else {
                Fail("keywords[" + std::to_string(i) + "]", "expected a keyword name");
            }
        }
    }

    // Looks at the whole document, not just its own key, because the defaults for blending depend
    // on what else was written. {"blend": "alpha"} alone gives queue 3000 and no depth writes;
    // with a "renderQueue" present, neither is touched here.
    void ReadBlend(const json& v) const {
        static const std::pair<const char*, BlendMode> modes[] = {{"opaque", BlendMode::Opaque},
                                                                  {"alpha", BlendMode::Alpha},
                                                                  {"additive", BlendMode::Additive},
                                                                  {"multiply", BlendMode::Multiply}};
        if (!PickByName(v, modes, material.blend)) {
            Fail("blend", "expected one of opaque, alpha, additive, multiply");
        } else if (material.blend != BlendMode::Opaque && !doc.contains("renderQueue")) {
            // A blended material draws with the transparent ones unless it says otherwise.
            material.renderQueue = 3000;
            // Taken from the document so that an explicit true survives whichever key is read
            // first. Anything but a boolean true counts as false here, and ReadZWrite reports a
            // value of the wrong type.
            auto z = doc.find("zWrite");
            material.zWrite = z != doc.end() && z->is_boolean() && z->get<bool>();
        }
    }

    void ReadCull(const json& v) const {
        static const std::pair<const char*, CullMode> modes[] = {
            {"back", CullMode::Back}, {"front", CullMode::Front}, {"off", CullMode::Off}};
        if (!PickByName(v, modes, material.cull)) {
            Fail("cull", "expected one of back, front, off");
        }
    }

    void ReadZWrite(const json& v) const {
        if (v.is_boolean()) {
            material.zWrite = v.get<bool>();
        } else {
            Fail("zWrite", "expected true or false");
        }
    }

    void ReadRenderQueue(const json& v) const {
        // Tests how the number is written, not its value: 3000 passes and 3000.0 is refused.
        if (v.is_number_integer()) {
            material.renderQueue = v.get<int>();
        } else {
            Fail("renderQueue", "expected a whole number");
        }
    }

    // A new key needs a branch here and a place in the list of the final message. Unknown keys are
    // logged, so a typing mistake does not pass unnoticed.
    void ReadKey(const std::string& key, const json& v) const {
        if (key == "shader") {
            ReadShader(v);
        } else if (key == "floats") {
            ReadFloats(v);
        } else if (key == "colors" || key == "vectors") {
            ReadVectors(key, v);
        } else if (key == "textures") {
            ReadTextures(v);
        } else if (key == "keywords") {
            ReadKeywords(v);
        } else if (key == "blend") {
            ReadBlend(v);
        } else if (key == "cull") {
            ReadCull(v);
        } else if (key == "zWrite") {
            ReadZWrite(v);
        } else if (key == "renderQueue") {
            ReadRenderQueue(v);
        } else {
            Fail(key, "unknown key (shader, floats, colors, vectors, textures, keywords, blend, cull, "
                      "zWrite, renderQueue)");
        }
    }
};

} // namespace

// The result is never null. It starts with the error shader, and text that does not parse or is
// not an object returns it in that state, so the failure shows on screen as well as in the log.
std::shared_ptr<Material> Material::FromJsonText(std::string_view text, std::string_view label) {
    auto material = std::make_shared<Material>(Shader::Error());
    Result<json> parsed = ParseJson(text, label);
    if (!parsed) {
        Log::Error("{}", parsed.error());
        return material;
    }
    // Refers into parsed, which therefore has to stay alive until the reader is done.
    const json& doc = parsed.value();
    if (!doc.is_object()) {
        Log::Error("{}: not a JSON object", label);
        return material;
    }
    MaterialReader reader{*material, doc, label};
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        reader.ReadKey(it.key(), it.value());
    }
    // Only an absent key is reported here; a shader that is present but wrong already has its own
    // message from ReadShader.
    if (!doc.contains("shader")) {
        reader.Fail("shader", "missing");
    }
    return material;
}

// Errors are not cached, so a missing file is tried again on the next call. A file with faulty
// contents still yields a material, which is cached, so its problems are logged once until
// ResetCache.
Result<std::shared_ptr<Material>> Material::Load(std::string_view name) {
    auto& cache = Cache();
    if (auto it = cache.find(name); it != cache.end()) {
        return it->second;
    }
    const std::string key(name);
    // Checked before the name becomes part of a path, so a refused name never reaches the file
    // system.
    if (!IsPlainFileName(key, 128)) {
        return Error(fmt::format("Material \"{}\": not a plain resource name", key));
    }
    const std::string label = "materials/" + key + ".json";
    Result<std::string> text = ReadFile(Paths::AssetsDir() / "materials" / (key + ".json"), label);
    if (!text) {
        return Error(fmt::format("Material \"{}\": {}", key, text.error()));
    }
    auto material = FromJsonText(text.value(), label);
    material->name = key;
    cache.emplace(key, material);
    return material;
}

namespace {

// Keys in angle brackets keep built-ins apart from loaded files: a material file called "default"
// does not collide with "<default>". When the shader cannot be found, the error shader stands in
// and is cached too, while the name still tells which shader was wanted.
std::shared_ptr<Material> Builtin(const char* key, const char* shaderName, bool blended) {
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    auto shader = shaderName ? Shader::Find(shaderName) : nullptr;
    auto material = std::make_shared<Material>(shader ? shader : Shader::Error());
    material->name = shaderName ? shaderName : "Error";
    // Transparent quads show both sides and leave depth alone so that things behind them can still
    // be drawn. Queue 3000 also puts them past the 2500 limit in RenderShadows, so they cast no
    // shadow.
    if (blended) {
        material->blend = BlendMode::Alpha;
        material->cull = CullMode::Off;
        material->zWrite = false;
        material->renderQueue = 3000;
    }
    cache.emplace(key, material);
    return material;
}

} // namespace

std::shared_ptr<Material> Material::Default() {
    return Builtin("<default>", "Lit", false);
}

std::shared_ptr<Material> Material::DefaultSprite() {
    return Builtin("<sprite>", "Sprite", true);
}

std::shared_ptr<Material> Material::DefaultParticle() {
    return Builtin("<particle>", "Particle", true);
}

std::shared_ptr<Material> Material::ErrorMaterial() {
    return Builtin("<error>", nullptr, false);
}

// Materials still held elsewhere live on through their shared pointers. The next Load of the same
// name reads the file again and returns a separate object, so existing holders do not see the new
// contents.
void Material::ResetCache() {
    Cache().clear();
}

} // namespace engine
