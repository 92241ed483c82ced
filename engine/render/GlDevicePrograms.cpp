/*
 * Turns shader text into linked GL programs and feeds them their uniforms and fixed-function
 * state. StageSource puts defines and the prelude in front of a shader's body, Compile and
 * LinkProgram build it, and GetProgram keeps the result under a key made of shader id, shadow
 * sampling and keywords. ProgramFor sits on top and falls back to the error shader when a material
 * has no usable program. The two uniform setters write to whichever program is in use, so
 * glUseProgram has to come before them; ApplyState then sets blending, culling and depth writes
 * from the material.
 */
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/GlDeviceImpl.h"

#include <algorithm>
#include <cctype>

namespace engine::detail {

namespace gl {

namespace {

// What every shader gets in front of its own source.
constexpr const char* kPrelude = R"(
uniform mat4 engine_MatrixVP;
uniform mat4 engine_MatrixV;
uniform mat4 engine_MatrixP;
uniform vec3 engine_CameraPosition;
uniform vec3 engine_LightDirection;
uniform vec3 engine_LightColor;
uniform vec3 engine_AmbientColor;
uniform mat4 engine_WorldToShadow;
uniform sampler2DShadow engine_ShadowMap;
uniform float engine_ShadowStrength;
uniform float engine_ShadowBias;
uniform float engine_Time;
uniform vec4 engine_ScreenSize;
#ifdef VERTEX
// The same transform gives the same depth in every program: the depth pre-pass relies on it.
invariant gl_Position;
layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec3 in_Normal;
layout(location = 2) in vec2 in_UV;
layout(location = 3) in vec4 in_Color;
layout(location = 4) in mat4 in_ObjectToWorld;
layout(location = 8) in vec4 in_InstanceColor;
layout(location = 9) in vec4 in_InstanceUV;
vec3 engine_ObjectToWorldNormal(vec3 n) {
    mat3 m = mat3(in_ObjectToWorld);
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    return normalize(m * (n / max(s2, vec3(1e-12))));
}
// Where a surface point falls in the sun's shadow map, pushed off the surface along its normal.
// The map's projection is parallel, so across a triangle the point moves linearly: worked out per
// vertex, it is the same as per pixel for a fraction of the work.
vec3 engine_ShadowCoord(vec3 worldPos, vec3 normal) {
    vec4 c = engine_WorldToShadow * vec4(worldPos + normal * 0.05, 1.0);
    return c.xyz / c.w * 0.5 + 0.5;
}
#endif
#ifdef FRAGMENT
// 1 lit to 0 in shadow at a point of the shadow map (engine_ShadowCoord).
float engine_ShadowAt(vec3 p) {
#if defined(ENGINE_SHADOWS_SOFT) || defined(ENGINE_SHADOWS_HARD)
    if (engine_ShadowStrength <= 0.0) {
        return 1.0;
    }
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) {
        return 1.0;
    }
    p.z -= engine_ShadowBias;
#ifdef ENGINE_SHADOWS_FOUR_TAPS
    // Four filtered lookups, each already a 2 x 2 comparison: a 4 x 4 texel soft edge.
    vec2 texel = 1.0 / vec2(textureSize(engine_ShadowMap, 0));
    float lit = texture(engine_ShadowMap, vec3(p.xy + vec2(-1.0, -1.0) * texel, p.z));
    lit += texture(engine_ShadowMap, vec3(p.xy + vec2(1.0, -1.0) * texel, p.z));
    lit += texture(engine_ShadowMap, vec3(p.xy + vec2(-1.0, 1.0) * texel, p.z));
    lit += texture(engine_ShadowMap, vec3(p.xy + vec2(1.0, 1.0) * texel, p.z));
    lit *= 0.25;
#else
    float lit = texture(engine_ShadowMap, p);
#endif
    return mix(1.0, lit, engine_ShadowStrength);
#else
    return 1.0;
#endif
}
float engine_Shadow(vec3 worldPos, vec3 normal) {
#if defined(ENGINE_SHADOWS_SOFT) || defined(ENGINE_SHADOWS_HARD)
    vec4 c = engine_WorldToShadow * vec4(worldPos + normal * 0.05, 1.0);
    return engine_ShadowAt(c.xyz / c.w * 0.5 + 0.5);
#else
    return 1.0;
#endif
}
// albedo x (ambient + sun x N.L x shadow), the shadow looked up at shadowCoord (engine_ShadowCoord).
vec3 engine_LightingAt(vec3 albedo, vec3 normal, vec3 shadowCoord) {
    float ndl = max(dot(normal, engine_LightDirection), 0.0);
    float shadow = ndl > 0.0 ? engine_ShadowAt(shadowCoord) : 1.0;
    return albedo * (engine_AmbientColor + engine_LightColor * (ndl * shadow));
}
vec3 engine_Lighting(vec3 albedo, vec3 normal, vec3 worldPos) {
    float ndl = max(dot(normal, engine_LightDirection), 0.0);
    float shadow = ndl > 0.0 ? engine_Shadow(worldPos, normal) : 1.0;
    return albedo * (engine_AmbientColor + engine_LightColor * (ndl * shadow));
}
#endif
)";

// Depth only, for the shadow map.
constexpr const char* kCasterSource = R"(
#ifdef VERTEX
void main() { gl_Position = engine_MatrixVP * (in_ObjectToWorld * vec4(in_Position, 1.0)); }
#endif
#ifdef FRAGMENT
void main() {}
#endif
)";

