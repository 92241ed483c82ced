#pragma once

#include "engine/core/FieldList.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIGeometry.h"

#include <vector>

namespace engine::ui {

// What a graphic needs to add its quads to its canvas's list.
struct GraphicBuild {
    std::vector<UIQuad>* out = nullptr;
    Rect screenRect;           // the element's rectangle in screen pixels
    Vector2 scale{1.0f, 1.0f}; // screen pixels per own unit
    float alpha = 1.0f;        // from the canvas groups above
    Rect clip;
    bool clipped = false;
    float referencePixelsPerUnit = 100.0f;

    QuadStyle Style(Color color, UITextureRef texture = {}) const {
        QuadStyle s;
        s.color = Color(color.r, color.g, color.b, color.a * alpha);
        s.texture = texture;
        s.clip = clip;
        s.clipped = clipped;
        return s;
    }
};

// A visible UI element. Authored fields shared by every graphic:
//   color         [1, 1, 1, 1]
//   raycastTarget true   whether pointers hit it (and stop there)
// A selectable's transitions tint it on top of its colour (CrossFadeColor), so the authored colour stays.
class Graphic : public UIBehaviour {
public:
    Color color = Color::white;
    bool raycastTarget = true;

    // Eases the tint to target over the seconds (at once for 0) on the unscaled clock.
    void CrossFadeColor(Color target, float duration);
    Color tint() const { return currentTint; }
    // The colour drawn: colour times tint.
    Color DrawColor() const { return color * currentTint; }

    virtual void Populate(const GraphicBuild& build) = 0;
    // The size the content would like, in own units (0 where it has no preference); layout groups that
    // control their children's size read it. The height may depend on a width.
    virtual Vector2 PreferredSize(float width) {
        (void)width;
        return {};
    }

    void Update() override;

    static void Describe(FieldList<Graphic>& f);

protected:
    Graphic() : UIBehaviour(KindGraphic) {}

private:
    Color currentTint = Color::white;
    Color fromTint = Color::white;
    Color toTint = Color::white;
    float fadeDuration = 0.0f;
    float fadeElapsed = 0.0f;
};

} // namespace engine::ui
