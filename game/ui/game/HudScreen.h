#pragma once

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"

#include <string>
#include <vector>

namespace quillory {

class GUIGame;
class UiRewards;

// The heads-up display while driving: its panel and the groups that slide with it, the pause
// button, the tap-to-ride hint, the out-of-gas sign, the goal notifications with the offer to
// finish now, the last-save offer, and the top bar's counters during the round.
class HudScreen {
public:
    explicit HudScreen(GUIGame& host) : host(host) {}

    engine::Ref<engine::ui::CanvasGroup> hudScreen;
    std::vector<engine::Ref<engine::ui::CanvasGroup>> hudScreenMove;
    engine::Ref<engine::ui::Button> pauseButton;
    engine::Ref<engine::Animator> finishNowAnimation;
    engine::Ref<engine::GameObject> finishNowObject;
    engine::Ref<engine::GameObject> tapToRideObject;
    engine::Ref<engine::GameObject> outOfGasObject;
    engine::Ref<UiRewards> uiRewardsGame;
    // The last-save offer's panel; its component answers "Show" and shows while its group takes rays.
    engine::Ref<engine::GameObject> uiScreenLastSave;
    // The last-save offer's template, made under the HUD when it wakes unless the scene holds one.
    std::string lastSaveScreen;
    engine::Ref<engine::Transform> ui3DCameraTransform;
    // Objects whose entry animations play at the first tap.
    std::vector<engine::Ref<engine::GameObject>> playHudAnimation;

    bool isFinishNowActive = false;

    static void Describe(engine::FieldList<HudScreen>& f);

    void Awake();
    // The pause button takes taps only once the round starts.
    void LockPause();
    void Start();
    // While the HUD shows and the round is not paused: goal notifications and the pause keys.
    void Update();
    // The panel with the groups that slide with it, as a switch fades them.
    std::vector<engine::Ref<engine::ui::CanvasGroup>> Groups() const;
    // A switch is about to show the HUD: the goals of the selected level go up on the widget.
    void Prepare();
    // Any switch starts by taking the goal notification down.
    void HideReward();
    // The second half of a switch to the HUD.
    engine::Routine Show(float fadeOutTime, float fadeInTime);

    void StartGame();
    void HideTapToRide();
    bool OutOfGasActive() const;
    void SetOutOfGasState(bool setActive);
    bool LastSaveIsShowing() const;
    bool ShowLastSave();
    bool DeclineLastSave();
    // The top bar's counters after a payment in the round.
    void UpdateWallet();
    void UpdateBattery();

private:
    engine::Routine IE_ShowFinishNow();

    GUIGame& host;
    bool outOfGasState = false;
};

} // namespace quillory