// A plain copy for blits without a material.
constexpr const char* kCopySource = R"(
uniform sampler2D _MainTex;
#ifdef VERTEX
out vec2 v_UV;
void main() {
    v_UV = in_UV;
    gl_Position = engine_MatrixVP * (in_ObjectToWorld * vec4(in_Position, 1.0));
}
#endif
#ifdef FRAGMENT
in vec2 v_UV;
out vec4 o_Color;
void main() { o_Color = texture(_MainTex, v_UV); }
#endif
)";

// The order of the pieces matters: GLSL wants #version before anything else, and the defines must
// precede the prelude because its #ifdef blocks test them. For stage "VERTEX", Hard sampling and a
// keyword FOG the text is #version, VERTEX, ENGINE_SHADOWS_HARD, FOG, prelude, body.
std::string StageSource(const char* stage, const std::set<std::string, std::less<>>& keywords,
                        ShadowSampling shadows, const std::string& body) {
    std::string s = "#version 330 core\n#define ";
    s += stage;
    s += " 1\n";
    if (shadows == ShadowSampling::Soft) {
        s += "#define ENGINE_SHADOWS_SOFT 1\n";
    } else if (shadows == ShadowSampling::SoftFourTaps) {
        // Both names are needed: the prelude's outer test looks for SOFT or HARD, and FOUR_TAPS is
        // tested inside that block.
        s += "#define ENGINE_SHADOWS_SOFT 1\n#define ENGINE_SHADOWS_FOUR_TAPS 1\n";
    } else if (shadows == ShadowSampling::Hard) {
        s += "#define ENGINE_SHADOWS_HARD 1\n";
    }
    for (const std::string& k : keywords) {
        s += "#define " + k + " 1\n";
    }
    s += kPrelude;
    // Restarts line numbering after the prelude, so a compile error points at a line of the
    // shader's own body.
    s += "#line 1\n";
    s += body;
    return s;
}

