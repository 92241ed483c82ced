/*
 * Turns the authored picture name and rect into a sprite when the component awakes, and derives
 * the bounds from that sprite's size and pivot.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/detail/RenderMath.h"

namespace engine {

ENGINE_COMPONENT(SpriteRenderer);

void SpriteRenderer::Describe(FieldList<SpriteRenderer>& f) {
    f.Base<Renderer>()
        .Field("sprite", &SpriteRenderer::spriteName)
        .Field("spriteRect", &SpriteRenderer::spriteRect)
        .Field("pivot", &SpriteRenderer::pivot)
        .Field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY);
}

void SpriteRenderer::Awake() {
    Renderer::Awake();
    // A sprite assigned before Awake wins over the authored name.
    if (spriteName.empty() || sprite) {
        return;
    }
    // A render texture found under this name fails the cast and is reported like a missing
    // picture.
    auto texture = std::dynamic_pointer_cast<Texture2D>(Texture::Find(spriteName));
    if (!texture) {
        Log::Error("SpriteRenderer on '{}': sprite: no picture \"{}\" (textures/{}.png)", gameObject->name,
                   spriteName, spriteName);
        return;
    }
    sprite = Sprite::Create(texture, Rect(spriteRect.x, spriteRect.y, spriteRect.z, spriteRect.w), pivot,
                            pixelsPerUnit);
}

Bounds SpriteRenderer::bounds() const {
    Vector2 size = sprite ? sprite->size() : Vector2();
    Bounds local(Vector3(), Vector3(size.x, size.y, 0.0f));
    if (sprite) {
        // The pivot sits at the local origin, so the centre moves away from it: pivot (0, 0) with
        // size 2 by 1 puts the centre at (1, 0.5).
        local.center = Vector3((0.5f - sprite->pivot.x) * size.x, (0.5f - sprite->pivot.y) * size.y, 0.0f);
    }
    // Without a transform the box stays in local space.
    return transform ? detail::TransformBounds(detail::LocalToWorld(transform), local) : local;
}

} // namespace engine
