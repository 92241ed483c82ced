#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/utility/ScalePulseUIObject.h"

// Small self-running interface behaviours that screens put on their objects in scene data. None is
// called from code; their methods are bound to animation events and buttons.
namespace quillory {

// One move by relativePos over moveDuration seconds from where it started; then it stays.
class MoveUIObject : public engine::Component {
public:
    engine::Vector3 relativePos{1, 1, 1};
    float moveDuration = 1.0f;

    void Start() override;
    void Update() override;
    static void Describe(engine::FieldList<MoveUIObject>& f);

private:
    engine::Vector3 startPos;
    float t = 0.0f;
};

// Pulses the alpha of the graphics and the canvas group on its own object, on the time since start-up.
class AlphaPulseUIObject : public engine::Component {
public:
    float alphaMin = 0.2f;
    float alphaMax = 1.0f;
    float pulseDuration = 1.0f;

    void Start() override;
    void Update() override;
    static void Describe(engine::FieldList<AlphaPulseUIObject>& f);

private:
    engine::Ref<engine::ui::Text> text;
    engine::Ref<engine::ui::Image> image;
    engine::Ref<engine::ui::RawImage> rawImage;
    engine::Ref<engine::ui::CanvasGroup> group;
};

// Fires "Anim" on its state machine every `delay` seconds after `startDelay`, while its button is usable.
class UiButtonFlash : public engine::Component {
public:
    engine::Ref<engine::ui::Button> button;
    engine::Ref<engine::Animator> animator;
    float startDelay = 0.0f;
    float delay = 1.0f;

    void Update() override;
    static void Describe(engine::FieldList<UiButtonFlash>& f);

private:
    float startTimer = 0.0f;
    float timer = 0.0f;
};

// Turns its own button off while its own group is invisible and on again from half opacity.
class UiButtonAlphaInteraction : public engine::Component {
public:
    void Start() override;
    void Update() override;

private:
    engine::Ref<engine::ui::Button> button;
    engine::Ref<engine::ui::CanvasGroup> group;
};

// A fixed turn of -5 degrees per frame about the view axis.
class SpinnerRotator : public engine::Component {
public:
    engine::Ref<engine::Transform> spinner;

    void Update() override;
    static void Describe(engine::FieldList<SpinnerRotator>& f);
};

// Keeps its rectangle over a world object as the main camera sees it.
class UIFollow : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> canvasRectT;
    engine::Ref<engine::Transform> objectToFollow;

    void Start() override;
    void Update() override;
    static void Describe(engine::FieldList<UIFollow>& f);

private:
    engine::Ref<engine::ui::RectTransform> rect;
};

// At start, moves its rectangle straight under the nearest canvas above it, keeping its local layout.
class SetUIAnchor : public engine::Component {
public:
    void Start() override;
};

// Keeps rect the size of mirroredRect plus (relativeWidth, relativeHeight).
class UiRectSizeChanger : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> rect;
    engine::Ref<engine::ui::RectTransform> mirroredRect;
    float relativeWidth = 0.0f;
    float relativeHeight = 0.0f;

    void Start() override;
    void Update() override;
    static void Describe(engine::FieldList<UiRectSizeChanger>& f);

private:
    void Resize();
    engine::Vector2 lastSize;
};

// Grid cells narrow as the grid's rectangle widens: 330 - 3300 / width.
class UIGridCellSizeFix : public engine::Component {
public:
    void Update() override;
};

// Destroys or deactivates its own object, for animation events.
class ObjectController : public engine::Component {
public:
    void Destroy();
    void Deactivate();
    static void Describe(engine::FieldList<ObjectController>& f);
};

} // namespace quillory