// Keywords are macro names: anything else could break every program it is put in front of.
bool IsMacroName(const std::string& k) {
    // An identifier cannot start with a digit. The cast matters because std::isdigit is undefined
    // for negative char values, which bytes above 127 may give.
    if (k.empty() || std::isdigit(static_cast<unsigned char>(k[0]))) {
        return false;
    }
    return std::all_of(k.begin(), k.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The prelude's shadow lookup changes only a shader that lights (or tests the sampling itself).
bool SamplesShadows(const std::string& body) {
    // A plain substring search, so "engine_Lighting" also covers engine_LightingAt, and
    // "engine_Shadow" covers engine_ShadowCoord and engine_ShadowAt. A mention in a comment counts
    // as well; that costs an extra variant but does not change the picture.
    return body.find("engine_Lighting") != std::string::npos ||
           body.find("engine_Shadow") != std::string::npos ||
           body.find("ENGINE_SHADOWS") != std::string::npos;
}

} // namespace

// Returns a shader object the caller must delete or hand to LinkProgram, or 0 with the driver's
// message in log. On success log is left as it was.
GLuint Compile(GLenum stage, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length includes the terminating zero and may be 0, so at least one byte is
        // kept. Assigning through c_str() below drops the terminator and any padding from the
        // message.
        std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text.data());
        log = text.c_str();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Takes over both stage objects: they are deleted whether or not the link succeeds, so a caller
// must not delete them again. Returns 0 and fills log on failure.
GLuint LinkProgram(GLuint vertex, GLuint fragment, std::string& log) {
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vertex);
    glAttachShader(prog, fragment);
    glLinkProgram(prog);
    // Detached, the stages are deleted at once: attached, the driver would keep each one's compiled
    // form as long as the program lives.
    glDetachShader(prog, vertex);
    glDetachShader(prog, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    // The link result belongs to the program object, so it can still be read after the stages are
    // detached and deleted.
    glGetProgramiv(prog, GL_LINK_STATUS, &linked);
    if (linked) {
        return prog;
    }
    GLint length = 0;
    glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(prog, length, nullptr, text.data());
    log = text.c_str();
    glDeleteProgram(prog);
    return 0;
}

} // namespace gl

using namespace gl;

// Shadows switched off win over everything else, and the path's four-tap choice is consulted only
// for soft shadows. The result becomes part of the program key, so a change here selects another
// variant.
ShadowSampling gl::SamplingFor(const Lighting& lighting, const RenderPath& path) {
    if (!lighting.shadows) {
        return ShadowSampling::None;
    }
    if (!lighting.soft) {
        return ShadowSampling::Hard;
    }
    return path.softShadowFourTaps ? ShadowSampling::SoftFourTaps : ShadowSampling::Soft;
}

// The built-in shaders go through GetProgram like those of materials, so their programs are built
// when first asked for, not here.
GlDevice::Impl::Impl()
    : caster(std::make_shared<Shader>("ShadowCaster", kCasterSource, "<built-in shadow caster>")),
      copy(std::make_shared<Shader>("Copy", kCopySource, "<built-in copy>")), quad(Mesh::Quad()) {}

