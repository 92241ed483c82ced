#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "game/settings/AchievementsPreferences.h"

namespace engine {
class GameObject;
namespace ui {
class Image;
class Text;
} // namespace ui
} // namespace engine

namespace quillory {

class UiScreenAchievements;

// One row of the upgrade list: the upgrade's distance, what it grants, its power-up picture and one
// of four looks (claim button, in progress with the distance so far, locked, claimed). Authored
// fields: the four state contents, whiteBackground, currentDistanceObject, currentDistance, meters,
// description, icon, achievementIcon (object paths inside the row).
class UiAchievementScrollItem : public engine::Component {
public:
    engine::Ref<engine::GameObject> contentClaimReward;
    engine::Ref<engine::GameObject> contentInProgress;
    engine::Ref<engine::GameObject> contentLocked;
    engine::Ref<engine::GameObject> contentRewarded;
    engine::Ref<engine::GameObject> whiteBackground;
    engine::Ref<engine::GameObject> currentDistanceObject;
    engine::Ref<engine::ui::Text> currentDistance;
    engine::Ref<engine::ui::Text> meters;
    engine::Ref<engine::ui::Text> description;
    engine::Ref<engine::ui::Image> icon;
    engine::Ref<engine::GameObject> achievementIcon;

    // The upgrade shown (a copy: the chain's owner keeps the real state).
    AchievementSettings achievementSettings;
    // The screen that made the row; it redraws the list after a claim.
    engine::Ref<UiScreenAchievements> owner;

    static void Describe(engine::FieldList<UiAchievementScrollItem>& f);

    void Init(const AchievementSettings& settings, bool isInProgress, int totalMeters);
    // The power-up picture of the upgrade's kind, or the generic upgrade icon for kinds without one.
    void SetIcon(AchievementType type);
    // The row's claim button: pays an upgrade that is reached and not yet claimed, then redraws.
    void ExecuteButtonClaim();
};

} // namespace quillory
