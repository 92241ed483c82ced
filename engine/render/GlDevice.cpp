#include "engine/render/GlDevice.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/text/fonts/GlyphAtlas.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>
#include <map>
#include <set>
#include <unordered_map>

namespace engine::detail {

namespace {

GlDevice* current = nullptr;
uint64_t openings = 0;

constexpr int kShadowSize = 2048;
constexpr GLuint kShadowUnit = 15;
constexpr int kFloatsPerVertex = 12;
constexpr int kFloatsPerInstance = 24;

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
uniform int engine_ShadowSoft;
uniform float engine_Time;
uniform vec4 engine_ScreenSize;
#ifdef VERTEX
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
#endif
#ifdef FRAGMENT
float engine_Shadow(vec3 worldPos, vec3 normal) {
    if (engine_ShadowStrength <= 0.0) {
        return 1.0;
    }
    vec4 c = engine_WorldToShadow * vec4(worldPos + normal * 0.05, 1.0);
    vec3 p = c.xyz / c.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) {
        return 1.0;
    }
    p.z -= engine_ShadowBias;
    float lit = 0.0;
    if (engine_ShadowSoft != 0) {
        // Four filtered lookups, each already a 2 x 2 comparison: a 4 x 4 texel soft edge.
        vec2 texel = 1.0 / vec2(textureSize(engine_ShadowMap, 0));
        lit += texture(engine_ShadowMap, vec3(p.xy + vec2(-1.0, -1.0) * texel, p.z));
        lit += texture(engine_ShadowMap, vec3(p.xy + vec2(1.0, -1.0) * texel, p.z));
        lit += texture(engine_ShadowMap, vec3(p.xy + vec2(-1.0, 1.0) * texel, p.z));
        lit += texture(engine_ShadowMap, vec3(p.xy + vec2(1.0, 1.0) * texel, p.z));
        lit *= 0.25;
    } else {
        lit = texture(engine_ShadowMap, p);
    }
    return mix(1.0, lit, engine_ShadowStrength);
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

// The interface's one program: textured or glyph-coverage quads times the vertex colour, with
// fragments outside the clip rectangle dropped (the rectangle is in the vertices' own plane, so it
// clips world canvases as well as screen ones).
constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 in_Position;
layout(location = 1) in vec2 in_UV;
layout(location = 2) in vec4 in_Color;
uniform mat4 u_Matrix;
out vec2 v_Plane;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_Plane = in_Position;
    v_UV = in_UV;
    v_Color = in_Color;
    gl_Position = u_Matrix * vec4(in_Position, 0.0, 1.0);
}
)";
constexpr const char* kUiFragment = R"(#version 330 core
uniform sampler2D u_Texture;
uniform int u_Coverage;
uniform int u_Clipped;
uniform vec4 u_Clip;
in vec2 v_Plane;
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
void main() {
    if (u_Clipped != 0 && (v_Plane.x < u_Clip.x || v_Plane.y < u_Clip.y || v_Plane.x >= u_Clip.z ||
                           v_Plane.y >= u_Clip.w)) {
        discard;
    }
    vec4 t = texture(u_Texture, v_UV);
    if (u_Coverage != 0) {
        t = vec4(1.0, 1.0, 1.0, t.r);
    }
    o_Color = t * v_Color;
}
)";

struct Uniform {
    std::string name;
    GLenum type = 0;
    GLint location = -1;
    float defaults[4] = {0, 0, 0, 0};
};

struct Program {
    GLuint id = 0;
    bool failed = false;
    std::vector<Uniform> uniforms;
    std::unordered_map<std::string, GLint> engineUniforms;
    GLint Engine(const char* name) const {
        auto it = engineUniforms.find(name);
        return it == engineUniforms.end() ? -1 : it->second;
    }
};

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
        std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text.data());
        log = text.c_str();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

std::string StageSource(const char* stage, const std::set<std::string, std::less<>>& keywords,
                        const std::string& body) {
    std::string s = "#version 330 core\n#define ";
    s += stage;
    s += " 1\n";
    for (const std::string& k : keywords) {
        s += "#define " + k + " 1\n";
    }
    s += kPrelude;
    s += "#line 1\n";
    s += body;
    return s;
}

