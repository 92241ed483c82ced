/*
 * Opens an OpenGL 3.3 context for a window and mirrors meshes, textures and render targets into it
 * on demand. Each resource carries a GpuHandle stamped with a device id and an upload counter; the
 * Ensure methods compare both and create or refill just what is out of date. A frame runs from
 * BeginFrame through BindTarget and the draws to EndFrame and Present, and is drawn either
 * straight into the window or into an own framebuffer that Present copies over. The calls need
 * this device's context current on the calling thread.
 */
#include "engine/render/detail/GlDevice.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/GlDeviceImpl.h"
#include "engine/text/fonts/GlyphAtlas.h"

#include <SDL.h>
#include <algorithm>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

namespace engine::detail {

using namespace gl;

namespace {

// The device that GpuHandle::Release deletes through. Ids are counted up before use, so the first
// is 1: 0 is left to mean a handle without a device, and an id from a closed device does not come
// back.
GlDevice* current = nullptr;
uint64_t openings = 0;

// Keeps a loaded library loaded for the rest of the process.
int PinLibrary(dl_phdr_info* info, size_t, void*) {
    // The main program is listed with an empty name and needs no pinning. RTLD_NOLOAD makes dlopen
    // find only what is loaded already, and RTLD_NODELETE then marks it to stay.
    if (info->dlpi_name && info->dlpi_name[0]) {
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    // Any other value would end dl_iterate_phdr before the remaining libraries are seen.
    return 0;
}

// Clears all of the bound framebuffer's colour and depth, whatever scissor and write masks a pass
// left set.
void ClearWholeFramebuffer(Color color) {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(color.r, color.g, color.b, color.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

} // namespace

// Works in two stages: the GL objects and vertex layout are made once per device, the data is sent
// again whenever the mesh's version moves. The handle is a cache inside a const mesh, hence the
// cast. Its ids are vertex array, vertex buffer, index buffer, in the order GlDevice::Release
// expects.
void GlDevice::Impl::EnsureMesh(const Mesh& mesh) {
    GpuHandle& g = const_cast<Mesh&>(mesh).gpu;
    if (g.device != deviceId) {
        g.Release();
        g.kind = GpuHandle::MeshBuffers;
        g.device = deviceId;
        glGenVertexArrays(1, &g.ids[0]);
        glGenBuffers(2, &g.ids[1]);
        glBindVertexArray(g.ids[0]);
        glBindBuffer(GL_ARRAY_BUFFER, g.ids[1]);
        // The vertex array records this binding, so it must be made while the array is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ids[2]);
        // Twelve floats per vertex: position at 0, normal at 3, texture coordinate at 6, colour at
        // 8. The offsets here and the fill loop below must change together, along with
        // kFloatsPerVertex.
        const GLsizei stride = kFloatsPerVertex * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // Attributes 4 to 9 advance once per instance instead of once per vertex. Their pointers
        // are not set here, so an instanced draw has to supply them.
        for (GLuint a = 4; a <= 9; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
    }
    if (g.uploaded != mesh.Version()) {
        // Recorded before the mesh is validated, so a mesh that is refused logs its error once per
        // version and not on each call.
        g.uploaded = mesh.Version();
        const size_t n = mesh.vertices.size();
        std::vector<float> data(n * kFloatsPerVertex);
        for (size_t i = 0; i < n; ++i) {
            float* v = &data[i * kFloatsPerVertex];
            v[0] = mesh.vertices[i].x;
            v[1] = mesh.vertices[i].y;
            v[2] = mesh.vertices[i].z;
            // Normals, texture coordinates and colours may be shorter than the vertices: the
            // missing ones become up, zero and white instead of being read past the end.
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
        // The index buffer binding belongs to whichever vertex array is bound. Were another mesh's
        // array still bound, the binding below would swap its indices for these.
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, g.ids[1]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ids[2]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.triangles.size() * sizeof(uint32_t)), mesh.triangles.data(),
                     GL_STATIC_DRAW);
        // Indices past the vertices would make the device read outside the buffer: such a mesh
        // draws nothing.
        g.width = static_cast<int>(mesh.triangles.size());
        if (auto valid = mesh.Validate(); !valid) {
            Log::Error("Mesh '{}' cannot be drawn: {}", mesh.name, valid.error());
            g.width = 0;
        }
    }
}

// Returns the colour texture and, when asked, the framebuffer. Creating or clearing leaves this
// target's framebuffer bound while the plain path binds nothing, so callers bind what they need
// afterwards, as BindTarget and Read do.
GLuint GlDevice::Impl::EnsureTarget(const RenderTexture& rt, GLuint* fbo) {
    GpuHandle& g = const_cast<RenderTexture&>(rt).gpu;
    if (g.device != deviceId) {
        g.Release();
        g.kind = GpuHandle::RenderTarget;
        g.device = deviceId;
        // For a target, uploaded holds the discard count last acted on. One more than the present
        // count cannot match, so new storage, whose content is undefined, is cleared below: with 3
        // discards this stores 4, the check sees 4 against 3, clears and stores 3.
        g.uploaded = rt.Discards() + 1;
        glGenFramebuffers(1, &g.ids[0]);
        glGenTextures(1, &g.ids[1]);
        glBindTexture(GL_TEXTURE_2D, g.ids[1]);
        if (rt.format() == RenderTextureFormat::Red8) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, rt.width(), rt.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                         nullptr);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.width(), rt.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        }
        // The default minifying filter wants mipmaps, and with only level 0 present the texture
        // would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, g.ids[0]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.ids[1], 0);
        // Without depth ids[2] stays 0, which Release checks before deleting.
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
        ClearWholeFramebuffer(Color(0, 0, 0, 0));
    }
    if (fbo) {
        *fbo = g.ids[0];
    }
    return g.ids[1];
}

// A null texture or an unknown kind gives the white texel's id without binding it. The other paths
// bind the texture to the active unit, upload it if its version moved and refresh its sampling.
GLuint GlDevice::Impl::TextureId(const Texture* t) {
    if (!t) {
        return whiteTex;
    }
    if (auto* rt = dynamic_cast<const RenderTexture*>(t)) {
        GLuint id = EnsureTarget(*rt);
        // EnsureTarget binds the texture only when creating it, and ApplySampling acts on whatever
        // is bound.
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
        // The device keeps its own copy: a picture from a file is not held twice.
        Image img = const_cast<Texture2D*>(t2)->TakePixelsForUpload();
        // Image rows run from the top; texture rows from the bottom.
        std::vector<uint8_t>& rows = img.Pixels();
        const size_t stride = static_cast<size_t>(img.Width()) * 4;
        const int h = img.Height();
        // Stopping at half the height swaps each pair once: with 5 rows, 0 trades with 4 and 1
        // with 3, and row 2 stays. Going through all rows would undo the flip.
        for (int y = 0; y < h / 2; ++y) {
            std::swap_ranges(rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * stride),
                             rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y + 1) * stride),
                             rows.begin() +
                                 static_cast<std::ptrdiff_t>(static_cast<size_t>(h - 1 - y) * stride));
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.Width(), h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rows.empty() ? nullptr : rows.data());
    }
    ApplySampling(*t);
    return g.ids[0];
}

