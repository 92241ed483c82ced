#pragma once

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

// Draws a sprite in the object's local x-y plane, tinted by color, with the Sprite material unless
// another is given. Authored fields besides the renderer's: sprite (a texture resource), spriteRect
// (x, y, width, height in pixels; zero size for the whole texture), pivot, pixelsPerUnit, color,
// flipX, flipY.
class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white;
    bool flipX = false;
    bool flipY = false;

    Bounds bounds() const override;

    static void Describe(FieldList<SpriteRenderer>& f);
    void Awake() override;

private:
    std::string spriteName;
    Vector4 spriteRect;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
};

} // namespace engine
