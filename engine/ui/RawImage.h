#pragma once

#include "engine/ui/Graphic.h"

#include <string>

namespace engine::ui {

// A texture by name (a render texture, a photo) in the element's rectangle. Authored fields, beside
// the graphic's:
//   texture ""            the texture's name for the renderer; empty for plain colour
//   uvRect  [0, 0, 1, 1]  x, y, width, height of the part of the texture shown
class RawImage : public Graphic {
public:
    std::string texture;
    Vector4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};

    Rect UvRect() const { return {uvRect.x, uvRect.y, uvRect.z, uvRect.w}; }
    void SetUvRect(const Rect& r) { uvRect = {r.x, r.y, r.width, r.height}; }

    void Populate(const GraphicBuild& build) override;

    static void Describe(FieldList<RawImage>& f);
};

} // namespace engine::ui
