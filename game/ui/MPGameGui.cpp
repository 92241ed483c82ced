/*
 * Keeps the online match's display in step with the match controller and the local car. Awake
 * registers the object as the current GUI, Start reports readiness to the match and sets the
 * starting values, and Update attaches the 3D interface camera and polls the team shares. Fuel,
 * damage and the timer are not polled but pushed in through the interface methods. The clock, the
 * paint bar and the damage text share the number strings in numbers, and references to scene
 * objects are tested before use, so an unassigned piece is skipped.
 */
#include "game/ui/MPGameGui.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/car/Car.h"
#include "game/car/CarCamera.h"
#include "game/core/GameControllerManager.h"
#include "game/core/IGameController.h"
#include "game/modes/MultiplayerController.h"
#include "game/online/MultiplayerData.h"
#include "game/ui/Controller.h"
#include "game/ui/OverscanCamera.h"
#include "game/ui/game/UiRevivePanel.h"
#include "game/utility/PlayAnimation.h"

#include <algorithm>
#include <cmath>

namespace quillory {

ENGINE_COMPONENT(MPGameGui);

namespace {

// Above the roof the car reports.
constexpr float kNicknameLift = 1.8f;
// Share of the remaining distance the fuel slider covers per SetFuel call, not per second, so its
// speed follows the call rate. From 0 towards 100 it reaches 15, then 27.75.
constexpr float kFuelEase = 0.15f;

// A missing rectangle measures 0, so positions derived from it collapse to 0 instead of failing.
float Width(const engine::Ref<engine::ui::RectTransform>& ref) {
    const engine::ui::RectTransform* rt = ref.Get();
    return rt ? rt->rect().width : 0.0f;
}

} // namespace

void MPGameGui::Describe(engine::FieldList<MPGameGui>& f) {
    f.Field("ui3DCameraTransform", &MPGameGui::ui3DCameraTransform)
        .Field("team1PercentText", &MPGameGui::team1PercentText)
        .Field("team2PercentText", &MPGameGui::team2PercentText)
        .Part(&MPGameGui::clock)
        .Field("playHudAnimation", &MPGameGui::playHudAnimation)
        .Field("uiRevivePanel", &MPGameGui::uiRevivePanel)
        .Part(&MPGameGui::photo)
        .Field("timeIsUpObject", &MPGameGui::timeIsUpObject)
        .Field("badInternetConnectionImage", &MPGameGui::badInternetConnectionImage)
        .Field("fuelSlider", &MPGameGui::fuelSlider)
        .Field("fuelSliderContainer", &MPGameGui::fuelSliderContainer)
        .Part(&MPGameGui::fuel)
        .Field("healthProgressBar", &MPGameGui::healthProgressBar)
        .Field("healthRectTransform", &MPGameGui::healthRectTransform)
        .Field("healthIconRectTransform", &MPGameGui::healthIconRectTransform)
        .Field("healthText", &MPGameGui::healthText)
        .Field("healthIconAnimator", &MPGameGui::healthIconAnimator)
        .Field("healthTextAnimator", &MPGameGui::healthTextAnimator)
        .Part(&MPGameGui::paint)
        .Field("nicknamesGO", &MPGameGui::nicknamesGO);
    f.Method("TmpQuitGame", &MPGameGui::TmpQuitGame);
}

MultiplayerController* MPGameGui::Match() const {
    return MultiplayerController::Instance();
}

void MPGameGui::Awake() {
    instance = this;
    GuiManager::SetGui(this);
}

void MPGameGui::OnDestroy() {
    // Another GUI may have registered itself before this one is destroyed; its registration has to
    // survive.
    if (GuiManager::Gui() == this) {
        GuiManager::SetGui(nullptr);
    }
}

void MPGameGui::Start() {
    photo.Start();
    OverscanCamera::FitMainCamera();
    if (MultiplayerController* match = Match()) {
        match->SetGUIInitialized(true);
    } else {
        engine::Log::Error("MPGameGUI: no online match (MultiplayerController) to report to");
    }
    StartFuelWarningCheck();
    // Full health draws zero damage without playing the animation, and 50 shows an even split
    // until the match reports other shares.
    SetHealth(1.0f, 0);
    SetPaint(50.0f);
    if (UiRevivePanel* panel = uiRevivePanel.Get()) {
        panel->RegisterEventHandler();
    }
}

void MPGameGui::Update() {
    paint.Refresh(numbers);
    // The local car and its camera may not exist in the first frames, so this is tried each frame
    // until both are found. The zero position and identity rotation then make the 3D interface
    // camera coincide with the car's camera.
    if (!isUi3DCameraParented) {
        MultiplayerController* match = Match();
        Car* car = match ? match->LocalCar() : nullptr;
        CarCamera* follow = car ? car->carCamera.Get() : nullptr;
        engine::Transform* ui3D = ui3DCameraTransform.Get();
        if (follow && ui3D) {
            ui3D->SetParent(follow->transform, false);
            ui3D->SetLocalPosition({0, 0, 0});
            ui3D->SetLocalRotation(engine::Quaternion::identity);
            isUi3DCameraParented = true;
        }
    }
    UpdateTeamsPercent();
    CheckInternetConnection();
}

void MPGameGui::UpdateTeamsPercent() {
    const MultiplayerController* match = Match();
    // The cached shares are plain copies of the match's numbers, so an exact comparison is enough
    // to spot a change. They start at 0, which leaves the even split from Start in place while the
    // match still reports 0 and 0.
    if (!match || (match->Team1Percent() == team1Percent && match->Team2Percent() == team2Percent)) {
        return;
    }
    team1Percent = match->Team1Percent();
    team2Percent = match->Team2Percent();
    const MultiplayerData* data = MultiplayerData::Instance();
    // Without MultiplayerData, or with a localTeam other than 1, the bar takes team 2's share. At
    // 60 to 40, a player of team 1 gets 60 and others get 40.
    const bool colourTeam = data && data->localTeam == 1;
    SetPaint(colourTeam ? team1Percent : team2Percent);
}

void MPGameGui::CheckInternetConnection() {
    if (badInternetTimeout > 0.0f) {
        badInternetTimeout -= engine::Time::deltaTime;
    }
}

// ---- IGameGui ----

void MPGameGui::SetFuel(float percent, int playerID) {
    (void)playerID;
    // The slider is eased from its own last position, so a single NaN would stay in it through
    // every later call.
    if (!std::isfinite(percent)) {
        return;
    }
    if (engine::ui::RectTransform* slider = fuelSlider.Get()) {
        const float w = Width(fuelSliderContainer);
        // The slider's x runs from minus half the container's width when empty to plus half when
        // full: with a width of 200, a level of 0.75 aims at 150 - 100 = 50.
        const float target = w * percent - w / 2.0f;
        slider->anchoredPosition.x += (target - slider->anchoredPosition.x) * kFuelEase;
    }
    // The warning gets the reported level, not the eased position, so it does not lag behind the
    // slider.
    fuel.Report(percent);
}

void MPGameGui::SetHealth(float percent, int playerID) {
    (void)playerID;
    if (!std::isfinite(percent)) {
        return;
    }
    // Health comes in as 1 for intact and 0 for wrecked, and is shown as damage: 0.25 fills the
    // bar to 0.75 and reads 75.
    const float d = std::fabs(percent - 1.0f);
    if (engine::ui::Image* bar = healthProgressBar.Get()) {
        bar->fillAmount = d;
    }
    if (engine::ui::Text* text = healthText.Get()) {
        // "F0": whole percent, halves away from zero; the table holds 0..100.
        const std::string& shown = numbers.Percent(static_cast<int>(std::lround(d * 100.0f)));
        text->term.clear();
        if (text->text != shown) {
            text->text = shown;
        }
    }
    if (engine::ui::RectTransform* icon = healthIconRectTransform.Get()) {
        // The clamp keeps the icon off both ends of the bar: at a width of 300 it stands at 30
        // without damage and at 270 with full damage. The fill and the text use the unclamped
        // value.
        const engine::Vector3 at = icon->transform->localPosition();
        icon->transform->SetLocalPosition(
            {std::clamp(d, 0.1f, 0.9f) * Width(healthRectTransform), at.y, at.z});
    }
    // Any value other than exactly 1 triggers the animation on each call, even when the damage has
    // not changed since the last one.
    if (percent != 1.0f) {
        PlayHealthAnimation();
    }
}

void MPGameGui::PlayHealthAnimation() {
    if (engine::Animator* animator = healthIconAnimator.Get()) {
        animator->SetTrigger(engine::Random::Range(1, 3) == 1 ? "Animation1" : "Animation2");
    }
    if (engine::Animator* animator = healthTextAnimator.Get()) {
        animator->SetTrigger("Start");
    }
}

void MPGameGui::RenderSnapshot(int priority) {
    (void)priority;
    photo.Render();
}

// While there is no controller or no car the answer is false, so a car that has yet to appear does
// not count as out of fuel.
bool MPGameGui::OutOfGasActive() {
    IGameController* controller = GameControllerManager::Current();
    const Car* car = controller ? controller->CarScript() : nullptr;
    return car && car->CurrentFuel() <= 0.0f;
}

const std::string& MPGameGui::GetStringValue(int value) {
    (void)value;
    // The result is returned by reference, so the string must outlive the call.
    static const std::string none;
    return none;
}

void MPGameGui::StartGame() {
    for (const auto& ref : playHudAnimation) {
        if (PlayAnimation* play = ref.Get()) {
            play->enabled = true;
        }
    }
}

void MPGameGui::StartFuelWarningCheck() {
    fuel.fuelWarningActive = true;
    StartCoroutine("FuelWarning", fuel.Loop());
}

void MPGameGui::StopFuelWarningCheck() {
    // Lowers the flag without stopping the coroutine that StartFuelWarningCheck began.
    fuel.fuelWarningActive = false;
}

bool MPGameGui::GamepadModeEnabled() {
    return Controller::IsEnabled();
}

void MPGameGui::SetPaint(float percent) {
    paint.SetPaint(percent, numbers);
}

// ---- The match's side ----

void MPGameGui::ActualizeGameTimerText(int time) {
    clock.Show(time, numbers);
}

void MPGameGui::ShowTimeIsUp(bool shown) {
    if (engine::GameObject* go = timeIsUpObject.Get()) {
        go->SetActive(shown);
    }
}

void MPGameGui::HideRevivePanel() {
    if (UiRevivePanel* panel = uiRevivePanel.Get()) {
        panel->Hide(true);
        panel->Hide(false);
    }
}

engine::GameObject* MPGameGui::SetNickname(engine::Transform* target, const std::string& name, float height) {
    if (!target) {
        return nullptr;
    }
    for (const auto& ref : nicknamesGO) {
        engine::GameObject* tag = ref.Get();
        // Having a parent is the only mark of a taken tag, so the SetParent below also claims it.
        // It becomes free again once it is detached from the car.
        if (!tag || tag->transform->parent()) {
            continue;
        }
        tag->transform->SetParent(target, false);
        // Local to the car, so the tag moves and turns with it; a height of 1.5 puts it at 3.3.
        tag->transform->SetLocalPosition({0.0f, height + kNicknameLift, 0.0f});
        tag->SetActive(true);
        for (engine::ui::Text* text : tag->GetComponentsInChildren<engine::ui::Text>(true)) {
            text->term.clear();
            text->text = name;
        }
        return tag;
    }
    return nullptr;
}

void MPGameGui::TmpQuitGame() {
    if (MultiplayerController* match = Match()) {
        match->StopGame(false);
    }
}

} // namespace quillory
