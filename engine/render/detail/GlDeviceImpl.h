#pragma once

// The GL state behind GlDevice, shared by its parts (GlDevice.cpp: the context, resources and
// targets; GlDevicePrograms.cpp: shader programs and their uniforms; GlDeviceScene.cpp: scene
// draws and blits; GlDeviceShadow.cpp: the shadow pass; GlDeviceUi.cpp: the interface pass).

#include "engine/render/detail/GlDevice.h"
#include "engine/render/detail/GpuPassTimers.h"

#include <SDL.h>
#include <cstddef>
#include <epoxy/gl.h>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
class Shader;
} // namespace engine

namespace engine::detail::gl {

constexpr GLuint kShadowUnit = 15;
constexpr int kFloatsPerVertex = 12;
constexpr int kFloatsPerInstance = 24;

// How a program's fragment stage samples the shadow map, fixed when it is built: a software
// rasteriser runs both sides of a branch, so a choice left to a uniform costs every lookup.
enum class ShadowSampling { None, Hard, Soft, SoftFourTaps };
ShadowSampling SamplingFor(const Lighting& lighting, const RenderPath& path);

struct Uniform {
    std::string name;
    GLenum type = 0;
    GLint location = -1;
    float defaults[4] = {0, 0, 0, 0};
};

struct Program {
    GLuint id = 0;
    bool failed = false;
    // Its fragment stage may drop fragments, so its depth cannot be laid down ahead of it.
    bool discards = false;
    std::vector<Uniform> uniforms;
    // Looked up by plain name on every draw: no string is made for the lookup.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, GLint, NameHash, std::equal_to<>> engineUniforms;
    GLint Engine(std::string_view name) const {
        auto it = engineUniforms.find(name);
        return it == engineUniforms.end() ? -1 : it->second;
    }
};

// One stage from its whole source; 0 with the compiler's log when it does not compile.
GLuint Compile(GLenum stage, const std::string& source, std::string& log);
// Links the two stages into a program and lets the stages go; 0 with the linker's log when it fails.
GLuint LinkProgram(GLuint vertex, GLuint fragment, std::string& log);

} // namespace engine::detail::gl

namespace engine::detail {

struct GlDevice::Impl {
    using Program = gl::Program;
    using ShadowSampling = gl::ShadowSampling;

    SDL_GLContext context = nullptr;
    std::unordered_map<std::string, Program> programs;
    GLuint instanceBuffer = 0;
    size_t instanceBytes = 0;
    std::vector<float> instanceData;
    // The screen's frame: its size, and the renderer's own frame (made only when drawn into) at
    // ownW x ownH.
    int frameW = 1, frameH = 1;
    GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;
    int ownW = 0, ownH = 0;
    // The window's buffers can take the frame (double-buffered, with depth enough for the scene).
    bool windowFit = false;
    // This frame goes straight into the window; the frame shown last did.
    bool toWindow = false, shownFromWindow = false;
    // The window's buffers hold this frame's clear (or are about to).
    bool windowCleared = false;
    // Drawing the screen again into the own frame, to read it back.
    bool redrawing = false;
    std::function<void()> redrawScreen;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    RenderPath path;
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
    // The built-in shaders: the shadow casters' depth and the plain copy for blits.
    std::shared_ptr<Shader> caster;
    std::shared_ptr<Shader> copy;
    std::shared_ptr<Mesh> quad;
    uint64_t deviceId = 0;
    GpuPassTimers timers;
    int64_t framesBegun = 0;

    Impl();

    // Programs and uniforms (GlDevicePrograms.cpp).
    Program& GetProgram(const Shader& shader, const std::set<std::string, std::less<>>& keywords,
                        ShadowSampling shadows = ShadowSampling::None);
    // The program for a material, or the error program when its shader does not build.
    Program* ProgramFor(const Material* material, ShadowSampling shadows = ShadowSampling::None);
    void SetEngineUniforms(const Program& p, const ViewSetup* view, const Lighting& lighting, float time,
                           int w, int h);
    void SetMaterialUniforms(const Program& p, const Material* material, const Texture* mainOverride);
    static void ApplyState(const Material* m);

    // Resources and targets (GlDevice.cpp).
    void EnsureMesh(const Mesh& mesh);
    // The color texture of a render texture, made (cleared) on first use and cleared when discarded.
    GLuint EnsureTarget(const RenderTexture& rt, GLuint* fbo = nullptr);
    GLuint TextureId(const Texture* t);
    static void ApplySampling(const Texture& t);
    // The own frame at the frame's size.
    void EnsureFrame();
    // The screen's frame is drawn into the window's buffers.
    bool FrameInWindow() const { return toWindow && !redrawing; }
    // The shadow map at the path's size.
    void EnsureShadowMap();
    // Binds the target for drawing; returns its size. The window is cleared at its first binding in
    // a frame, unless the caller is about to clear all of it (clearsAll).
    std::pair<int, int> BindTarget(RenderTexture* target, bool clearsAll = false);

    // Scene draws (GlDeviceScene.cpp).
    void UploadInstances(const std::vector<DrawItem>& items);
    // Lays down the depth of the opaque items [0, end) (uploaded by UploadInstances) without colour,
    // so that the shading after it runs once a pixel, for the surface that shows there.
    void DepthPrepass(const ViewSetup& view, const std::vector<DrawItem>& items, size_t end,
                      ShadowSampling sampling, int w, int h);
    void DrawInstances(const Mesh& mesh, size_t first, size_t count);

    // The interface (GlDeviceUi.cpp).
    bool EnsureUi();
    // A glyph page as a single-channel texture, sent again whenever its pixels changed.
    GLuint GlyphPage(const GlyphAtlas& atlas, int index);
};

} // namespace engine::detail
