#pragma once

#include "engine/core/Routine.h"
#include "game/ui/popups/PopupTemplate.h"

namespace quillory {

// A car was given for free: its picture pops in and its lights blink three times. Its button runs
// the base Hide.
class FreeCarPopup : public PopupTemplate {
public:
    static constexpr int BLINKS = 3;

    engine::Ref<engine::GameObject> carImage;
    engine::Ref<engine::GameObject> carLightLeft;
    engine::Ref<engine::GameObject> carLightRight;
    engine::Ref<engine::Animator> carScaleAnimation;

    static void Describe(engine::FieldList<FreeCarPopup>& f);
    void Awake() override;
    void Show() override;
    void PlayCarLightAnimation();

private:
    engine::Routine IE_Lights();
    void SetLights(bool on);
};

} // namespace quillory
