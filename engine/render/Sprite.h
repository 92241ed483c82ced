#pragma once

#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"
#include "engine/render/Texture.h"

#include <memory>

namespace engine {

// A region of a texture drawn as a flat picture: rect in pixels from the bottom left, pivot as a
// fraction of the rect (0.5, 0.5 is the centre), pixelsPerUnit pixels to one world unit.
class Sprite {
public:
    std::shared_ptr<Texture2D> texture;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;

    // A zero-sized rect means the whole texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect = {},
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f);
    // World size.
    Vector2 size() const;
    // The rect as texture coordinates: offset in x, y and scale in width, height.
    Rect uvRect() const;
};

} // namespace engine
