/*
 * Draws one quad over the element's rectangle, showing the part of the named texture that uvRect
 * picks, tinted by DrawColor(). The colour is also registered as an animated property.
 */
#include "engine/ui/RawImage.h"

#include "engine/animation/AnimatedProperties.h"
#include "engine/ui/UISprites.h"

namespace engine::ui {

[[maybe_unused]] static const bool colorAnimated = AnimatedProperties::RegisterColor<RawImage>(
    "RawImage", "color", [](const RawImage& g) { return g.color; },
    [](RawImage& g, Color c) { g.color = c; });

void RawImage::Describe(FieldList<RawImage>& f) {
    f.Base<Graphic>();
    f.Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect);
}

void RawImage::Populate(const GraphicBuild& build) {
    UITextureRef ref;
    if (!texture.empty()) {
        ref.kind = UITextureRef::Kind::Texture;
        ref.id = UISprites::TextureId(texture);
    }
    // With an empty texture name ref stays as constructed, and the quad is still added.
    UIGeometry::AddQuad(*build.out, build.screenRect, UvRect(), build.Style(DrawColor(), ref));
}

} // namespace engine::ui
