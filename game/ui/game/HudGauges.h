#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace quillory {

class GUIGame;

// The HUD's three gauges: the painted share with its goal lines, the damage taken and the fuel
// left, which blinks its icon and warns once a second while the tank runs low.
class HudGauges {
public:
    explicit HudGauges(GUIGame& host) : host(host) {}

    // Paint.
    engine::Ref<engine::ui::Text> paintText;
    engine::Ref<engine::ui::Image> paintProgressBar;
    engine::Ref<engine::ui::RectTransform> paintRectTransform;
    engine::Ref<engine::ui::RectTransform> paintIconRectTransform;
    engine::Ref<engine::ui::RectTransform> paintLinesRectTransform;
    // Damage.
    engine::Ref<engine::ui::Text> healthText;
    engine::Ref<engine::ui::Image> healthProgressBar;
    engine::Ref<engine::ui::RectTransform> healthRectTransform;
    engine::Ref<engine::ui::RectTransform> healthIconRectTransform;
    engine::Ref<engine::Animator> healthIconAnimator;
    engine::Ref<engine::Animator> healthTextAnimator;
    // Fuel.
    engine::Ref<engine::ui::RectTransform> fuelSlider;
    engine::Ref<engine::ui::RectTransform> fuelSliderContainer;
    engine::Ref<engine::ui::Image> fuelIcon;

    float fuelTarget = 1.0f;
    bool lowFuel = false;
    bool fuelWarningActive = false;
    // The painted share the round last reported.
    float lastPercent = 0.0f;

    static void Describe(engine::FieldList<HudGauges>& f);

    void Start();
    // The fuel needle eases towards its target; the low-fuel state follows it.
    void Update();
    void SetFuel(float percent);
    void SetHealth(float percent);
    // Moves the paint gauge when the share changed since the last report.
    void UpdatePaint(float percent);
    // The damage text back to its resting look, as the HUD shows again.
    void ResetHealthText();
    void StartFuelWarningCheck();
    void StopFuelWarningCheck();

private:
    void SetPaint(float percent);
    void SetPaintLines();
    void PlayHealthAnimation();
    engine::Routine FuelCheckRoutine();

    GUIGame& host;
};

} // namespace quillory