// Changes the texture bound to the active unit. TextureId calls it on each use, so a new filter or
// wrap mode takes effect without uploading the pixels again. Neither filter uses mipmaps, as only
// level 0 is filled.
void GlDevice::Impl::ApplySampling(const Texture& t) {
    GLint filter = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint wrap = t.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Keeps the own framebuffer at the frame's size. At an unchanged size it returns without touching
// the picture or any binding; otherwise the storage is replaced under the same names, the old
// picture is lost and frameFbo is left bound.
void GlDevice::Impl::EnsureFrame() {
    if (frameFbo && ownW == frameW && ownH == frameH) {
        return;
    }
    if (!frameFbo) {
        glGenFramebuffers(1, &frameFbo);
        glGenTextures(1, &frameColor);
        glGenRenderbuffers(1, &frameDepth);
    }
    ownW = frameW;
    ownH = frameH;
    glBindTexture(GL_TEXTURE_2D, frameColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ownW, ownH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindRenderbuffer(GL_RENDERBUFFER, frameDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, ownW, ownH);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlDevice::Impl::EnsureShadowMap() {
    // The clamped size is what gets compared, so a setting of 8192 settles at 4096 and does not
    // reallocate on each call.
    const int size = std::clamp(path.shadowMapSize, 64, 4096);
    if (shadowTex && shadowSize == size) {
        return;
    }
    if (!shadowTex) {
        glGenTextures(1, &shadowTex);
        glGenFramebuffers(1, &shadowFbo);
    }
    shadowSize = size;
    // The map is bound on a unit of its own, which leaves the texture on unit 0 alone.
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling through a shadow sampler then yields the result of comparing a reference depth with
    // the stored one, passing when the reference is less or equal.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    // There is no colour attachment, and in OpenGL 3.3 a framebuffer whose draw or read buffer
    // names a missing one is incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

// Binds the place to draw into and returns its size in pixels. A caller passes clearsAll when it
// will clear the whole buffer itself straight away, as ClearTarget does; the black clear is then
// skipped, yet the window still counts as cleared because the caller's clear takes its place.
std::pair<int, int> GlDevice::Impl::BindTarget(RenderTexture* target, bool clearsAll) {
    if (target) {
        GLuint fbo = 0;
        EnsureTarget(*target, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        return {target->width(), target->height()};
    }
    if (FrameInWindow()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!windowCleared && !clearsAll) {
            // The back buffer holds nothing worth keeping after a swap; cleared, the parts no
            // camera covers show black, as a fresh own frame's would.
            ClearWholeFramebuffer(Color(0, 0, 0, 1));
        }
        windowCleared = true;
    } else {
        EnsureFrame();
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
    }
    return {frameW, frameH};
}

GpuHandle::~GpuHandle() {
    Release();
}

// Deletes the objects only if the device that made them is still the current one. After that
// device closes, its context has already taken them along, and the same numbers could belong to a
// newer device. Zeroing the fields makes a second call do nothing and marks the handle for
// creation on next use.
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
    // SDL reads the version and profile when the context is created, so they have to be set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        return Error(fmt::format("no OpenGL 3.3 core context: {}", SDL_GetError()));
    }
    // The version comes as ten times the major plus the minor: 33 is 3.3, and 21 is reported as
    // 2.1. It is read before the context is deleted because the query needs a current one.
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
    // The Ensure methods stamp handles with this copy, so it must equal the device's own id or
    // Release would not recognise them.
    d.deviceId = device->id;
    current = device.get();

    glGenBuffers(1, &d.instanceBuffer);
    glGenTextures(1, &d.whiteTex);
    glBindTexture(GL_TEXTURE_2D, d.whiteTex);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    d.EnsureShadowMap();

    // Meshes wind so that the numeric cross product points outwards; the view flips z into
    // OpenGL's right-handed space, which turns that winding clockwise.
    glFrontFace(GL_CW);
    glEnable(GL_DEPTH_TEST);
    // Lets a later pass draw at exactly the depth already stored, which GL_LESS would reject.
    glDepthFunc(GL_LEQUAL);
    // The frame can go straight into the window when the window's buffers are what the renderer's
    // own frame would be: a back buffer to draw into unseen and depth as fine as the own frame's.
    // The offscreen video driver's one buffer is never seen, so a frame there is never seen half
    // drawn either.
    GLint depthBits = 0;
    GLboolean doubled = GL_FALSE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                          &depthBits);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubled);
    // Empties the error queue, so a failed query does not show up in a later check. Such a query
    // leaves depthBits at 0, which makes windowFit false and sends frames through the own
    // framebuffer.
    while (glGetError() != GL_NO_ERROR) {
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool unseen = driver && std::strcmp(driver, "offscreen") == 0;
    d.windowFit = depthBits >= 24 && (doubled == GL_TRUE || unseen);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    // A window can report a size of 0; at least 1 keeps the frame's storage real and its
    // proportions defined.
    d.frameW = std::max(w, 1);
    d.frameH = std::max(h, 1);
    return device;
}

// The deletions need the context, so it goes last. The quad is released while current still points
// here, because its handle checks that. Handles held by meshes and textures elsewhere are not
// visited: their objects go with the context, and their later Release finds no matching device.
GlDevice::~GlDevice() {
    impl->timers.Release();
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
    // Names that were never created are 0, which the glDelete calls ignore, so a device that drew
    // only to the window needs no special case.
    GLuint textures[] = {impl->whiteTex, impl->shadowTex, impl->frameColor};
    glDeleteTextures(3, textures);
    GLuint fbos[] = {impl->shadowFbo, impl->frameFbo};
    glDeleteFramebuffers(2, fbos);
    glDeleteRenderbuffers(1, &impl->frameDepth);
    // A device opened later may have taken the place already and must keep it.
    if (current == this) {
        current = nullptr;
    }
    SDL_GL_DeleteContext(impl->context);
}

// The order of ids for each kind mirrors the Ensure method that filled them; a mesh's two buffers
// sit side by side from ids[1] and go in one call.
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

// Settles for the whole frame whether it goes to the window. Present reads that stored choice, so
// a SetPath in between changes DrawsToWindow at once but not how this frame is presented.
void GlDevice::BeginFrame(int width, int height) {
    Impl& d = *impl;
    d.frameW = std::max(width, 1);
    d.frameH = std::max(height, 1);
    d.toWindow = d.windowFit && d.path.drawToWindow;
    // Cleared when first drawn into: a clear here and the first camera's own would each fill the
    // whole window, which a software rasteriser pays for in full.
    d.windowCleared = false;
    if (!d.toWindow) {
        d.EnsureFrame();
    }
    d.timers.BeginFrame(++d.framesBegun);
}

void GlDevice::EndFrame() {
    impl->timers.EndFrame();
}

const RenderPath& GlDevice::path() const {
    return impl->path;
}

// The shadow map is reallocated only if its clamped size changes. When it is, the shadow
// framebuffer stays bound, so bind the drawing target again afterwards.
void GlDevice::SetPath(const RenderPath& path) {
    impl->path = path;
    impl->EnsureShadowMap();
}

bool GlDevice::DrawsToWindow() const {
    return impl->windowFit && impl->path.drawToWindow;
}

void GlDevice::TimePasses(bool on, int every) {
    impl->timers.SetEnabled(on, every);
}

std::vector<RenderPassTimes> GlDevice::TakePassTimes() {
    return impl->timers.Take();
}

// Entries whose id is 0 count too; the separate ui program does not.
size_t GlDevice::ProgramsBuilt() const {
    return impl->programs.size();
}

int GlDevice::FrameWidth() const {
    return impl->frameW;
}

int GlDevice::FrameHeight() const {
    return impl->frameH;
}

void GlDevice::ClearTarget(RenderTexture* target, Color color) {
    impl->BindTarget(target, true);
    ClearWholeFramebuffer(color);
}

// Returns RGBA pixels with the top row first. It waits until the device has finished the drawing
// it reads, so calling it during a frame stalls.
Image GlDevice::Read(const RenderTexture* target) {
    int w = 0, h = 0;
    if (target) {
        impl->timers.Switch(RenderPass::PaintMask);
        GLuint fbo = 0;
        impl->EnsureTarget(*target, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        w = target->width();
        h = target->height();
    } else {
        Impl& d = *impl;
        // A frame shown from the window is not in the own framebuffer, so the screen is drawn
        // again through the callback before reading. The redrawing flag keeps a callback that
        // itself calls Read from starting another redraw. With no callback set, the own
        // framebuffer is read as it stands.
        if (d.shownFromWindow && d.redrawScreen && !d.redrawing) {
            d.redrawing = true;
            ClearTarget(nullptr, Color::black);
            d.redrawScreen();
            d.redrawing = false;
        }
        d.EnsureFrame();
        glBindFramebuffer(GL_FRAMEBUFFER, d.frameFbo);
        w = d.ownW;
        h = d.ownH;
    }
    // Each factor is widened before multiplying, since the byte count of a very large target would
    // overflow an int.
    std::vector<uint8_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // Flipped in place: a second copy of a large target would add its size to the peak.
    const size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h / 2; ++y) {
        std::swap_ranges(rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * stride),
                         rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y + 1) * stride),
                         rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(h - 1 - y) * stride));
    }
    return Image(w, h, std::move(rows));
}

void GlDevice::SetScreenRedraw(std::function<void()> redraw) {
    impl->redrawScreen = std::move(redraw);
}

void GlDevice::Present(SDL_Window* window) {
    // Remembered past the swap, so that Read knows where the picture last shown was drawn.
    impl->shownFromWindow = impl->toWindow;
    if (impl->toWindow) {
        impl->BindTarget(nullptr);
        SDL_GL_SwapWindow(window);
        return;
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    impl->EnsureFrame();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl->frameFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor also limits a blit; one left on by a pass would copy just part of the frame.
    glDisable(GL_SCISSOR_TEST);
    // Same size, a plain copy: the filter would change nothing but keeps a software driver shading
    // every pixel.
    const GLenum filter = w == impl->ownW && h == impl->ownH ? GL_NEAREST : GL_LINEAR;
    // The sizes differ when the window was resized after BeginFrame or the frame was begun at
    // another size. An 800 x 600 frame in a 1600 x 1200 window is then stretched to fill it, with
    // linear filtering.
    glBlitFramebuffer(0, 0, impl->ownW, impl->ownH, 0, 0, w, h, GL_COLOR_BUFFER_BIT, filter);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window);
}

} // namespace engine::detail