// Looks the variant up by key and builds it on a miss. A failed build is stored too, with failed
// set, so a broken shader is logged once per variant instead of being compiled again on each draw.
// Callers have to check failed before using id.
Program& GlDevice::Impl::GetProgram(const Shader& shader, const std::set<std::string, std::less<>>& keywords,
                                    ShadowSampling shadows) {
    // Only what can change the code makes a variant: the shadow sampling of a shader that lights or
    // shades, and the keywords its source names. Anything else would build (and hold) the same
    // program again, and a software driver keeps each one's machine code.
    const std::string& body = shader.source();
    // Folds all sampling modes into one for a shader that never looks at shadows, so toggling
    // shadows finds the same program again.
    if (!SamplesShadows(body)) {
        shadows = ShadowSampling::None;
    }
    std::set<std::string, std::less<>> defines;
    for (const std::string& k : keywords) {
        // The name is matched as a substring: keyword FOG is also kept for a body that mentions
        // only FOG_COLOR. That may build a spare variant, but a keyword the body really names is
        // not lost.
        if (IsMacroName(k) && body.find(k) != std::string::npos) {
            defines.insert(k);
        }
    }
    // Shader id 7 with soft shadows and keywords RIM and FOG gives "7#soft|FOG|RIM". The set is
    // sorted, so the order in which keywords were enabled does not matter, and neither '#' nor '|'
    // can occur in a macro name, so different sets cannot share a key.
    std::string key = std::to_string(shader.Id());
    switch (shadows) {
    case ShadowSampling::Hard:
        key += "#hard";
        break;
    case ShadowSampling::Soft:
        key += "#soft";
        break;
    case ShadowSampling::SoftFourTaps:
        key += "#soft4";
        break;
    case ShadowSampling::None:
        break;
    }
    for (const std::string& k : defines) {
        key += '|';
        key += k;
    }
    auto found = programs.find(key);
    if (found != programs.end()) {
        return found->second;
    }
    // The entry is created before the build, so each early return below leaves a remembered
    // failure behind.
    Program& p = programs[key];
    std::string log;
    GLuint vs = Compile(GL_VERTEX_SHADER, StageSource("VERTEX", defines, shadows, shader.source()), log);
    if (!vs) {
        Log::Error("Shader {}: the vertex stage does not compile:\n{}", shader.file(), log);
        p.failed = true;
        return p;
    }
    GLuint fs = Compile(GL_FRAGMENT_SHADER, StageSource("FRAGMENT", defines, shadows, shader.source()), log);
    if (!fs) {
        Log::Error("Shader {}: the fragment stage does not compile:\n{}", shader.file(), log);
        // Ownership passes to LinkProgram only further down, so on this path the vertex stage has
        // to be freed by hand.
        glDeleteShader(vs);
        p.failed = true;
        return p;
    }
    GLuint prog = LinkProgram(vs, fs, log);
    if (!prog) {
        Log::Error("Shader {}: the program does not link:\n{}", shader.file(), log);
        p.failed = true;
        return p;
    }
    p.id = prog;
    // DepthPrepass leaves out programs with this flag, because its caster would write depth where
    // the real fragment stage drops the fragment. The word in a comment sets it too, which merely
    // keeps that material out of the pre-pass.
    p.discards = shader.source().find("discard") != std::string::npos;
    GLint count = 0;
    // The linker reports only uniforms the program really uses, so prelude uniforms a shader
    // ignores do not turn up in this list.
    glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        Uniform u;
        u.name.assign(name, static_cast<size_t>(length));
        // GL reports an array by its first element, such as "weights[0]". Cut to "weights", the
        // name matches what materials and globals use, and its location is still that of element
        // 0.
        if (auto bracket = u.name.find('['); bracket != std::string::npos) {
            u.name.resize(bracket);
        }
        u.type = type;
        u.location = glGetUniformLocation(prog, u.name.c_str());
        // Engine values are kept apart from p.uniforms, so SetMaterialUniforms cannot overwrite
        // them with material values or defaults.
        if (u.name.rfind("engine_", 0) == 0) {
            p.engineUniforms[u.name] = u.location;
            continue;
        }
        // Right after linking, a uniform holds its initializer from the GLSL source, or zero
        // without one. It has to be read now, since the first draw overwrites it;
        // SetMaterialUniforms falls back to it when nobody supplies a value.
        if (type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4) {
            glGetUniformfv(prog, u.location, u.defaults);
        } else if (type == GL_INT || type == GL_BOOL) {
            // Integers and booleans share the float array; whole numbers up to 2^24 survive the
            // trip exactly.
            GLint v = 0;
            glGetUniformiv(prog, u.location, &v);
            u.defaults[0] = static_cast<float>(v);
        }
        p.uniforms.push_back(u);
    }
    return p;
}

// Returns null only when the error shader itself has failed, so callers must be ready to skip the
// draw. A null material, a material without a shader and a failed variant all end at the error
// program.
Program* GlDevice::Impl::ProgramFor(const Material* material, ShadowSampling shadows) {
    if (material && material->shader) {
        Program& p = GetProgram(*material->shader, material->keywords(), shadows);
        if (!p.failed) {
            return &p;
        }
    }
    Program& error = GetProgram(*Shader::Error(), {});
    return error.failed ? nullptr : &error;
}

