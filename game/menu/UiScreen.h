#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Transform;
} // namespace engine

namespace quillory {

// The base of every menu screen. Only the hub's switch routine shows and hides a screen: Activate
// turns the screen's object on and plays its show clip (the animator's "Visible" true), Deactivate
// plays the hide clip, and the hide clip's end event (AnimationDeactivated) turns the object off.
// A screen without an animator has no hide clip to wait for and is off at once.
class UiScreen : public engine::Component {
public:
    engine::Ref<engine::Transform> animatorObject;
    engine::Ref<engine::Animator> animator;

    static void Describe(engine::FieldList<UiScreen>& f);

    // Puts gamepad focus on the screen's default control.
    virtual void SelectFocusOnScreen() {}
    // The screen fills itself when shown.
    virtual void ScreenActivation() = 0;
    // The screen tidies up when hidden.
    virtual void ScreenDeactivation() = 0;
    // A back press the screen takes itself before the hub goes back (the car store leaves skin
    // mode); true when it took it.
    virtual bool StepBack() { return false; }

    void Activate();
    void Deactivate();
    void AnimationDeactivated();

    bool IsActivated() const { return isActivated; }
    bool IsDeactivating() const { return isDeactivating; }

private:
    bool isActivated = false;
    bool isDeactivating = false;
};

} // namespace quillory
