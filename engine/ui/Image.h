#pragma once

#include "engine/ui/Graphic.h"

#include <string>

namespace engine::ui {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Radial360 };

// A sprite (or plain colour) in the element's rectangle. Authored fields, beside the graphic's:
//   sprite        ""        a sprite's name (UISprites); empty for plain colour
//   imageType     "Simple"  | "Sliced" (9-slice by the sprite's border) | "Filled"; authored as
//                 imageType because "type" names the component in scene data
//   fillMethod    "Horizontal" | "Radial360"
//   fillAmount    1         0..1
//   fillOrigin    0         horizontal: 0 left, 1 right; radial: 0 bottom, 1 right, 2 top, 3 left
//   fillClockwise true      radial direction
// An unknown sprite is reported once with the object's name and drawn as plain colour.
class Image : public Graphic {
public:
    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;

    void Populate(const GraphicBuild& build) override;
    // A simple image's sprite size.
    Vector2 PreferredSize(float width) override;

    static void Describe(FieldList<Image>& f);

private:
    // The sprite's id, looked up by name only when the name or the sprite table changed.
    uint32_t SpriteIdNow();

    std::string warnedSprite;
    std::string idSprite;
    uint32_t idOfSprite = 0;
    uint64_t idGeneration = 0;
};

} // namespace engine::ui