// Needs p to be the program in use, because glUniform calls act on the current one. Without a view
// the matrices are default-constructed ones and the camera position is not written, so it keeps
// its last value.
void GlDevice::Impl::SetEngineUniforms(const Program& p, const ViewSetup* view, const Lighting& lighting,
                                       float time, int w, int h) {
    // A negative location is passed over in each of these helpers, so callers can offer all values
    // without knowing which the shader uses.
    auto mat = [&](const char* name, const Matrix4x4& m) {
        if (GLint loc = p.Engine(name); loc >= 0) {
            glUniformMatrix4fv(loc, 1, GL_FALSE, m.m);
        }
    };
    auto vec3 = [&](const char* name, float x, float y, float z) {
        if (GLint loc = p.Engine(name); loc >= 0) {
            glUniform3f(loc, x, y, z);
        }
    };
    auto flt = [&](const char* name, float v) {
        if (GLint loc = p.Engine(name); loc >= 0) {
            glUniform1f(loc, v);
        }
    };
    Matrix4x4 v = view ? view->view : Matrix4x4();
    Matrix4x4 pr = view ? view->projection : Matrix4x4();
    // The prelude multiplies matrix by column vector, so the view, on the right, is applied before
    // the projection.
    mat("engine_MatrixVP", pr * v);
    mat("engine_MatrixV", v);
    mat("engine_MatrixP", pr);
    if (view) {
        vec3("engine_CameraPosition", view->cameraPosition.x, view->cameraPosition.y, view->cameraPosition.z);
    }
    vec3("engine_LightDirection", lighting.toLight.x, lighting.toLight.y, lighting.toLight.z);
    vec3("engine_LightColor", lighting.color.r, lighting.color.g, lighting.color.b);
    vec3("engine_AmbientColor", lighting.ambient.r, lighting.ambient.g, lighting.ambient.b);
    mat("engine_WorldToShadow", lighting.worldToShadow);
    // Zero strength makes engine_ShadowAt return fully lit before it samples the map, so a program
    // built with shadow sampling still works while shadows are off.
    flt("engine_ShadowStrength", lighting.shadows ? lighting.strength : 0.0f);
    flt("engine_ShadowBias", lighting.bias);
    flt("engine_Time", time);
    if (GLint loc = p.Engine("engine_ShadowMap"); loc >= 0) {
        // A sampler uniform takes the number of a texture unit, not a texture id; the shadow map
        // has to be bound to that unit separately.
        glUniform1i(loc, static_cast<GLint>(kShadowUnit));
    }
    if (GLint loc = p.Engine("engine_ScreenSize"); loc >= 0) {
        // Holds the size and its reciprocal: an 800 x 400 target gives (800, 400, 0.00125,
        // 0.0025). The max keeps an empty target from dividing by zero.
        glUniform4f(loc, static_cast<float>(w), static_cast<float>(h),
                    1.0f / static_cast<float>(std::max(w, 1)), 1.0f / static_cast<float>(std::max(h, 1)));
    }
}

