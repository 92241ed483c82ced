/*
 * Draws the paint, damage and fuel gauges from values handed over by the host. SetHealth and
 * UpdatePaint redraw at once, whereas SetFuel only stores a target that Update moves the slider
 * towards. Update also derives lowFuel from that target, and FuelCheckRoutine, which runs as a
 * coroutine of the host, turns the flag into a blinking icon and a sound. The percentage texts
 * come from the host, so its tables must be built before Start.
 */
#include "game/ui/game/HudGauges.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "game/audio/MusicManager.h"
#include "game/core/GameStateManager.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/game/GUIGame.h"
#include "game/ui/game/GameScreenHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quillory {

namespace {

// A missing rectangle has width 0, so callers can pass an unresolved reference without a check.
float Width(engine::ui::RectTransform* rect) {
    if (!rect) {
        return 0.0f;
    }
    const float laidOut = rect->rect().width;
    // Before the first layout (the HUD's start) a stretched rectangle is worked out from its parents.
    return laidOut > 0.0f ? laidOut : std::max(0.0f, rect->CurrentFrame().rect.width);
}

float Width(engine::ui::Graphic* graphic) {
    return graphic ? Width(graphic->gameObject->GetComponent<engine::ui::RectTransform>()) : 0.0f;
}

} // namespace

void HudGauges::Describe(engine::FieldList<HudGauges>& f) {
    f.Field("paintText", &HudGauges::paintText)
        .Field("paintProgressBar", &HudGauges::paintProgressBar)
        .Field("paintRectTransform", &HudGauges::paintRectTransform)
        .Field("paintIconRectTransform", &HudGauges::paintIconRectTransform)
        .Field("paintLinesRectTransform", &HudGauges::paintLinesRectTransform)
        .Field("healthText", &HudGauges::healthText)
        .Field("healthProgressBar", &HudGauges::healthProgressBar)
        .Field("healthRectTransform", &HudGauges::healthRectTransform)
        .Field("healthIconRectTransform", &HudGauges::healthIconRectTransform)
        .Field("healthIconAnimator", &HudGauges::healthIconAnimator)
        .Field("healthTextAnimator", &HudGauges::healthTextAnimator)
        .Field("fuelSlider", &HudGauges::fuelSlider)
        .Field("fuelSliderContainer", &HudGauges::fuelSliderContainer)
        .Field("fuelIcon", &HudGauges::fuelIcon);
}

void HudGauges::Start() {
    StartFuelWarningCheck();
    // Calls SetPaint directly, so the empty gauge is drawn whatever lastPercent holds; UpdatePaint
    // would skip an equal value.
    SetPaint(0.0f);
    SetHealth(1.0f);
    SetPaintLines();
}

void HudGauges::Update() {
    if (engine::ui::RectTransform* slider = fuelSlider.Get()) {
        const float w = Width(fuelSliderContainer.Get());
        // The goal runs from minus half to plus half the container's width: with a width of 200,
        // fuel 0 is at -100, 0.5 at 0 and 1 at 100. Each call covers 15 percent of the remaining
        // distance, so the slider slows down as it arrives.
        slider->anchoredPosition.x += (w * fuelTarget - w / 2.0f - slider->anchoredPosition.x) * 0.15f;
    }
    // Compares the target and not the moving slider, so the warning does not lag behind the fuel.
    // At exactly 0.27 the flag keeps its value.
    if (lowFuel && fuelTarget > 0.27f) {
        lowFuel = false;
    } else if (!lowFuel && fuelTarget < 0.27f) {
        lowFuel = true;
    }
}

engine::Routine HudGauges::FuelCheckRoutine() {
    while (true) {
        // Read once per tick, so a stop takes effect when the routine next wakes, up to a second
        // later.
        if (!fuelWarningActive) {
            co_return;
        }
        if (!GameStateManager::gamePaused) {
            if (engine::ui::Image* icon = fuelIcon.Get()) {
                // The icon's colour doubles as the blink state. The sound goes with the turn to
                // red, so low fuel is heard on every second tick.
                const bool red = icon->color == engine::Color(1, 0, 0, 1);
                if (lowFuel && red) {
                    icon->color = engine::Color(1, 1, 1, 1);
                } else if (lowFuel) {
                    MusicManager::OneShot(MusicManager::SoundType::LowGas);
                    icon->color = engine::Color(1, 0, 0, 1);
                } else {
                    icon->color = engine::Color(1, 1, 1, 1);
                }
            }
        }
        co_await engine::WaitForSeconds(1.0f);
    }
}

