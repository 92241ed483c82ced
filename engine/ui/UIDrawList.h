#pragma once

#include "engine/core/Color.h"
#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector2.h"

#include <cstdint>
#include <vector>

namespace engine {
class GameObject;
class GlyphAtlas;
} // namespace engine

namespace engine::ui {

// What a quad samples: nothing (plain colour), a sprite or a texture by the id the sprite table gave
// it, or a page of a font's glyph atlas (single-channel coverage).
struct UITextureRef {
    enum class Kind : uint8_t { None, Sprite, Texture, GlyphPage };
    Kind kind = Kind::None;
    uint32_t id = 0; // sprite or texture id
    const GlyphAtlas* atlas = nullptr;
    int page = 0;

    bool operator==(const UITextureRef&) const = default;
};

// One quad of the interface: four corners in screen pixels (origin bottom-left, y up), counter-clockwise
// from the bottom-left, their texture coordinates (v up for sprites and textures; glyph pages keep the
// atlas's own v, which grows downwards), one colour and the rectangle outside which nothing shows.
// Fills and 9-slices arrive as several quads, some with corners pulled together into triangles.
struct UIQuad {
    Vector2 corners[4];
    Vector2 uvs[4];
    Color color;
    UITextureRef texture;
    Rect clip; // screen pixels; only read when clipped
    bool clipped = false;
};

// A canvas's quads in the order they are drawn (later ones on top). The renderer batches runs of
// quads that share a texture and a clip rectangle.
struct UIDrawList {
    enum class Space : uint8_t { Overlay, Camera, World };
    int sortingOrder = 0;
    // Overlay lists draw over every camera; camera lists in their camera's viewport over what it drew
    // (without a live camera, as overlays); world lists in the 3D scene of every camera that sees the
    // canvas's layer, through the canvas object's transform.
    Space space = Space::Overlay;
    Ref<GameObject> canvas;
    Ref<GameObject> camera;
    int layer = 0;
    // Overlay and camera canvases are in screen pixels; a world-space canvas is in its own units,
    // placed in the world by worldOrigin (the canvas's pivot) and worldScale.
    bool worldSpace = false;
    Vector2 worldOrigin;
    Vector2 worldScale{1.0f, 1.0f};
    std::vector<UIQuad> quads;
};

} // namespace engine::ui
