#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/menu/UiScreen.h"

namespace engine {
class Animation;
class Animator;
class GameObject;
namespace ui {
class Button;
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

class UiCarSelector;
class UiLevelScrollController;
class UiRewards;

// The pre-round screen: the selected car's card, the map carousel, the play button (a battery per
// round), the achievements button with the next distance upgrade, the hint back to older maps with
// open goals, and the team play banner. Authored fields (object paths): playButton,
// decreaseBattery, uiCarSelector, uiLevelScrollController, achievementMeters, achievementReward,
// achievementNotificationIcon, achievementAnimation, achievementCompleted, tryOldLevels, uiRewards,
// multiplayerBannerObject, multiplayerBannerAnimator, multiplayerBannerOnline.
class UiScreenLobby : public UiScreen {
public:
    static constexpr float BANNER_INTERVAL = 8.0f;

    engine::Ref<engine::ui::Button> playButton;
    engine::Ref<engine::GameObject> decreaseBattery;
    engine::Ref<UiCarSelector> uiCarSelector;
    engine::Ref<UiLevelScrollController> uiLevelScrollController;
    engine::Ref<engine::ui::Text> achievementMeters;
    engine::Ref<engine::ui::Text> achievementReward;
    engine::Ref<engine::GameObject> achievementNotificationIcon;
    engine::Ref<engine::Animation> achievementAnimation;
    engine::Ref<engine::GameObject> achievementCompleted;
    engine::Ref<engine::GameObject> tryOldLevels;
    engine::Ref<UiRewards> uiRewards;
    engine::Ref<engine::GameObject> multiplayerBannerObject;
    engine::Ref<engine::Animator> multiplayerBannerAnimator;
    engine::Ref<engine::ui::Text> multiplayerBannerOnline;

    float delay = -1.0f;
    bool isMultiplayerBannerActive = false;
    float multiplayerBannerAnimDelay = BANNER_INTERVAL;

    static void Describe(engine::FieldList<UiScreenLobby>& f);

    void SelectFocusOnScreen() override;
    void ScreenActivation() override;
    void ScreenDeactivation() override;
    void Update() override;

    void UpdateVisual();
    void ExecuteButtonPlay();
    void ExecuteButtonAchievements();
    void ExecuteButtonTryOldLevels();
    void ExecuteButtonMultiplayerBanner();
    // Developer control: batteries to the maximum. Only the Editor profile has it.
    void ExecuteButtonFreeBattery();

    // The first map below the selected one with a goal whose reward is not taken; -1 none.
    static int FirstOldLevelWithOpenGoal();

private:
    engine::Routine IE_Play(bool unlimited);
};

} // namespace quillory