void HudGauges::StopFuelWarningCheck() {
    fuelWarningActive = false;
}

void HudGauges::StartFuelWarningCheck() {
    // Set before the routine starts, because its first check would otherwise end it.
    fuelWarningActive = true;
    host.StartCoroutine("FuelCheckRoutine", FuelCheckRoutine());
}

void HudGauges::SetFuel(float percent) {
    fuelTarget = percent;
}

void HudGauges::SetHealth(float percent) {
    // The gauge shows damage, not health: a health of 0.71 gives 0.29, which fills 29 percent of
    // the bar and reads 29%.
    const float d = std::fabs(percent - 1.0f);
    if (engine::ui::Image* bar = healthProgressBar.Get()) {
        bar->fillAmount = d;
    }
    // Seven significant digits first, so a damage of 0.29 reads 29 and not 28.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.7g", static_cast<double>(d) * 100.0);
    const int p = static_cast<int>(std::strtod(digits, nullptr));
    GameScreenHelpers::SetText(healthText, host.PercentText(p));
    if (engine::ui::RectTransform* icon = healthIconRectTransform.Get()) {
        const float w = Width(healthRectTransform.Get());
        const engine::Vector3 at = icon->transform->localPosition();
        // The icon stays between a tenth and nine tenths of the width, while the bar shows the
        // unclamped value. With a width of 200, no damage still puts the icon at 20.
        icon->transform->SetLocalPosition({std::clamp(d, 0.1f, 0.9f) * w, at.y, 0.0f});
    }
    // Full health, as set in Start, plays no animation.
    if (d != 0.0f) {
        PlayHealthAnimation();
    }
}

void HudGauges::PlayHealthAnimation() {
    if (engine::Animator* icon = healthIconAnimator.Get()) {
        icon->SetTrigger(engine::Random::Range(0, 2) == 0 ? "Animation1" : "Animation2");
    }
    if (engine::Animator* text = healthTextAnimator.Get()) {
        text->SetTrigger("Start");
    }
}

void HudGauges::ResetHealthText() {
    if (engine::ui::Text* text = healthText.Get()) {
        text->color = engine::Color(1, 1, 1, 1);
        text->transform->SetLocalScale({1, 1, 1});
    }
}

void HudGauges::UpdatePaint(float percent) {
    // Repeated reports of the same share cost no redraw. lastPercent also serves the host's
    // RoundPercent when there is no mask camera.
    if (percent != lastPercent) {
        SetPaint(percent);
        lastPercent = percent;
    }
}

void HudGauges::SetPaint(float percent) {
    // The paint share runs from 0 to 100, unlike health, which runs from 0 to 1. Rounding down
    // means 99.9 still reads 99%, so 100% appears only once it is reached.
    GameScreenHelpers::SetText(paintText, host.PercentText(static_cast<int>(std::floor(percent))));
    if (engine::ui::Image* bar = paintProgressBar.Get()) {
        bar->fillAmount = percent / 100.0f;
    }
    if (engine::ui::RectTransform* icon = paintIconRectTransform.Get()) {
        icon->anchoredPosition.x = std::clamp(percent / 100.0f, 0.1f, 0.9f) * Width(paintRectTransform.Get());
    }
}

// Places the goal lines once, from Start, which may come before the first layout; Width then works
// the bar's size out from its parents.
void HudGauges::SetPaintLines() {
    GameSettings* hub = GameSettings::Instance();
    engine::ui::RectTransform* lines = paintLinesRectTransform.Get();
    if (!hub || !hub->levelPreferences.Get() || !lines) {
        return;
    }
    const LevelSettings& level = hub->levelPreferences->CurrentLevel();
    const float w = Width(paintProgressBar.Get());
    for (int i = 0; i < static_cast<int>(level.rewards.size()); ++i) {
        // Child i belongs to reward i, so the order of the lines in the scene must match the order
        // of the level's rewards.
        engine::Transform* line = lines->transform->GetChild(i);
        if (!line) {
            engine::Log::Warning("GameGUI: the paint gauge has no goal line {} under '{}'", i,
                                 lines->gameObject->name);
            continue;
        }
        const RewardStruct& goal = level.rewards[static_cast<size_t>(i)];
        // A goal already rewarded loses its line; the others are placed by their share of the bar,
        // so a goal of 40 percent on a width of 300 sits at 120.
        if (goal.isRewarded) {
            line->gameObject->SetActive(false);
        } else if (auto* rect = line->GetComponent<engine::ui::RectTransform>()) {
            rect->anchoredPosition.x = w * goal.unlockPercent / 100.0f;
        }
    }
}

} // namespace quillory
