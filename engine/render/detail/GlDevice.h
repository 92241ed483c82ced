#pragma once

// The OpenGL side of the renderer: draws lists of items into render targets. Knows nothing of
// scenes or components. Private to engine/render.

#include "engine/core/Color.h"
#include "engine/core/Image.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Rect.h"
#include "engine/core/Result.h"
#include "engine/core/Vector4.h"
#include "engine/render/CameraClearFlags.h"
#include "engine/render/RenderPassTimes.h"
#include "engine/render/RenderPath.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace engine {
class GlyphAtlas;
class Material;
class Mesh;
class RenderTexture;
class Texture;
} // namespace engine

namespace engine::detail {

struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    Matrix4x4 model;
    Color color = Color::white;
    // Texture coordinates: offset (x, y) and scale (z, w).
    Vector4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    // Stands in for the material's "_MainTex" (a sprite's picture).
    const Texture* mainTexture = nullptr;
    float distance = 0.0f;
    int sortingLayer = 0;
    int sortingOrder = 0;
    bool castShadows = true;
    // A particle of a particle system (timed as its own pass).
    bool particle = false;
    // Its place in the list as collected, which breaks ties in the blended items' back-to-front
    // order: that order is stable without the buffer a stable sort takes from the heap.
    uint32_t sequence = 0;
};

struct ViewSetup {
    Matrix4x4 view;
    Matrix4x4 projection;
    Vector3 cameraPosition;
    // nullptr: the frame that goes to the screen.
    RenderTexture* target = nullptr;
    // Pixels of the target, from the bottom left.
    int x = 0, y = 0, width = 0, height = 0;
    CameraClearFlags clear = CameraClearFlags::SolidColor;
    Color background = Color::black;
};

struct Lighting {
    // Towards the light; zero colour without one.
    Vector3 toLight{0.0f, 1.0f, 0.0f};
    Color color = Color::black;
    Color ambient{1.0f, 1.0f, 1.0f, 1.0f};
    bool shadows = false;
    bool soft = true;
    float strength = 0.0f;
    float bias = 0.002f;
    Matrix4x4 worldToShadow;
};

// One vertex of the interface: a point in the list's own plane (screen pixels, or a world canvas's
// units), its texture coordinate and its colour.
struct UiVertex {
    float x = 0.0f, y = 0.0f;
    float u = 0.0f, v = 0.0f;
    uint8_t rgba[4] = {255, 255, 255, 255};
};

// A run of triangles that share what they sample and their clip rectangle (in the vertices' plane).
struct UiBatch {
    const Texture* texture = nullptr; // null: plain colour (or a glyph page)
    const GlyphAtlas* atlas = nullptr;
    int page = 0;
    bool clipped = false;
    Rect clip;
    size_t first = 0; // vertices
    size_t count = 0;
};

// An interface list ready to draw: the plane-to-clip matrix, the target's area and the batches.
struct UiDraw {
    Matrix4x4 matrix;
    RenderTexture* target = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    // World canvases are hidden behind nearer geometry (depth tested, not written).
    bool depthTest = false;
    std::vector<UiVertex> vertices;
    std::vector<UiBatch> batches;
};

class GlDevice {
public:
    // Opens a 3.3 core context on the window; the error says why not.
    static Result<std::unique_ptr<GlDevice>> Open(SDL_Window* window, bool vsync);
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // The open device, or nullptr (headless, or none opened).
    static GlDevice* Current();
    // Which opening this is, for the handles of meshes and textures.
    uint64_t Id() const { return id; }

    // Sizes the screen's frame for this frame.
    void BeginFrame(int width, int height);
    // The frame's drawing is done (before Present).
    void EndFrame();
    const RenderPath& path() const;
    void SetPath(const RenderPath& path);
    // Frames from now on go straight into the window's buffers (RenderPath::drawToWindow, when the
    // window's buffers can take them).
    bool DrawsToWindow() const;
    // Times each pass of the frames drawn from now on (see GpuPassTimers); off by default.
    void TimePasses(bool on, int every = 1);
    // The timed frames the device has finished since the last call, oldest first.
    std::vector<RenderPassTimes> TakePassTimes();
    // Shader programs built so far, each for one shader and the variant that changes its code.
    size_t ProgramsBuilt() const;
    int FrameWidth() const;
    int FrameHeight() const;
    // Clears the whole of a target (nullptr: the frame).
    void ClearTarget(RenderTexture* target, Color color);
    // Draws a shadow map of the casters among items for the light.
    void RenderShadows(const std::vector<DrawItem>& items, const Lighting& lighting);
    // Draws items into the view: opaque ones batched by mesh and material, then the rest back to
    // front. items is reordered.
    void Draw(const ViewSetup& view, std::vector<DrawItem>& items, const Lighting& lighting, float time);
    void Blit(const Texture* source, RenderTexture* dest, const Material* material);
    // Draws interface triangles with alpha blending into the draw's target.
    void DrawUi(const UiDraw& draw);
    // Rows from the top. The frame, when it went straight to the window, is drawn again by the
    // screen redraw into the renderer's own frame and read from there: what a window shows cannot
    // be read back once shown.
    Image Read(const RenderTexture* target);
    // Draws the screen's cameras and interface as the last frame did (for Read).
    void SetScreenRedraw(std::function<void()> redraw);
    // Shows the frame in the window.
    void Present(SDL_Window* window);

    // Hands back a handle's objects (called by the handle's destructor).
    void Release(uint32_t kind, const uint32_t ids[3]);

    struct Impl;

private:
    GlDevice();
    std::unique_ptr<Impl> impl;
    uint64_t id = 0;
};

} // namespace engine::detail
