/*
 * Turns the interface's quad lists into textured, clipped triangle batches and hands them to the
 * graphics device. A list becomes one UiDraw: its matrix, area and target are set first, then its
 * quads are filled in and DrawUi is called. World lists are drawn through a camera's matrices with
 * depth testing, while camera and overlay lists are drawn flat in screen pixels. The entry points
 * share one static draw buffer, so they must not run at the same time or inside one another.
 */
#include "engine/render/detail/UiRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/GlDevice.h"
#include "engine/render/detail/RenderMath.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UISprites.h"
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace engine::detail {

namespace {

uint8_t Byte(float v) {
    // NaN and both infinities become 0 before the clamp, so a positive infinity gives 0 rather
    // than 255. Finite values round to nearest: 0.5 gives 127.5, which becomes 128.
    return static_cast<uint8_t>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
}

// Textures by the interface's texture id. A name that does not load is reported once by the texture
// loader and then drawn as plain colour without asking again.
const Texture* TextureFor(uint32_t textureId) {
    static std::set<std::string, std::less<>> missing;
    const std::string_view name = ui::UISprites::TextureName(textureId);
    if (name.empty() || missing.count(name)) {
        return nullptr;
    }
    std::shared_ptr<Texture> t = Texture::Find(name);
    if (!t) {
        missing.emplace(name);
        return nullptr;
    }
    // The texture cache keeps it alive for the run.
    return t.get();
}

// Clears all three outputs first, so a kind that sets nothing, an unknown sprite id or a texture
// that does not load leaves both pointers null, which draws as plain colour.
void Resolve(const ui::UITextureRef& ref, const Texture** texture, const GlyphAtlas** atlas, int* page) {
    *texture = nullptr;
    *atlas = nullptr;
    *page = 0;
    switch (ref.kind) {
    case ui::UITextureRef::Kind::Sprite:
        if (const ui::Sprite* s = ui::UISprites::Get(ref.id)) {
            *texture = TextureFor(s->textureId);
        }
        break;
    case ui::UITextureRef::Kind::Texture:
        *texture = TextureFor(ref.id);
        break;
    case ui::UITextureRef::Kind::GlyphPage:
        *atlas = ref.atlas;
        *page = ref.page;
        break;
    case ui::UITextureRef::Kind::None:
        break;
    }
}

// Two triangles a quad, runs of equal texture and clip merged into one batch.
void Fill(const ui::UIDrawList& list, UiDraw& draw) {
    draw.vertices.clear();
    draw.batches.clear();
    draw.vertices.reserve(list.quads.size() * 6);
    const ui::UITextureRef* lastRef = nullptr;
    for (const ui::UIQuad& q : list.quads) {
        // Only neighbouring quads merge, which keeps the list's order for blending: textures A, B,
        // A make three batches. The clip rectangle is compared only when the quads are clipped, as
        // it has no effect otherwise.
        const bool same = lastRef && *lastRef == q.texture && !draw.batches.empty() &&
                          draw.batches.back().clipped == q.clipped &&
                          (!q.clipped || draw.batches.back().clip == q.clip);
        if (!same) {
            UiBatch b;
            Resolve(q.texture, &b.texture, &b.atlas, &b.page);
            b.clipped = q.clipped;
            b.clip = q.clip;
            // The batch starts at the next vertex to be written: after two quads in earlier
            // batches, first is 12.
            b.first = draw.vertices.size();
            draw.batches.push_back(b);
            lastRef = &q.texture;
        }
        const uint8_t rgba[4] = {Byte(q.color.r), Byte(q.color.g), Byte(q.color.b), Byte(q.color.a)};
        // Corners 0 and 2 are the shared diagonal, so the corners must run around the quad in
        // order.
        for (int corner : {0, 1, 2, 0, 2, 3}) {
            UiVertex v;
            v.x = q.corners[corner].x;
            v.y = q.corners[corner].y;
            v.u = q.uvs[corner].x;
            v.v = q.uvs[corner].y;
            std::copy(rgba, rgba + 4, v.rgba);
            draw.vertices.push_back(v);
        }
        draw.batches.back().count += 6;
    }
}

// Screen pixels, cut to the area (pixels of the frame).
void ScreenDraw(GlDevice& device, const ui::UIDrawList& list, Rect area, UiDraw& draw) {
    draw.x = static_cast<int>(std::lround(area.x));
    draw.y = static_cast<int>(std::lround(area.y));
    draw.width = static_cast<int>(std::lround(area.width));
    draw.height = static_cast<int>(std::lround(area.height));
    // Built from the rounded area, so that the matrix and the viewport agree. With x 100 and width
    // 200, a vertex at 200 lands at the centre, 0 in clip space.
    draw.matrix =
        Matrix4x4::Ortho(static_cast<float>(draw.x), static_cast<float>(draw.x + draw.width),
                         static_cast<float>(draw.y), static_cast<float>(draw.y + draw.height), -1.0f, 1.0f);
    // The shared draw may still hold a world canvas's target and depth test, so both are set again
    // here.
    draw.target = nullptr;
    draw.depthTest = false;
    Fill(list, draw);
    device.DrawUi(draw);
}

bool Sees(const Camera& camera, const ui::UIDrawList& list) {
    // The clamp keeps the shift within the mask's 32 bits; layer 5 tests the bit worth 32.
    const int layer = std::clamp(list.layer, 0, 31);
    return (camera.cullingMask & (1 << layer)) != 0;
}

// One buffer for every list of the run: its vertices keep their capacity between frames.
UiDraw& Scratch() {
    static UiDraw draw;
    return draw;
}

} // namespace

void RenderCameraUi(GlDevice& device, Camera& camera, const UiFrame& frame) {
    if (!frame.lists || !camera.transform) {
        return;
    }
    const Rect px = camera.pixelRect();
    // An area under one pixel either way has nothing to show, so neither world nor camera canvases
    // are drawn.
    if (px.width < 1.0f || px.height < 1.0f) {
        return;
    }
    UiDraw& draw = Scratch();
    const Matrix4x4 viewProj = camera.projectionMatrix() * camera.worldToCameraMatrix();
    for (const ui::UIDrawList& list : *frame.lists) {
        GameObject* canvas = list.canvas.Get();
        if (list.space != ui::UIDrawList::Space::World || !canvas || !Sees(camera, list)) {
            continue;
        }
        // The list is in the canvas's own units around its pivot: its transform places it.
        draw.matrix = viewProj * LocalToWorld(canvas->transform);
        draw.target = camera.targetTexture.get();
        draw.x = static_cast<int>(std::lround(px.x));
        draw.y = static_cast<int>(std::lround(px.y));
        draw.width = static_cast<int>(std::lround(px.width));
        draw.height = static_cast<int>(std::lround(px.height));
        draw.depthTest = true;
        Fill(list, draw);
        device.DrawUi(draw);
    }
    // Camera canvases go to the screen's frame only; those of a camera with a target texture are
    // left to RenderOverlayUi.
    if (camera.targetTexture) {
        return;
    }
    for (const ui::UIDrawList& list : *frame.lists) {
        if (list.space == ui::UIDrawList::Space::Camera && list.camera.Get() == camera.gameObject) {
            ScreenDraw(device, list, px, draw);
        }
    }
}

void RenderOverlayUi(GlDevice& device, const UiFrame& frame) {
    if (!frame.lists) {
        return;
    }
    UiDraw& draw = Scratch();
    for (const ui::UIDrawList& list : *frame.lists) {
        bool overlay = list.space == ui::UIDrawList::Space::Overlay;
        if (list.space == ui::UIDrawList::Space::Camera) {
            GameObject* go = list.camera.Get();
            Camera* cam = go ? go->GetComponent<Camera>() : nullptr;
            // A camera canvas falls back to covering the whole frame when its camera is gone,
            // disabled or drawing into a texture.
            overlay = !cam || !cam->isActiveAndEnabled() || cam->targetTexture;
        }
        if (overlay) {
            ScreenDraw(device, list,
                       Rect(0.0f, 0.0f, static_cast<float>(device.FrameWidth()),
                            static_cast<float>(device.FrameHeight())),
                       draw);
        }
    }
}

void ProvideCameraViewports() {
    ui::UISystem::SetCameraViewport([](GameObject* go, Rect* viewport) {
        Camera* cam = go ? go->GetComponent<Camera>() : nullptr;
        // Returning false leaves the viewport as the caller set it.
        if (!cam || !cam->isActiveAndEnabled()) {
            return false;
        }
        *viewport = cam->rect;
        return true;
    });
}

} // namespace engine::detail
