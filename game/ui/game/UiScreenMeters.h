#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/settings/AchievementsPreferences.h"

namespace quillory {

class GUIGame;
class UiMainBar;
class DailyTaskPreferences;

// The first screen after a round: what the round's distance did for the daily distance task and
// for the upgrade chain. Both bars count up from where they stood before the round; what is
// reached can be claimed here, and OK claims what is left and goes on to the after screen.
class UiScreenMeters : public engine::Component {
public:
    engine::Ref<GUIGame> guiGame;
    engine::Ref<UiMainBar> uiMainBar;
    engine::Ref<engine::GameObject> nextButton;
    // Daily task.
    engine::Ref<engine::Animator> dtAnimator;
    engine::Ref<engine::ui::Image> dtProgressBar;
    engine::Ref<engine::ui::Text> dtMinMeters;
    engine::Ref<engine::ui::Text> dtMaxMeters;
    engine::Ref<engine::ui::Text> dtCurrentMeters;
    engine::Ref<engine::ui::RectTransform> dtBar;
    engine::Ref<engine::GameObject> dtRewardBlueprint;
    engine::Ref<engine::GameObject> dtRewardCoins;
    engine::Ref<engine::ui::Text> dtRewardBlueprintText;
    engine::Ref<engine::ui::Text> dtRewardCoinsText;
    engine::Ref<engine::GameObject> dtClaimButton;
    engine::Ref<engine::ui::Text> dtTimer;
    // Upgrades.
    engine::Ref<engine::ui::Text> aFromMeters;
    engine::Ref<engine::ui::Text> aToMeters;
    engine::Ref<engine::ui::Text> aCurrentMeters;
    engine::Ref<engine::ui::RectTransform> aBar;
    engine::Ref<engine::ui::Image> aProgressBar;
    engine::Ref<engine::GameObject> aClaimButton;
    engine::Ref<engine::ui::Text> aReward;
    engine::Ref<engine::ui::Text> aPowerUpText;
    engine::Ref<engine::ui::Text> aCount;
    engine::Ref<engine::GameObject> aCompletedAll;
    engine::Ref<engine::GameObject> aMainContainer;
    engine::Ref<engine::GameObject> aRewardContainer;
    engine::Ref<engine::ui::Image> aPowerUpImage;
    std::string aPuCopFreezer = "ui/powerup_CopFreezer";
    std::string aPuCopTime = "ui/powerup_CopTime";
    std::string aPuMicromachine = "ui/powerup_Micromachine";
    std::string aPuBrushUP = "ui/powerup_BrushUP";
    std::string aPuSuperSwitch = "ui/powerup_SuperSwitch";
    std::string aPuCashOMagnet = "ui/powerup_CashOMagnet";
    std::string aPuTurbo = "ui/powerup_Turbo";
    std::string aPuInvisible = "ui/powerup_Invisible";

    bool dtActivated = false;
    bool aActivated = false;
    AchievementSettings* currentAchievementFinished = nullptr;
    AchievementSettings* currentAchievementInProgress = nullptr;
    bool claimedAchievement = false;
    bool claimedDaily = false;
    // The round's distance has reached the task (at the end of its count, or on leaving).
    bool dtCredited = false;

    static void Describe(engine::FieldList<UiScreenMeters>& f);

    void Activate();
    void Update() override;

    void ExecuteButtonOK();
    void ExecuteButtonClaimDailyTask();
    void ExecuteButtonClaimAchievement();

private:
    void Init();
    void ActivateDailyTask();
    void ActivateAchievement();
    void SetDTVisualProgressBar();
    void SetDTVisualReward();
    void SetAVisualProgressBar();
    void SetAVisualReward();
    void SetDTBarPosition(float percent);
    void SetABarPosition(float percent);
    void StartAnotherAchievementAnimation();
    void ClaimDailyTask();
    void ClaimAchievement();
    void CreditDailyTask();
    void ShowTimer(const char* trigger);
    void SelectNext();
    int RoundMeters() const;
    int LifetimeMeters() const;
    AchievementSettings* Target() const;

    engine::Routine IE_ActivateDailyTask();
    engine::Routine IE_ActivateAchievements();
    engine::Routine IE_ClaimDailyTask();
    engine::Routine IE_ClaimAchievement();
    engine::Routine IE_GoToAfterscreen();

    DailyTaskPreferences* dtp = nullptr;
    AchievementsPreferences* ap = nullptr;
    float dtWidth = 0.0f;
    float aWidth = 0.0f;
    // The task's metres the count is heading for; -1 while nothing is owed to the task.
    int dtEnd = -1;
    bool dtClaimStarted = false;
    bool aClaimStarted = false;
    bool okPressed = false;
};

} // namespace quillory
