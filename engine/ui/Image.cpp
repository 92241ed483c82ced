/*
 * Draws a sprite, or plain colour when there is none, as quads in the canvas's list. SpriteIdNow
 * turns the sprite's name into an id and remembers it, and both PreferredSize and Populate go
 * through it. Populate then picks the geometry by type, with colour, tint and group alpha already
 * merged into one style.
 */
#include "engine/ui/Image.h"

#include "engine/animation/AnimatedProperties.h"
#include "engine/core/Log.h"
#include "engine/ui/UISprites.h"

#include <algorithm>

namespace engine::ui {

// These statics exist for the registration done while they are initialised; their values are not
// read here. The fill setter clamps, so a curve that overshoots to 1.2 stores 1.
[[maybe_unused]] static const bool colorAnimated = AnimatedProperties::RegisterColor<Image>(
    "Image", "color", [](const Image& g) { return g.color; }, [](Image& g, Color c) { g.color = c; });
// Clips draw rings and bars by their fill.
[[maybe_unused]] static const bool fillAnimated = AnimatedProperties::RegisterFloat<Image>(
    "Image", "fillAmount", [](const Image& g) { return g.fillAmount; },
    [](Image& g, float v) { g.fillAmount = std::clamp(v, 0.0f, 1.0f); });

void Image::Describe(FieldList<Image>& f) {
    f.Base<Graphic>();
    f.EnumNames<ImageType>(
        {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Filled", ImageType::Filled}});
    f.EnumNames<FillMethod>({{"Horizontal", FillMethod::Horizontal}, {"Radial360", FillMethod::Radial360}});
    // The member called type goes by the name imageType in authored data.
    f.Field("sprite", &Image::sprite)
        .Field("imageType", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise);
}

uint32_t Image::SpriteIdNow() {
    if (sprite.empty()) {
        return 0;
    }
    // The remembered id holds as long as both the sprite set's generation and the name are
    // unchanged. This lets code assign sprite directly, with no setter to call.
    if (idGeneration != UISprites::Generation() || idSprite != sprite) {
        idOfSprite = UISprites::SpriteId(sprite);
        // A first miss may load the built-in art, which moves the generation on.
        idGeneration = UISprites::Generation();
        idSprite = sprite;
    }
    return idOfSprite;
}

Vector2 Image::PreferredSize(float) {
    const Sprite* s = UISprites::Get(SpriteIdNow());
    // A sliced image is meant to stretch, so it states no preference, just like one without a
    // sprite.
    if (!s || type == ImageType::Sliced) {
        return {};
    }
    // Scales from the sprite's own density to 100 pixels per unit: 64 pixels at a density of 50
    // ask for 128 units. A density of zero or less leaves the size as it is.
    const float k = s->pixelsPerUnit > 0.0f ? 100.0f / s->pixelsPerUnit : 1.0f;
    return s->size * k;
}

void Image::Populate(const GraphicBuild& build) {
    const uint32_t spriteId = SpriteIdNow();
    const Sprite* s = UISprites::Get(spriteId);
    // Remembering the name limits the warning to once in a row per bad name, however often the
    // image is drawn. An empty name is a plain image and gives no warning.
    if (!s && !sprite.empty() && warnedSprite != sprite) {
        warnedSprite = sprite;
        Log::Warning("UI: image '{}' names the unknown sprite '{}'; it shows plain colour", gameObject->name,
                     sprite);
    }
    UITextureRef texture;
    Rect uv(0.0f, 0.0f, 1.0f, 1.0f);
    if (s) {
        texture.kind = UITextureRef::Kind::Sprite;
        texture.id = spriteId;
        uv = s->uv;
    }
    const QuadStyle style = build.Style(DrawColor(), texture);
    switch (type) {
    case ImageType::Sliced: {
        // Without a sprite there are no borders to keep, so one quad covers it.
        if (!s) {
            UIGeometry::AddQuad(*build.out, build.screenRect, uv, style);
            break;
        }
        // Border pixels of the sprite are canvas units at the reference density, then screen pixels.
        const float ppu = s->pixelsPerUnit > 0.0f ? s->pixelsPerUnit : 100.0f;
        // At a reference of 100 and a sprite density of 200 this is 0.5: a border of 12 pixels is
        // 6 units, and 12 screen pixels at a scale of 2.
        const float k = build.referencePixelsPerUnit / ppu;
        const float b[4] = {s->border.x, s->border.y, s->border.z, s->border.w};
        float border[4], uvBorder[4];
        // Even entries are horizontal borders and odd ones vertical, which picks the scale and the
        // sprite side to measure by.
        for (int i = 0; i < 4; ++i) {
            border[i] = b[i] * k * (i % 2 == 0 ? build.scale.x : build.scale.y);
            const float spriteSize = i % 2 == 0 ? s->size.x : s->size.y;
            const float uvSize = i % 2 == 0 ? uv.width : uv.height;
            // The border's part of the sprite, scaled to the sprite's own area of the texture: 12
            // of 48 pixels in a uv width of 0.5 is 0.125. A side of zero length gives 0 instead of
            // a division by zero.
            uvBorder[i] = spriteSize > 0.0f ? b[i] / spriteSize * uvSize : 0.0f;
        }
        UIGeometry::AddSliced(*build.out, build.screenRect, uv, border, uvBorder, style);
        break;
    }
    case ImageType::Filled:
        // fillOrigin is read by method: here 1 is the right edge and any other value the left,
        // while the radial fill clamps it to 0..3 before the cast.
        if (fillMethod == FillMethod::Horizontal) {
            UIGeometry::AddFilledHorizontal(
                *build.out, build.screenRect, uv, fillAmount,
                fillOrigin == 1 ? FillOriginHorizontal::Right : FillOriginHorizontal::Left, style);
        } else {
            UIGeometry::AddFilledRadial360(*build.out, build.screenRect, uv, fillAmount,
                                           static_cast<FillOrigin360>(std::clamp(fillOrigin, 0, 3)),
                                           fillClockwise, style);
        }
        break;
    case ImageType::Simple:
        UIGeometry::AddQuad(*build.out, build.screenRect, uv, style);
        break;
    }
}

} // namespace engine::ui