// Resolves each uniform by falling through sources: mainOverride (for _MainTex only), the
// material, the globals, then the white texture or the shader's own default. The program must
// already be in use.
void GlDevice::Impl::SetMaterialUniforms(const Program& p, const Material* material,
                                         const Texture* mainOverride) {
    const Shader::Globals& globals = Shader::globals();
    // Counts up only for 2D samplers, so with _MainTex and _MaskTex in p.uniforms the first listed
    // gets unit 0 and the other unit 1.
    GLint unit = 0;
    for (const Uniform& u : p.uniforms) {
        if (u.type == GL_SAMPLER_2D) {
            const Texture* tex = nullptr;
            // Kept apart from tex because an entry may hold a null texture: a material that sets
            // one still hides the global of that name and ends up with the white texture.
            bool found = false;
            if (mainOverride && u.name == "_MainTex") {
                tex = mainOverride;
                found = true;
            }
            if (!found && material) {
                if (auto it = material->textures().find(u.name); it != material->textures().end()) {
                    tex = it->second.get();
                    found = true;
                }
            }
            if (!found) {
                if (auto it = globals.textures.find(u.name); it != globals.textures.end()) {
                    tex = it->second.get();
                }
            }
            // The unit is made active before any binding, since glBindTexture works on the active
            // unit. A null texture gets whiteTex, so the sampler does not pick up what an earlier
            // draw left there.
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            TextureId(tex);
            if (!tex) {
                glBindTexture(GL_TEXTURE_2D, whiteTex);
            }
            glUniform1i(u.location, unit);
            ++unit;
            continue;
        }
        // Starting from the defaults means a value the previous material set in the same program
        // does not leak into this one.
        float v[4] = {u.defaults[0], u.defaults[1], u.defaults[2], u.defaults[3]};
        // Scalars of all three kinds are looked up by name among the floats; the remaining types
        // are looked up among the vectors.
        bool isFloat = u.type == GL_FLOAT || u.type == GL_INT || u.type == GL_BOOL;
        if (isFloat) {
            if (material && material->floats().count(u.name)) {
                v[0] = material->floats().find(u.name)->second;
            } else if (auto it = globals.floats.find(u.name); it != globals.floats.end()) {
                v[0] = it->second;
            }
        } else {
            const Vector4* vec = nullptr;
            if (material) {
                if (auto it = material->vectors().find(u.name); it != material->vectors().end()) {
                    vec = &it->second;
                }
            }
            if (!vec) {
                if (auto it = globals.vectors.find(u.name); it != globals.vectors.end()) {
                    vec = &it->second;
                }
            }
            if (vec) {
                v[0] = vec->x;
                v[1] = vec->y;
                v[2] = vec->z;
                v[3] = vec->w;
            }
        }
        switch (u.type) {
        case GL_FLOAT:
            glUniform1f(u.location, v[0]);
            break;
        case GL_INT:
        case GL_BOOL:
            // The cast drops the fraction: 1.9 becomes 1, and a boolean given 0.5 becomes false.
            glUniform1i(u.location, static_cast<GLint>(v[0]));
            break;
        case GL_FLOAT_VEC2:
            // Smaller vectors take the leading components of the stored four and ignore the rest.
            glUniform2f(u.location, v[0], v[1]);
            break;
        case GL_FLOAT_VEC3:
            glUniform3f(u.location, v[0], v[1], v[2]);
            break;
        case GL_FLOAT_VEC4:
            glUniform4f(u.location, v[0], v[1], v[2], v[3]);
            break;
        default:
            break;
        }
    }
    // Leaves unit 0 active so a later bind that does not choose a unit goes to a known place.
    glActiveTexture(GL_TEXTURE0);
}

// Sets each of its states outright instead of relying on the last material. A null material means
// opaque, back faces culled and depth written.
void GlDevice::Impl::ApplyState(const Material* m) {
    BlendMode blend = m ? m->blend : BlendMode::Opaque;
    CullMode cull = m ? m->cull : CullMode::Back;
    if (blend == BlendMode::Opaque) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        switch (blend) {
        case BlendMode::Alpha:
            // Alpha has its own factors so that coverage builds up in the target: 0.5 over 0.5
            // gives 0.5 + 0.5 x 0.5 = 0.75, where the colour factors would give 0.5.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            // The source is scaled by its alpha and added, so a fragment with alpha 0 changes
            // nothing.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
        case BlendMode::Multiply:
            // The result is source times destination: white leaves the target as it is and black
            // darkens it fully.
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            break;
        default:
            break;
        }
    }
    if (cull == CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
    // glClear obeys this mask as well, which is why Draw turns it back on before clearing and
    // again at its end.
    glDepthMask(m && !m->zWrite ? GL_FALSE : GL_TRUE);
}

} // namespace engine::detail