// Keywords are macro names: anything else could break every program it is put in front of.
// Keeps a loaded library loaded for the rest of the process.
int PinLibrary(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name && info->dlpi_name[0]) {
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}

bool IsMacroName(const std::string& k) {
    if (k.empty() || std::isdigit(static_cast<unsigned char>(k[0]))) {
        return false;
    }
    return std::all_of(k.begin(), k.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

} // namespace

struct GlDevice::Impl {
    SDL_GLContext context = nullptr;
    std::unordered_map<std::string, Program> programs;
    GLuint instanceBuffer = 0;
    size_t instanceBytes = 0;
    std::vector<float> instanceData;
    GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
    int frameW = 0, frameH = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint whiteTex = 0;
    struct UiProgram {
        GLuint id = 0;
        bool failed = false;
        GLint matrix = -1, texture = -1, coverage = -1, clipped = -1, clip = -1;
    } ui;
    GLuint uiVao = 0, uiVbo = 0;
    size_t uiBytes = 0;
    struct GlyphPageTexture {
        GLuint id = 0;
        uint64_t version = 0;
        int width = 0, height = 0;
    };
    std::map<std::pair<const GlyphAtlas*, int>, GlyphPageTexture> glyphPages;
    std::shared_ptr<Shader> caster =
        std::make_shared<Shader>("ShadowCaster", kCasterSource, "<built-in shadow caster>");
    std::shared_ptr<Shader> copy = std::make_shared<Shader>("Copy", kCopySource, "<built-in copy>");
    std::shared_ptr<Mesh> quad = Mesh::Quad();
    uint64_t deviceId = 0;

    Program& GetProgram(const Shader& shader, const std::set<std::string, std::less<>>& keywords) {
        std::string key = std::to_string(shader.Id());
        for (const std::string& k : keywords) {
            key += '|';
            key += k;
        }
        auto found = programs.find(key);
        if (found != programs.end()) {
            return found->second;
        }
        Program& p = programs[key];
        std::set<std::string, std::less<>> defines;
        for (const std::string& k : keywords) {
            if (IsMacroName(k)) {
                defines.insert(k);
            }
        }
        std::string log;
        GLuint vs = Compile(GL_VERTEX_SHADER, StageSource("VERTEX", defines, shader.source()), log);
        if (!vs) {
            Log::Error("Shader {}: the vertex stage does not compile:\n{}", shader.file(), log);
            p.failed = true;
            return p;
        }
        GLuint fs = Compile(GL_FRAGMENT_SHADER, StageSource("FRAGMENT", defines, shader.source()), log);
        if (!fs) {
            Log::Error("Shader {}: the fragment stage does not compile:\n{}", shader.file(), log);
            glDeleteShader(vs);
            p.failed = true;
            return p;
        }
        GLuint prog = glCreateProgram();
        glAttachShader(prog, vs);
        glAttachShader(prog, fs);
        glLinkProgram(prog);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(prog, GL_LINK_STATUS, &linked);
        if (!linked) {
            GLint length = 0;
            glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &length);
            std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
            glGetProgramInfoLog(prog, length, nullptr, text.data());
            Log::Error("Shader {}: the program does not link:\n{}", shader.file(), text.c_str());
            glDeleteProgram(prog);
            p.failed = true;
            return p;
        }
        p.id = prog;
        GLint count = 0;
        glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            char name[256];
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
            Uniform u;
            u.name.assign(name, static_cast<size_t>(length));
            if (auto bracket = u.name.find('['); bracket != std::string::npos) {
                u.name.resize(bracket);
            }
            u.type = type;
            u.location = glGetUniformLocation(prog, u.name.c_str());
            if (u.name.rfind("engine_", 0) == 0) {
                p.engineUniforms[u.name] = u.location;
                continue;
            }
            if (type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4) {
                glGetUniformfv(prog, u.location, u.defaults);
            } else if (type == GL_INT || type == GL_BOOL) {
                GLint v = 0;
                glGetUniformiv(prog, u.location, &v);
                u.defaults[0] = static_cast<float>(v);
            }
            p.uniforms.push_back(u);
        }
        return p;
    }

    void EnsureMesh(const Mesh& mesh) {
        GpuHandle& g = const_cast<Mesh&>(mesh).gpu;
        if (g.device != deviceId) {
            g.Release();
            g.kind = GpuHandle::MeshBuffers;
            g.device = deviceId;
            glGenVertexArrays(1, &g.ids[0]);
            glGenBuffers(2, &g.ids[1]);
            glBindVertexArray(g.ids[0]);
            glBindBuffer(GL_ARRAY_BUFFER, g.ids[1]);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ids[2]);
            const GLsizei stride = kFloatsPerVertex * sizeof(float);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(3 * sizeof(float)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(6 * sizeof(float)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(8 * sizeof(float)));
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            for (GLuint a = 4; a <= 9; ++a) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
            glBindVertexArray(0);
        }
        if (g.uploaded != mesh.Version()) {
            g.uploaded = mesh.Version();
            const size_t n = mesh.vertices.size();
            std::vector<float> data(n * kFloatsPerVertex);
            for (size_t i = 0; i < n; ++i) {
                float* v = &data[i * kFloatsPerVertex];
                v[0] = mesh.vertices[i].x;
                v[1] = mesh.vertices[i].y;
                v[2] = mesh.vertices[i].z;
                Vector3 nrm = i < mesh.normals.size() ? mesh.normals[i] : Vector3::up;
                v[3] = nrm.x;
                v[4] = nrm.y;
                v[5] = nrm.z;
                Vector2 t = i < mesh.uv.size() ? mesh.uv[i] : Vector2();
                v[6] = t.x;
                v[7] = t.y;
                Color c = i < mesh.colors.size() ? mesh.colors[i] : Color::white;
                v[8] = c.r;
                v[9] = c.g;
                v[10] = c.b;
                v[11] = c.a;
            }
            glBindVertexArray(0);
            glBindBuffer(GL_ARRAY_BUFFER, g.ids[1]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                         GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ids[2]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(mesh.triangles.size() * sizeof(uint32_t)),
                         mesh.triangles.data(), GL_STATIC_DRAW);
            // Indices past the vertices would make the device read outside the buffer: such a mesh
            // draws nothing.
            g.width = static_cast<int>(mesh.triangles.size());
            if (auto valid = mesh.Validate(); !valid) {
                Log::Error("Mesh '{}' cannot be drawn: {}", mesh.name, valid.error());
                g.width = 0;
            }
        }
    }

    // The color texture of a render texture, made (cleared) on first use and cleared when discarded.
    GLuint EnsureTarget(const RenderTexture& rt, GLuint* fbo = nullptr) {
        GpuHandle& g = const_cast<RenderTexture&>(rt).gpu;
        if (g.device != deviceId) {
            g.Release();
            g.kind = GpuHandle::RenderTarget;
            g.device = deviceId;
            g.uploaded = rt.Discards() + 1;
            glGenFramebuffers(1, &g.ids[0]);
            glGenTextures(1, &g.ids[1]);
            glBindTexture(GL_TEXTURE_2D, g.ids[1]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.width(), rt.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, g.ids[0]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.ids[1], 0);
            if (rt.depth() > 0) {
                glGenRenderbuffers(1, &g.ids[2]);
                glBindRenderbuffer(GL_RENDERBUFFER, g.ids[2]);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, rt.width(), rt.height());
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.ids[2]);
            }
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                Log::Error("Render texture '{}' ({} x {}) cannot be drawn into", rt.name, rt.width(),
                           rt.height());
            }
        }
        if (g.uploaded != rt.Discards()) {
            g.uploaded = rt.Discards();
            glBindFramebuffer(GL_FRAMEBUFFER, g.ids[0]);
            glDisable(GL_SCISSOR_TEST);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDepthMask(GL_TRUE);
            glClearColor(0, 0, 0, 0);
            glClearDepth(1.0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        if (fbo) {
            *fbo = g.ids[0];
        }
        return g.ids[1];
    }

    GLuint TextureId(const Texture* t) {
        if (!t) {
            return whiteTex;
        }
        if (auto* rt = dynamic_cast<const RenderTexture*>(t)) {
            GLuint id = EnsureTarget(*rt);
            glBindTexture(GL_TEXTURE_2D, id);
            ApplySampling(*t);
            return id;
        }
        auto* t2 = dynamic_cast<const Texture2D*>(t);
        if (!t2) {
            return whiteTex;
        }
        GpuHandle& g = const_cast<Texture2D*>(t2)->gpu;
        if (g.device != deviceId) {
            g.Release();
            g.kind = GpuHandle::TextureObject;
            g.device = deviceId;
            glGenTextures(1, &g.ids[0]);
        }
        glBindTexture(GL_TEXTURE_2D, g.ids[0]);
        if (g.uploaded != t2->Version()) {
            g.uploaded = t2->Version();
            const Image& img = t2->image();
            // Image rows run from the top; texture rows from the bottom.
            std::vector<uint8_t> rows(img.Pixels().size());
            const size_t stride = static_cast<size_t>(img.Width()) * 4;
            for (int y = 0; y < img.Height(); ++y) {
                std::memcpy(&rows[static_cast<size_t>(y) * stride],
                            &img.Pixels()[static_cast<size_t>(img.Height() - 1 - y) * stride], stride);
            }
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.Width(), img.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rows.empty() ? nullptr : rows.data());
        }
        ApplySampling(*t);
        return g.ids[0];
    }

    bool EnsureUi() {
        if (ui.id || ui.failed) {
            return !ui.failed;
        }
        std::string log;
        GLuint vs = Compile(GL_VERTEX_SHADER, kUiVertex, log);
        GLuint fs = Compile(GL_FRAGMENT_SHADER, kUiFragment, log);
        if (!vs || !fs) {
            Log::Error("Render: the interface shader does not compile: {}", log);
            ui.failed = true;
            glDeleteShader(vs);
            glDeleteShader(fs);
            return false;
        }
        GLuint prog = glCreateProgram();
        glAttachShader(prog, vs);
        glAttachShader(prog, fs);
        glLinkProgram(prog);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(prog, GL_LINK_STATUS, &linked);
        if (!linked) {
            Log::Error("Render: the interface shader does not link");
            glDeleteProgram(prog);
            ui.failed = true;
            return false;
        }
        ui.id = prog;
        ui.matrix = glGetUniformLocation(prog, "u_Matrix");
        ui.texture = glGetUniformLocation(prog, "u_Texture");
        ui.coverage = glGetUniformLocation(prog, "u_Coverage");
        ui.clipped = glGetUniformLocation(prog, "u_Clipped");
        ui.clip = glGetUniformLocation(prog, "u_Clip");
        glGenVertexArrays(1, &uiVao);
        glGenBuffers(1, &uiVbo);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        const GLsizei stride = sizeof(UiVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(UiVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(UiVertex, u)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
        glBindVertexArray(0);
        return true;
    }

    // A glyph page as a single-channel texture, sent again whenever its pixels changed.
    GLuint GlyphPage(const GlyphAtlas& atlas, int index) {
        if (index < 0 || static_cast<size_t>(index) >= atlas.PageCount()) {
            return whiteTex;
        }
        const GlyphAtlas::Page& page = atlas.GetPage(static_cast<size_t>(index));
        GlyphPageTexture& t = glyphPages[{&atlas, index}];
        if (!t.id) {
            glGenTextures(1, &t.id);
            t.version = ~uint64_t{0};
        }
        glBindTexture(GL_TEXTURE_2D, t.id);
        if (t.version != page.version || t.width != page.width || t.height != page.height) {
            t.version = page.version;
            t.width = page.width;
            t.height = page.height;
            // Rows go up as they are: the atlas's v grows downwards, and so does the upload.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, page.width, page.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                         page.pixels.empty() ? nullptr : page.pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        return t.id;
    }

    static void ApplySampling(const Texture& t) {
        GLint filter = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        GLint wrap = t.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }

    void EnsureFrame(int w, int h) {
        w = std::max(w, 1);
        h = std::max(h, 1);
        if (frameFbo && frameW == w && frameH == h) {
            return;
        }
        if (!frameFbo) {
            glGenFramebuffers(1, &frameFbo);
            glGenTextures(1, &frameColor);
            glGenRenderbuffers(1, &frameDepth);
        }
        frameW = w;
        frameH = h;
        glBindTexture(GL_TEXTURE_2D, frameColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindRenderbuffer(GL_RENDERBUFFER, frameDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Binds the target for drawing; returns its size.
    std::pair<int, int> BindTarget(RenderTexture* target) {
        if (target) {
            GLuint fbo = 0;
            EnsureTarget(*target, &fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            return {target->width(), target->height()};
        }
        EnsureFrame(frameW, frameH);
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        return {frameW, frameH};
    }

    void UploadInstances(const std::vector<DrawItem>& items) {
        instanceData.resize(items.size() * kFloatsPerInstance);
        for (size_t i = 0; i < items.size(); ++i) {
            float* d = &instanceData[i * kFloatsPerInstance];
            std::memcpy(d, items[i].model.m, 16 * sizeof(float));
            d[16] = items[i].color.r;
            d[17] = items[i].color.g;
            d[18] = items[i].color.b;
            d[19] = items[i].color.a;
            d[20] = items[i].uvRect.x;
            d[21] = items[i].uvRect.y;
            d[22] = items[i].uvRect.z;
            d[23] = items[i].uvRect.w;
        }
        size_t bytes = instanceData.size() * sizeof(float);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        if (bytes > instanceBytes) {
            instanceBytes = std::max(bytes, instanceBytes * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes), nullptr, GL_STREAM_DRAW);
        } else {
            // Orphans the old storage so a draw still reading it does not stall this write.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes), nullptr, GL_STREAM_DRAW);
        }
        if (bytes) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData.data());
        }
    }

    void DrawInstances(const Mesh& mesh, size_t first, size_t count) {
        EnsureMesh(mesh);
        glBindVertexArray(mesh.gpu.ids[0]);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        const GLsizei stride = kFloatsPerInstance * sizeof(float);
        const size_t base = first * kFloatsPerInstance * sizeof(float);
        for (GLuint c = 0; c < 6; ++c) {
            glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
        }
        glDrawElementsInstanced(GL_TRIANGLES, mesh.gpu.width, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(count));
    }

    void SetEngineUniforms(const Program& p, const ViewSetup* view, const Lighting& lighting, float time,
                           int w, int h) {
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
        mat("engine_MatrixVP", pr * v);
        mat("engine_MatrixV", v);
        mat("engine_MatrixP", pr);
        if (view) {
            vec3("engine_CameraPosition", view->cameraPosition.x, view->cameraPosition.y,
                 view->cameraPosition.z);
        }
        vec3("engine_LightDirection", lighting.toLight.x, lighting.toLight.y, lighting.toLight.z);
        vec3("engine_LightColor", lighting.color.r, lighting.color.g, lighting.color.b);
        vec3("engine_AmbientColor", lighting.ambient.r, lighting.ambient.g, lighting.ambient.b);
        mat("engine_WorldToShadow", lighting.worldToShadow);
        flt("engine_ShadowStrength", lighting.shadows ? lighting.strength : 0.0f);
        flt("engine_ShadowBias", lighting.bias);
        flt("engine_Time", time);
        if (GLint loc = p.Engine("engine_ShadowSoft"); loc >= 0) {
            glUniform1i(loc, lighting.soft ? 1 : 0);
        }
        if (GLint loc = p.Engine("engine_ShadowMap"); loc >= 0) {
            glUniform1i(loc, static_cast<GLint>(kShadowUnit));
        }
        if (GLint loc = p.Engine("engine_ScreenSize"); loc >= 0) {
            glUniform4f(loc, static_cast<float>(w), static_cast<float>(h),
                        1.0f / static_cast<float>(std::max(w, 1)), 1.0f / static_cast<float>(std::max(h, 1)));
        }
    }

    void SetMaterialUniforms(const Program& p, const Material* material, const Texture* mainOverride) {
        const Shader::Globals& globals = Shader::globals();
        GLint unit = 0;
        for (const Uniform& u : p.uniforms) {
            if (u.type == GL_SAMPLER_2D) {
                const Texture* tex = nullptr;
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
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                TextureId(tex);
                if (!tex) {
                    glBindTexture(GL_TEXTURE_2D, whiteTex);
                }
                glUniform1i(u.location, unit);
                ++unit;
                continue;
            }
            float v[4] = {u.defaults[0], u.defaults[1], u.defaults[2], u.defaults[3]};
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
                glUniform1i(u.location, static_cast<GLint>(v[0]));
                break;
            case GL_FLOAT_VEC2:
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
        glActiveTexture(GL_TEXTURE0);
    }

    static void ApplyState(const Material* m) {
        BlendMode blend = m ? m->blend : BlendMode::Opaque;
        CullMode cull = m ? m->cull : CullMode::Back;
        if (blend == BlendMode::Opaque) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            switch (blend) {
            case BlendMode::Alpha:
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                break;
            case BlendMode::Additive:
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                break;
            case BlendMode::Multiply:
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
        glDepthMask(m && !m->zWrite ? GL_FALSE : GL_TRUE);
    }

    // The program for a material, or the error program when its shader does not build.
    Program* ProgramFor(const Material* material) {
        if (material && material->shader) {
            Program& p = GetProgram(*material->shader, material->keywords());
            if (!p.failed) {
                return &p;
            }
        }
        Program& error = GetProgram(*Shader::Error(), {});
        return error.failed ? nullptr : &error;
    }
};

GpuHandle::~GpuHandle() {
    Release();
}

void GpuHandle::Release() {
    if (device != 0 && current && current->Id() == device) {
        current->Release(kind, ids);
    }
    device = 0;
    kind = None;
    ids[0] = ids[1] = ids[2] = 0;
    uploaded = 0;
}

GlDevice::GlDevice() : impl(std::make_unique<Impl>()) {}

GlDevice* GlDevice::Current() {
    return current;
}

Result<std::unique_ptr<GlDevice>> GlDevice::Open(SDL_Window* window, bool vsync) {
    if (!window) {
        return Error("there is no window");
    }
    // The video subsystem may have loaded the driver already; see below.
    dl_iterate_phdr(PinLibrary, nullptr);
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        return Error("the window was not made for OpenGL");
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        return Error(fmt::format("no OpenGL 3.3 core context: {}", SDL_GetError()));
    }
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
        int version = epoxy_gl_version();
        SDL_GL_DeleteContext(context);
        return Error(
            fmt::format("OpenGL 3.3 is needed, this machine offers {}.{}", version / 10, version % 10));
    }
    // The GL driver is loaded with the first context and unloaded with the video subsystem; keeping
    // it spares each later window the reload and keeps the driver's lifetime allocations reachable
    // (it does not free them when unloaded).
    dl_iterate_phdr(PinLibrary, nullptr);
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    std::unique_ptr<GlDevice> device(new GlDevice());
    device->id = ++openings;
    Impl& d = *device->impl;
    d.context = context;
    d.deviceId = device->id;
    current = device.get();

    glGenBuffers(1, &d.instanceBuffer);
    glGenTextures(1, &d.whiteTex);
    glBindTexture(GL_TEXTURE_2D, d.whiteTex);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &d.shadowTex);
    glBindTexture(GL_TEXTURE_2D, d.shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &d.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, d.shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, d.shadowTex);
    glActiveTexture(GL_TEXTURE0);

    // Meshes wind so that the numeric cross product points outwards; the view flips z into
    // OpenGL's right-handed space, which turns that winding clockwise.
    glFrontFace(GL_CW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    d.EnsureFrame(w, h);
    return device;
}

GlDevice::~GlDevice() {
    for (auto& [key, p] : impl->programs) {
        if (p.id) {
            glDeleteProgram(p.id);
        }
    }
    impl->quad->gpu.Release();
    if (impl->ui.id) {
        glDeleteProgram(impl->ui.id);
        glDeleteVertexArrays(1, &impl->uiVao);
        glDeleteBuffers(1, &impl->uiVbo);
    }
    for (auto& [key, page] : impl->glyphPages) {
        glDeleteTextures(1, &page.id);
    }
    GLuint buffers[] = {impl->instanceBuffer};
    glDeleteBuffers(1, buffers);
    GLuint textures[] = {impl->whiteTex, impl->shadowTex, impl->frameColor};
    glDeleteTextures(3, textures);
    GLuint fbos[] = {impl->shadowFbo, impl->frameFbo};
    glDeleteFramebuffers(2, fbos);
    glDeleteRenderbuffers(1, &impl->frameDepth);
    if (current == this) {
        current = nullptr;
    }
    SDL_GL_DeleteContext(impl->context);
}

void GlDevice::Release(uint32_t kind, const uint32_t ids[3]) {
    switch (kind) {
    case GpuHandle::MeshBuffers:
        glDeleteVertexArrays(1, &ids[0]);
        glDeleteBuffers(2, &ids[1]);
        break;
    case GpuHandle::TextureObject:
        glDeleteTextures(1, &ids[0]);
        break;
    case GpuHandle::RenderTarget:
        glDeleteFramebuffers(1, &ids[0]);
        glDeleteTextures(1, &ids[1]);
        if (ids[2]) {
            glDeleteRenderbuffers(1, &ids[2]);
        }
        break;
    default:
        break;
    }
}

void GlDevice::BeginFrame(int width, int height) {
    impl->EnsureFrame(width, height);
}

int GlDevice::FrameWidth() const {
    return impl->frameW;
}

int GlDevice::FrameHeight() const {
    return impl->frameH;
}

void GlDevice::ClearTarget(RenderTexture* target, Color color) {
    impl->BindTarget(target);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlDevice::RenderShadows(const std::vector<DrawItem>& items, const Lighting& lighting) {
    std::vector<DrawItem> casters;
    casters.reserve(items.size());
    for (const DrawItem& item : items) {
        if (item.castShadows && item.mesh && (!item.material || item.material->renderQueue < 2500)) {
            casters.push_back(item);
        }
    }
    std::sort(casters.begin(), casters.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; });
    glBindFramebuffer(GL_FRAMEBUFFER, impl->shadowFbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (casters.empty()) {
        return;
    }
    Program& p = impl->GetProgram(*impl->caster, {});
    if (p.failed) {
        return;
    }
    glUseProgram(p.id);
    ViewSetup lightView;
    lightView.projection = lighting.worldToShadow;
    impl->SetEngineUniforms(p, &lightView, lighting, 0.0f, kShadowSize, kShadowSize);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    impl->UploadInstances(casters);
    for (size_t i = 0; i < casters.size();) {
        size_t j = i + 1;
        while (j < casters.size() && casters[j].mesh == casters[i].mesh) {
            ++j;
        }
        impl->DrawInstances(*casters[i].mesh, i, j - i);
        i = j;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

void GlDevice::Draw(const ViewSetup& view, std::vector<DrawItem>& items, const Lighting& lighting,
                    float time) {
    auto [tw, th] = impl->BindTarget(view.target);
    glViewport(view.x, view.y, view.width, view.height);
    glScissor(view.x, view.y, view.width, view.height);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    if (view.clear == CameraClearFlags::SolidColor || view.clear == CameraClearFlags::Skybox) {
        glClearColor(view.background.r, view.background.g, view.background.b, view.background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (view.clear == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    auto opaque = [](const DrawItem& d) { return !d.material || d.material->renderQueue < 2500; };
    auto split = std::stable_partition(items.begin(), items.end(), opaque);
    std::sort(items.begin(), split, [](const DrawItem& a, const DrawItem& b) {
        int qa = a.material ? a.material->renderQueue : 2000,
            qb = b.material ? b.material->renderQueue : 2000;
        if (qa != qb) {
            return qa < qb;
        }
        if (a.material != b.material) {
            return a.material < b.material;
        }
        if (a.mainTexture != b.mainTexture) {
            return a.mainTexture < b.mainTexture;
        }
        if (a.mesh != b.mesh) {
            return a.mesh < b.mesh;
        }
        // Near first within a batch, so hidden fragments fail the depth test before shading.
        return a.distance < b.distance;
    });
    std::stable_sort(split, items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.sortingLayer != b.sortingLayer) {
            return a.sortingLayer < b.sortingLayer;
        }
        if (a.sortingOrder != b.sortingOrder) {
            return a.sortingOrder < b.sortingOrder;
        }
        if (a.material->renderQueue != b.material->renderQueue) {
            return a.material->renderQueue < b.material->renderQueue;
        }
        return a.distance > b.distance;
    });
    impl->UploadInstances(items);
    const Program* bound = nullptr;
    const Material* applied = nullptr;
    const Texture* appliedMain = nullptr;
    bool first = true;
    for (size_t i = 0; i < items.size();) {
        size_t j = i + 1;
        while (j < items.size() && items[j].mesh == items[i].mesh && items[j].material == items[i].material &&
               items[j].mainTexture == items[i].mainTexture) {
            ++j;
        }
        const DrawItem& item = items[i];
        if (item.mesh && !item.mesh->triangles.empty()) {
            Program* p = impl->ProgramFor(item.material);
            if (p) {
                if (p != bound) {
                    glUseProgram(p->id);
                    impl->SetEngineUniforms(*p, &view, lighting, time, tw, th);
                    bound = p;
                    applied = nullptr;
                    first = true;
                }
                if (first || item.material != applied || item.mainTexture != appliedMain) {
                    impl->SetMaterialUniforms(*p, item.material, item.mainTexture);
                    Impl::ApplyState(item.material);
                    applied = item.material;
                    appliedMain = item.mainTexture;
                    first = false;
                }
                impl->DrawInstances(*item.mesh, i, j - i);
            }
        }
        i = j;
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
}

void GlDevice::Blit(const Texture* source, RenderTexture* dest, const Material* material) {
    if (source == dest) {
        return;
    }
    auto [w, h] = impl->BindTarget(dest);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    Program* p = nullptr;
    if (material) {
        p = impl->ProgramFor(material);
    } else {
        Program& copy = impl->GetProgram(*impl->copy, {});
        p = copy.failed ? nullptr : &copy;
    }
    if (p) {
        glUseProgram(p->id);
        ViewSetup identity;
        Lighting none;
        impl->SetEngineUniforms(*p, &identity, none, 0.0f, w, h);
        impl->SetMaterialUniforms(*p, material, source);
        // The target is rebound: a render texture source may have been made while binding textures.
        impl->BindTarget(dest);
        Impl::ApplyState(material);
        if (!material) {
            glDisable(GL_BLEND);
        }
        glDisable(GL_CULL_FACE);
        DrawItem full;
        full.mesh = impl->quad.get();
        full.model = Matrix4x4::Scale({2.0f, 2.0f, 1.0f});
        std::vector<DrawItem> one{full};
        impl->UploadInstances(one);
        impl->DrawInstances(*impl->quad, 0, 1);
        glBindVertexArray(0);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void GlDevice::DrawUi(const UiDraw& draw) {
    if (draw.vertices.empty() || draw.batches.empty() || !impl->EnsureUi()) {
        return;
    }
    Impl& d = *impl;
    // Render texture sources are made before the target is bound: making one binds its own target.
    std::vector<GLuint> textures(draw.batches.size());
    for (size_t i = 0; i < draw.batches.size(); ++i) {
        const UiBatch& b = draw.batches[i];
        textures[i] = b.atlas ? d.GlyphPage(*b.atlas, b.page) : d.TextureId(b.texture);
    }
    d.BindTarget(draw.target);
    glViewport(draw.x, draw.y, draw.width, draw.height);
    glScissor(draw.x, draw.y, draw.width, draw.height);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    if (draw.depthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(d.ui.id);
    glUniformMatrix4fv(d.ui.matrix, 1, GL_FALSE, draw.matrix.m);
    glUniform1i(d.ui.texture, 0);
    glBindVertexArray(d.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
    const size_t bytes = draw.vertices.size() * sizeof(UiVertex);
    if (bytes > d.uiBytes) {
        d.uiBytes = std::max(bytes, d.uiBytes * 2);
    }
    // Orphans the old storage so a draw still reading it does not stall this write.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.uiBytes), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), draw.vertices.data());
    glActiveTexture(GL_TEXTURE0);
    for (size_t i = 0; i < draw.batches.size(); ++i) {
        const UiBatch& b = draw.batches[i];
        if (b.count == 0) {
            continue;
        }
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glUniform1i(d.ui.coverage, b.atlas ? 1 : 0);
        glUniform1i(d.ui.clipped, b.clipped ? 1 : 0);
        glUniform4f(d.ui.clip, b.clip.xMin(), b.clip.yMin(), b.clip.xMax(), b.clip.yMax());
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

Image GlDevice::Read(const RenderTexture* target) {
    int w = 0, h = 0;
    if (target) {
        GLuint fbo = 0;
        impl->EnsureTarget(*target, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        w = target->width();
        h = target->height();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, impl->frameFbo);
        w = impl->frameW;
        h = impl->frameH;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    std::vector<uint8_t> rows(raw.size());
    const size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        std::memcpy(&rows[static_cast<size_t>(y) * stride], &raw[static_cast<size_t>(h - 1 - y) * stride],
                    stride);
    }
    return Image(w, h, std::move(rows));
}

void GlDevice::Present(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl->frameFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, impl->frameW, impl->frameH, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window);
}

} // namespace engine::detail
